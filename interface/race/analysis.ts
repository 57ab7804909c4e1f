// Matching a timed track against a checkpoint route and the figures of a stretch of track.
// Pure functions of the records they are given: no DOM, no map, no module state.
import { defaultCheckpointLabel, distanceMeters, EARTH_RADIUS_M, getRoutePointRadius } from '../model';
import type { LatLngLike, Route, Track, TrackPointData, Waypoint } from '../model';
import { rrPointTime } from './time';
import type { RrCheckpointResult, RrSliceStats, RrStop, RrTimeZoneOffset } from './types';

/** Below this step speed the vehicle is standing (1 km/h). */
export const RR_STOP_SPEED_MPS = 1 / 3.6;
/** A standstill counts as a stop from this many seconds on. */
export const RR_MIN_STOP_SEC = 30;
/** Capture radius when neither the checkpoint, its waypoint nor the dialog gives one. */
export const RR_FALLBACK_RADIUS = 30;

export interface RrTimeOptions {
  /** Times of all track points (NaN where none), when the caller has read them already. */
  times?: ArrayLike<number>;
  /** Zone for times written without one; the computer's by default. */
  timeZoneOffset?: RrTimeZoneOffset;
  /** Step distances of all points (`rrStepDistances`), when the caller has them already. */
  steps?: ArrayLike<number>;
}

/** Label of a checkpoint: the route's own, or КП<index + 1> when it is empty. */
export function rrCheckpointLabel(route: Route, index: number): string {
  const label = route?.labels?.[index];
  return typeof label === 'string' && label.trim() !== '' ? label : defaultCheckpointLabel(index);
}

function timeReader(track: Track, options: RrTimeOptions): (i: number) => number | null {
  const { times, timeZoneOffset } = options;
  if (times) {
    return (i) => {
      const t = times[i];
      return typeof t === 'number' && Number.isFinite(t) ? t : null;
    };
  }
  return (i) => rrPointTime(track, i, timeZoneOffset);
}

const DEG = 180 / Math.PI;

function usablePoint(p: LatLngLike | null | undefined): p is LatLngLike {
  return !!p && Number.isFinite(p.lat) && Number.isFinite(p.lng);
}

/** Distance that is NaN when either position is unusable (so it is never "inside" anything). */
function distanceOrNaN(a: LatLngLike | null | undefined, b: LatLngLike | null | undefined): number {
  return usablePoint(a) && usablePoint(b) ? distanceMeters(a, b) : NaN;
}

/**
 * Metres from each point to the one before it (0 for the first), NaN where either position is
 * unusable: the legs, the overall slice and the presentation all walk the same steps.
 */
export function rrStepDistances(track: Track): Float64Array {
  const points = Array.isArray(track?.points) ? track.points : [];
  const out = new Float64Array(points.length);
  for (let i = 1; i < points.length; i++) out[i] = distanceOrNaN(points[i - 1], points[i]);
  return out;
}

/**
 * The passage of every checkpoint in route order. The search walks forward through the
 * track: a checkpoint is taken at the closest point (the earliest on ties) of the first
 * run of points strictly inside its radius after the previous passage; the next search
 * starts right after that closest point. A missed checkpoint leaves the search where it was.
 *
 * `waypoints` are the candidates for a checkpoint's linked waypoint (whose radius applies
 * when the checkpoint has none of its own); pass the model's list.
 */
export function rrMatchTrackToRoute(
  track: Track,
  route: Route,
  defaultRadius: unknown,
  waypoints: readonly Waypoint[] = [],
  options: RrTimeOptions = {},
): RrCheckpointResult[] {
  const checkpoints = Array.isArray(route?.points) ? route.points : [];
  const points = Array.isArray(track?.points) ? track.points : [];
  const timeAt = timeReader(track, options);
  // The radius lookup normalises the list it reads; keep the caller's record untouched.
  const routeView: Route = { ...route, points: checkpoints };
  const results: RrCheckpointResult[] = [];
  let search = 0;
  for (let c = 0; c < checkpoints.length; c++) {
    const cp = checkpoints[c];
    const radius = getRoutePointRadius(routeView, c, defaultRadius, waypoints);
    let best = -1;
    let bestDist = Infinity;
    if (usablePoint(cp)) {
      // a point farther north or south than the radius is outside whatever its longitude: most
      // points of a long track are told so without the great-circle distance
      const latReach = (radius / EARTH_RADIUS_M) * DEG * (1 + 1e-9);
      const within = (p: LatLngLike | null | undefined): number => {
        if (!usablePoint(p) || !(Math.abs(p.lat - cp.lat) <= latReach)) return NaN;
        return distanceMeters(p, cp);
      };
      let i = search;
      while (i < points.length && !(within(points[i]) < radius)) i++;
      for (; i < points.length; i++) {
        const d = within(points[i]);
        if (!(d < radius)) break;
        if (d < bestDist) {
          best = i;
          bestDist = d;
        }
      }
    }
    const hit = best >= 0;
    results.push({
      cpIdx: c,
      label: rrCheckpointLabel(route, c),
      trackIdx: best,
      dist: bestDist,
      radius,
      time: hit ? timeAt(best) : null,
      hit,
    });
    if (hit) search = best + 1;
  }
  return results;
}

