// Which existing waypoint an imported route checkpoint stands for. Files from other
// programs (and RTE files always) carry no link, so the link and the capture radius are
// recovered from the waypoints already loaded.
import { distanceMeters, waypoints as modelWaypoints } from '../model';
import type { LatLngLike, Waypoint } from '../model';
import type { ParsedRoute } from './parsed';

/** A same-named waypoint this close is taken at once. */
export const NAME_MATCH_DISTANCE_M = 25;
/** Farther than this, a waypoint is never the checkpoint's. */
export const NEAREST_MATCH_DISTANCE_M = 60;

export function normalizeWaypointLabel(text: unknown): string {
  return typeof text === 'string' ? text.trim().toLowerCase() : '';
}

/**
 * Walks the waypoints in list order: a waypoint whose name equals the label within 25 m
 * is returned at once; otherwise the nearest within 60 m (the first on equal distance).
 */
export function findWaypointMatch(
  position: LatLngLike,
  label: unknown,
  candidates: readonly Waypoint[] = modelWaypoints,
): Waypoint | null {
  if (!position || !Number.isFinite(position.lat) || !Number.isFinite(position.lng)) return null;
  const wanted = normalizeWaypointLabel(label);
  let nearest: Waypoint | null = null;
  let nearestDistance = Infinity;
  for (const wp of candidates) {
    const d = distanceMeters(position, wp.wpData);
    if (!(d <= NEAREST_MATCH_DISTANCE_M)) continue;
    if (wanted !== '' && d <= NAME_MATCH_DISTANCE_M && normalizeWaypointLabel(wp.wpData.name) === wanted) return wp;
    if (d < nearestDistance) {
      nearest = wp;
      nearestDistance = d;
    }
  }
  return nearest;
}

/**
 * The radius and waypoint lists of a read route after matching every checkpoint: a link
 * the file gave stays; otherwise the matched waypoint's id. A radius the file gave (above
 * 0) stays; otherwise the matched waypoint's, else 0.
 */
export function linkRouteCheckpoints(
  route: Pick<ParsedRoute, 'points' | 'labels' | 'pointRadii' | 'pointWaypointIds'>,
  candidates: readonly Waypoint[] = modelWaypoints,
): { pointRadii: number[]; pointWaypointIds: (string | null)[] } {
  const pointRadii: number[] = [];
  const pointWaypointIds: (string | null)[] = [];
  route.points.forEach((p, i) => {
    const matched = findWaypointMatch(p, route.labels[i], candidates);
    const own = route.pointRadii[i];
    const matchedRadius = matched?.wpData.radius;
    pointRadii.push(
      typeof own === 'number' && own > 0
        ? own
        : typeof matchedRadius === 'number' && Number.isFinite(matchedRadius) && matchedRadius > 0
          ? matchedRadius
          : 0,
    );
    pointWaypointIds.push(route.pointWaypointIds[i] ?? matched?.wpData.id ?? null);
  });
  return { pointRadii, pointWaypointIds };
}
