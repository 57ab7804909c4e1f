// The road routes on the map: outline and main line over the same coordinates, the two endpoint
// badges, restyled together after every change.
import type * as Leaflet from 'leaflet';
import { leaflet } from '../../maps/leaflet-global';
import { mapState } from '../../maps';
import { OSRM_MARKER_COLORS, OSRM_OUTLINE_COLOR, roadRouteStyle, type RoadRoute, type RoadRouteList } from './road-routes';

interface RouteLayers {
  outline: Leaflet.Polyline;
  main: Leaflet.Polyline;
  lines: Leaflet.LayerGroup;
  markers: Leaflet.LayerGroup;
}

const drawn = new Map<number, RouteLayers>();

function makeOsrmMarkerIcon(letter: 'A' | 'B'): Leaflet.DivIcon {
  return leaflet().divIcon({
    className: 'osrm-marker',
    html: `<span class="osrm-badge" style="--badge:${OSRM_MARKER_COLORS[letter]}">${letter}</span>`,
    iconSize: [18, 18],
    iconAnchor: [9, 9],
  });
}

function ensureOsrmRouteLayers(route: RoadRoute): RouteLayers {
  const existing = drawn.get(route.id);
  if (existing) return existing;
  const L = leaflet();
  const outline = L.polyline(route.coords, { color: OSRM_OUTLINE_COLOR, interactive: false });
  const main = L.polyline(route.coords, { color: route.color, interactive: false });
  const layers: RouteLayers = {
    outline,
    main,
    lines: L.layerGroup([outline, main]),
    markers: L.layerGroup([
      L.marker(route.fromLatLng, { icon: makeOsrmMarkerIcon('A'), interactive: false, keyboard: false }),
      L.marker(route.toLatLng, { icon: makeOsrmMarkerIcon('B'), interactive: false, keyboard: false }),
    ]),
  };
  drawn.set(route.id, layers);
  return layers;
}

function show(map: Leaflet.Map, layer: Leaflet.Layer, on: boolean): void {
  if (on && !map.hasLayer(layer)) layer.addTo(map);
  else if (!on && map.hasLayer(layer)) layer.remove();
}

/** Restyles every route of the list by its state; routes no longer listed leave the map. */
export function syncOsrmRouteLayers(list: RoadRouteList): void {
  const map = mapState.map;
  if (!map) return;
  const listed = new Set(list.items.map((r) => r.id));
  for (const [id, layers] of drawn) {
    if (listed.has(id)) continue;
    layers.lines.remove();
    layers.markers.remove();
    drawn.delete(id);
  }
  let front: RouteLayers | null = null;
  for (const route of list.items) {
    const layers = ensureOsrmRouteLayers(route);
    const style = roadRouteStyle(route, list.activeId);
    show(map, layers.lines, style.main !== null);
    show(map, layers.markers, style.markers);
    if (style.outline) layers.outline.setStyle({ weight: style.outline.weight, opacity: style.outline.opacity });
    if (style.main) layers.main.setStyle({ weight: style.main.weight, opacity: style.main.opacity, dashArray: style.main.dashArray ?? undefined });
    if (style.front) front = layers;
  }
  if (front) {
    front.outline.bringToFront();
    front.main.bringToFront();
  }
}

/** Fits the map to a route, its bounds enlarged by a tenth on every side. */
export function fitOsrmRoute(route: RoadRoute): void {
  const map = mapState.map;
  if (!map || route.coords.length === 0) return;
  map.fitBounds(leaflet().latLngBounds(route.coords).pad(0.1));
}

/** For automation: which routes have lines and markers on the map, with their main line's style. */
export function osrmLayerStatus(): Array<{ id: number; lines: boolean; markers: boolean; color: string; weight: number; opacity: number; dashArray: string | null }> {
  const map = mapState.map;
  return [...drawn].map(([id, l]) => ({
    id,
    lines: !!map && map.hasLayer(l.lines),
    markers: !!map && map.hasLayer(l.markers),
    color: String(l.main.options.color),
    weight: Number(l.main.options.weight),
    opacity: Number(l.main.options.opacity),
    dashArray: (l.main.options.dashArray as string | undefined) ?? null,
  }));
}
