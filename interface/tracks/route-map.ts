// Routes on the map: one line per route on the map's default vector renderer. A right click on
// a line opens the map menu at that place.
import type * as Leaflet from 'leaflet';
import { leaflet } from '../maps/leaflet-global';
import { mapState } from '../maps';
import { routes, type Route } from '../model';
import { setCtxHandledByMarker, showMapCtxMenuAt } from '../shell/context-menu';
import { routeLineStyle } from './route-edit';
import * as session from './route-session';

const lines = new WeakMap<Route, Leaflet.Polyline>();

function lineOptions(route: Route): Leaflet.PolylineOptions {
  const style = routeLineStyle(route);
  // a solid line needs the dash cleared explicitly when an existing line is restyled
  return { color: style.color, weight: style.weight, opacity: style.opacity, dashArray: style.dashArray ?? '' };
}

/**
 * Line on the map exactly when the route has checkpoints and is visible, or is being edited
 * (an edited hidden route still shows its line).
 */
export function redrawRoute(route: Route): void {
  const map = mapState.map;
  let line = lines.get(route);
  const present = routes.includes(route) && route.points.length > 0;
  if (!present) {
    line?.remove();
    lines.delete(route);
    return;
  }
  if (!line) {
    line = leaflet().polyline(route.points, lineOptions(route));
    line.on('contextmenu', (e) => {
      const event = e as Leaflet.LeafletMouseEvent;
      setCtxHandledByMarker(true);
      const at = event.latlng.wrap();
      showMapCtxMenuAt(event.originalEvent, { lat: at.lat, lng: at.lng });
    });
    lines.set(route, line);
  } else {
    line.setLatLngs(route.points);
    line.setStyle(lineOptions(route));
  }
  const wanted = route.visible !== false || (session.currentRouteDraw === route && session.currentRouteSession?.mode === 'edit');
  if (!map) return;
  if (wanted && !map.hasLayer(line)) line.addTo(map);
  if (!wanted) line.remove();
}

export function eraseRoute(route: Route): void {
  lines.get(route)?.remove();
  lines.delete(route);
}

/** Whether a route's line is on the map (automation read-out). */
export function routeLineShown(route: Route): { shown: boolean; dashArray: string | null } {
  const line = lines.get(route);
  const map = mapState.map;
  return { shown: !!line && !!map && map.hasLayer(line), dashArray: (line?.options.dashArray as string | undefined) ?? null };
}
