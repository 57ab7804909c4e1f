// What "fit the map to all visible objects" looks at: every waypoint, the points of shown tracks
// and of routes not hidden.
import type { LatLngLike, Route, Track, Waypoint } from '../model';

export function visibleObjectPositions(
  waypointList: readonly Waypoint[],
  trackList: readonly Pick<Track, 'visible' | 'points'>[],
  routeList: readonly Pick<Route, 'visible' | 'points'>[],
): LatLngLike[] {
  const out: LatLngLike[] = waypointList.map((wp) => ({ lat: wp.wpData.lat, lng: wp.wpData.lng }));
  // one by one: a spread of a million-point track into push() overflows the engine's argument limit
  for (const track of trackList) if (track.visible === true) for (const p of track.points) out.push(p);
  for (const route of routeList) if (route.visible !== false) for (const p of route.points) out.push(p);
  return out;
}

export const NO_OBJECTS_MESSAGE = 'Нет объектов на карте';
