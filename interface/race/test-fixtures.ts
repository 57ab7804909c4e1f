// Small hand-made tracks and routes for the race units: positions are given in metres
// north and east of one origin, times in seconds after one start.
import { makeRouteRecord, makeTrackRecord } from '../model';
import type { LatLngLike, Route, Track, TrackPointData } from '../model';

export const ORIGIN = { lat: 55.75, lng: 37.6 };
export const T0 = Date.UTC(2024, 5, 1, 8, 0, 0); // 2024-06-01T08:00:00Z
const METRE_LAT = 180 / (Math.PI * 6_371_000);

/** A position `n` metres north and `e` metres east of the origin (exact along a meridian). */
export function at(n: number, e = 0): LatLngLike {
  return { lat: ORIGIN.lat + n * METRE_LAT, lng: ORIGIN.lng + (e * METRE_LAT) / Math.cos((ORIGIN.lat * Math.PI) / 180) };
}

export function iso(seconds: number): string {
  return new Date(T0 + seconds * 1000).toISOString();
}

export interface Row {
  /** metres north of the origin */
  n: number;
  /** metres east of the origin */
  e?: number;
  /** seconds after T0, or a time text as it stands; absent: no time */
  t?: number | string;
  ele?: number;
  speed?: number;
}

export function trackOf(rows: readonly Row[], name = 'Трек'): Track {
  const track = makeTrackRecord(
    rows.map((r) => at(r.n, r.e ?? 0)),
    name,
  );
  track.pointsData = rows.map((r) => {
    const d: TrackPointData = {};
    if (typeof r.t === 'number') d.time = iso(r.t);
    else if (typeof r.t === 'string') d.time = r.t;
    if (r.ele !== undefined) d.ele = r.ele;
    if (r.speed !== undefined) d.speed = r.speed;
    return d;
  });
  return track;
}

/** Points at the given northings, one second apart from `t` on. */
export function drive(northings: readonly number[], t = 0, step = 1): Row[] {
  return northings.map((n, i) => ({ n, t: t + i * step }));
}

/** `count` points standing at northing `n`, one second apart from `t` on. */
export function stand(n: number, count: number, t: number): Row[] {
  return Array.from({ length: count }, (_, i) => ({ n, t: t + i }));
}

/** Checkpoints at the given northings, labelled as given (radii 0 unless given). */
export function routeOf(northings: readonly number[], labels?: string[], radii?: number[]): Route {
  return makeRouteRecord(
    northings.map((n) => at(n)),
    'Маршрут',
    labels ?? null,
    radii ? { pointRadii: radii } : {},
  );
}

/** Northings from `from` to `to` (inclusive) in steps of `step`. */
export function range(from: number, to: number, step: number): number[] {
  const out: number[] = [];
  if (step > 0) for (let v = from; v <= to + 1e-9; v += step) out.push(v);
  else for (let v = from; v >= to - 1e-9; v += step) out.push(v);
  return out;
}
