// The one constructor for routes made outside the build tool (file readers, automation), the
// counterpart of createTrackFromPoints: unusable points are dropped together with their label,
// radius and link, the route is appended and drawn unless hidden. No toast, nothing saved.
import { appendRoute, isValidLatLng, makeRouteRecord, type LatLngLike, type Route, type RouteOptions } from '../model';
import { isModalOpen } from '../shell/modals';
import { redrawRoute, updateRouteList } from './route-layer';

export function createRouteFromPoints(
  points: readonly unknown[],
  name?: unknown,
  labels: readonly unknown[] = [],
  options: RouteOptions = {},
): Route {
  const source = Array.isArray(points) ? points : [];
  const radii = Array.isArray(options.pointRadii) ? (options.pointRadii as unknown[]) : [];
  const links = Array.isArray(options.pointWaypointIds) ? (options.pointWaypointIds as unknown[]) : [];
  const keep: LatLngLike[] = [];
  const keptLabels: string[] = [];
  const keptRadii: number[] = [];
  const keptLinks: (string | null)[] = [];
  source.forEach((p, i) => {
    const q = p as Partial<LatLngLike> | null;
    const lat = Number(q?.lat);
    const lng = Number(q?.lng);
    if (!isValidLatLng(lat, lng)) return;
    keep.push({ lat, lng });
    keptLabels.push(typeof labels[i] === 'string' ? (labels[i] as string) : '');
    const r = Number(radii[i]);
    keptRadii.push(Number.isFinite(r) && r > 0 ? r : 0);
    keptLinks.push(typeof links[i] === 'string' && links[i] !== '' ? (links[i] as string) : null);
  });
  const route = makeRouteRecord(keep, name, keptLabels, { ...options, pointRadii: keptRadii, pointWaypointIds: keptLinks });
  appendRoute(route);
  redrawRoute(route);
  if (isModalOpen('modal-routes')) updateRouteList();
  return route;
}