function pointData(track: Track, i: number): TrackPointData | undefined {
  const d = track.pointsData?.[i];
  return d && typeof d === 'object' ? d : undefined;
}

function finite(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

/**
 * Figures of the track from point `from` to point `to`, both included. Stops are found
 * inside the slice only, so a standstill across a slice end is cut there. A point without
 * a time gives no speed from timing and cannot end a counted stop; a position that is
 * unusable adds no distance.
 */
export function rrAnalyzeSlice(track: Track, from: number, to: number, options: RrTimeOptions = {}): RrSliceStats {
  const points = Array.isArray(track?.points) ? track.points : [];
  const timeAt = timeReader(track, options);
  const steps = options.steps?.length === points.length ? options.steps : null;
  const a = Number.isInteger(from) ? from : 0;
  const b = Number.isInteger(to) ? to : -1;
  let dist = 0;
  let elevGain = 0;
  let elevLoss = 0;
  let maxSpeed = 0;
  let stopTime = 0;
  const stops: RrStop[] = [];
  let stopStart = -1;
  let stopStartTime: number | null = null;

  const closeStop = (endIdx: number, endTime: number | null): void => {
    if (stopStartTime !== null && endTime !== null) {
      const duration = (endTime - stopStartTime) / 1000;
      if (duration >= RR_MIN_STOP_SEC) {
        const p = points[stopStart];
        const ok = usablePoint(p);
        stopTime += duration;
        // NaN only for a track holding unusable positions; such a stop has no place to mark
        stops.push({ fromIdx: stopStart, toIdx: endIdx, duration, lat: ok ? p.lat : NaN, lng: ok ? p.lng : NaN });
      }
    }
    stopStart = -1;
    stopStartTime = null;
  };

  const first = Math.max(a + 1, 1);
  const last = Math.min(b, points.length - 1);
  let prevTime = first - 1 < points.length ? timeAt(first - 1) : null;
  // each point's record read once: its elevation is the next step's previous one
  let prevEle = pointData(track, first - 1)?.ele;
  for (let i = first; i <= last; i++) {
    const time = timeAt(i);
    const step = steps ? steps[i] : distanceOrNaN(points[i - 1], points[i]);
    const stepDist = Number.isFinite(step) ? step : 0;
    dist += stepDist;

    const data = pointData(track, i);
    const ele = data?.ele;
    if (finite(prevEle) && finite(ele)) {
      if (ele > prevEle) elevGain += ele - prevEle;
      else elevLoss += prevEle - ele;
    }
    prevEle = ele;

    const stored = data?.speed;
    let speed = 0;
    if (finite(stored)) speed = stored;
    else if (prevTime !== null && time !== null) {
      const dt = (time - prevTime) / 1000;
      speed = dt > 0 ? stepDist / dt : 0;
    }
    if (speed > maxSpeed) maxSpeed = speed;

    if (speed < RR_STOP_SPEED_MPS) {
      if (stopStart < 0) {
        stopStart = i - 1;
        stopStartTime = prevTime;
      }
    } else if (stopStart >= 0) {
      closeStop(i - 1, prevTime);
    }
    prevTime = time;
  }
  if (stopStart >= 0) closeStop(last, timeAt(last));

  const startTime = a >= 0 && a < points.length ? timeAt(a) : null;
  const endTime = b >= 0 && b < points.length ? timeAt(b) : null;
  const totalTime = startTime !== null && endTime !== null ? (endTime - startTime) / 1000 : null;
  const moveTime = totalTime === null ? null : totalTime - stopTime;
  const straight = distanceOrNaN(points[a], points[b]);
  const straightDist = Number.isFinite(straight) ? straight : 0;
  return {
    dist,
    totalTime,
    moveTime,
    stopTime,
    stops,
    avgSpeed: totalTime !== null && totalTime > 0 ? dist / totalTime : 0,
    moveSpeed: moveTime !== null && moveTime > 0 ? dist / moveTime : 0,
    maxSpeed,
    elevGain,
    elevLoss,
    efficiency: dist > 0 ? (straightDist / dist) * 100 : 100,
    straightDist,
  };
}
