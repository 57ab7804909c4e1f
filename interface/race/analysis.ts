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

/** Per point of a slice: km/h (the speed the figures read, 0 where not finite) and km from its start. */
export interface RrSliceProfile {
  speeds: Float64Array;
  km: Float64Array;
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

/** A slice being walked: its ends and the figures so far. */
interface SliceWalk {
  a: number;
  b: number;
  first: number;
  last: number;
  dist: number;
  elevGain: number;
  elevLoss: number;
  maxSpeed: number;
  stopTime: number;
  stops: RrStop[];
  stopStart: number;
  stopStartTime: number | null;
  profile: RrSliceProfile | null;
}

/**
 * Figures of the track from point `from` to point `to`, both included. Stops are found
 * inside the slice only, so a standstill across a slice end is cut there. A point without
 * a time gives no speed from timing and cannot end a counted stop; a position that is
 * unusable adds no distance.
 */
export function rrAnalyzeSlice(track: Track, from: number, to: number, options: RrTimeOptions = {}): RrSliceStats {
  return rrAnalyzeSlices(track, [[from, to]], options)[0];
}

/**
 * `rrAnalyzeSlice` for several slices (legs and the whole race) in one walk over the track:
 * each point's time, step, record and speed are read once for every slice holding it.
 * `profiles[k]`, when its lists hold one entry per point of slice k, is filled on the way.
 */
export function rrAnalyzeSlices(
  track: Track,
  slices: readonly (readonly [number, number])[],
  options: RrTimeOptions = {},
  profiles: readonly (RrSliceProfile | undefined)[] = [],
): RrSliceStats[] {
  const points = Array.isArray(track?.points) ? track.points : [];
  const timeAt = timeReader(track, options);
  const steps = options.steps?.length === points.length ? options.steps : null;
  const walks: SliceWalk[] = slices.map(([from, to], k) => {
    const a = Number.isInteger(from) ? from : 0;
    const b = Number.isInteger(to) ? to : -1;
    const p = profiles[k];
    const profile = p && a >= 0 && p.speeds.length === Math.max(0, b - a + 1) && p.km.length === p.speeds.length ? p : null;
    if (profile && profile.speeds.length > 0) {
      const v = pointData(track, a)?.speed;
      profile.speeds[0] = finite(v) && Number.isFinite(v * 3.6) ? v * 3.6 : 0;
      profile.km[0] = 0;
    }
    const first = Math.max(a + 1, 1);
    return {
      a,
      b,
      first,
      last: Math.min(b, points.length - 1),
      dist: 0,
      elevGain: 0,
      elevLoss: 0,
      maxSpeed: 0,
      stopTime: 0,
      stops: [],
      stopStart: -1,
      stopStartTime: null,
      profile,
    };
  });

  const closeStop = (w: SliceWalk, endIdx: number, endTime: number | null): void => {
    if (w.stopStartTime !== null && endTime !== null) {
      const duration = (endTime - w.stopStartTime) / 1000;
      if (duration >= RR_MIN_STOP_SEC) {
        const p = points[w.stopStart];
        const ok = usablePoint(p);
        w.stopTime += duration;
        // NaN only for a track holding unusable positions; such a stop has no place to mark
        w.stops.push({ fromIdx: w.stopStart, toIdx: endIdx, duration, lat: ok ? p.lat : NaN, lng: ok ? p.lng : NaN });
      }
    }
    w.stopStart = -1;
    w.stopStartTime = null;
  };

  // slices by their first step; those holding the current step are the active ones
  const order = walks.filter((w) => w.first <= w.last).sort((x, y) => x.first - y.first);
  let active: SliceWalk[] = [];
  let next = 0;
  let i = 0;
  let prevTime: number | null = null;
  let prevEle: number | undefined;
  while (next < order.length || active.length > 0) {
    if (active.length === 0) {
      // the walk starts, or goes on past a gap between slices, at the next slice's first step
      i = order[next].first;
      prevTime = timeAt(i - 1);
      prevEle = pointData(track, i - 1)?.ele;
    }
    while (next < order.length && order[next].first <= i) active.push(order[next++]);
    const time = timeAt(i);
    const step = steps ? steps[i] : distanceOrNaN(points[i - 1], points[i]);
    const stepDist = Number.isFinite(step) ? step : 0;
    // each point's record read once: its elevation is the next step's previous one
    const data = pointData(track, i);
    const ele = data?.ele;
    let rise = 0;
    let fall = 0;
    if (finite(prevEle) && finite(ele)) {
      if (ele > prevEle) rise = ele - prevEle;
      else fall = prevEle - ele;
    }
    const stored = data?.speed;
    let speed = 0;
    if (finite(stored)) speed = stored;
    else if (prevTime !== null && time !== null) {
      const dt = (time - prevTime) / 1000;
      speed = dt > 0 ? stepDist / dt : 0;
    }
    const kmh = Number.isFinite(speed * 3.6) ? speed * 3.6 : 0;
    let ended = false;
    // indexed: this runs once per point, mostly before the engine optimises it
    for (let j = 0; j < active.length; j++) {
      const w = active[j];
      w.dist += stepDist;
      w.elevGain += rise;
      w.elevLoss += fall;
      if (speed > w.maxSpeed) w.maxSpeed = speed;
      if (w.profile) {
        w.profile.speeds[i - w.a] = kmh;
        w.profile.km[i - w.a] = w.dist / 1000;
      }
      if (speed < RR_STOP_SPEED_MPS) {
        if (w.stopStart < 0) {
          w.stopStart = i - 1;
          w.stopStartTime = prevTime;
        }
      } else if (w.stopStart >= 0) {
        closeStop(w, i - 1, prevTime);
      }
      if (w.last === i) {
        if (w.stopStart >= 0) closeStop(w, i, time);
        ended = true;
      }
    }
    if (ended) active = active.filter((w) => w.last !== i);
    prevTime = time;
    prevEle = ele;
    i++;
  }

  return walks.map((w) => {
    const { a, b, dist, stopTime } = w;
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
      stops: w.stops,
      avgSpeed: totalTime !== null && totalTime > 0 ? dist / totalTime : 0,
      moveSpeed: moveTime !== null && moveTime > 0 ? dist / moveTime : 0,
      maxSpeed: w.maxSpeed,
      elevGain: w.elevGain,
      elevLoss: w.elevLoss,
      efficiency: dist > 0 ? (straightDist / dist) * 100 : 100,
      straightDist,
    };
  });
}
