// The trail behind an own device: a new point closer than 8 m to the last one is not added, and
// only the latest 600 points are kept. Pure.
import { distanceMeters, type LatLngLike } from '../../model';

export const LIVE_TRAIL_STEP_M = 8;
export const LIVE_TRAIL_MAX_POINTS = 600;

/** Appends `point` unless it is within the step of the last one; true when the points changed. */
export function appendTrailPoint(points: LatLngLike[], point: LatLngLike): boolean {
  const last = points[points.length - 1];
  if (last && distanceMeters(last, point) < LIVE_TRAIL_STEP_M) return false;
  points.push(point);
  if (points.length > LIVE_TRAIL_MAX_POINTS) points.splice(0, points.length - LIVE_TRAIL_MAX_POINTS);
  return true;
}
