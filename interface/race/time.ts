// Point times of tracks as numbers; a point without an ISO 8601 time has none.
import { parseIsoTime, type Track } from '../model';
import type { RrData, RrTimeZoneOffset } from './types';

/** Time of one track point, or null (no record, no time, or a time that does not read). */
export function rrPointTime(track: Track, index: number, offset?: RrTimeZoneOffset): number | null {
  const data = track?.pointsData?.[index];
  return data && typeof data === 'object' ? parseIsoTime(data.time, offset) : null;
}

/** The times of all points of a track, NaN where a point has none (read once per report). */
export function rrTrackTimes(track: Track, offset?: RrTimeZoneOffset): Float64Array {
  const n = track?.points?.length ?? 0;
  const out = new Float64Array(n).fill(NaN);
  const records = Array.isArray(track?.pointsData) ? track.pointsData : [];
  const m = Math.min(n, records.length);
  for (let i = 0; i < m; i++) {
    const data = records[i];
    if (data && typeof data === 'object') out[i] = parseIsoTime(data.time, offset) ?? NaN;
  }
  return out;
}

/** True when at least one point of the track has a time that reads. */
export function rrHasTimedPoint(track: Track, offset?: RrTimeZoneOffset): boolean {
  const n = track?.points?.length ?? 0;
  for (let i = 0; i < n; i++) if (rrPointTime(track, i, offset) !== null) return true;
  return false;
}

/** The point times a report was built from, for its presentation (not read a second time). */
export const rrReportTimes = new WeakMap<RrData, Float64Array>();

/** Per-point km/h and km of a report's race range, made with its overall figures (`RrSliceProfile`). */
export const rrReportProfiles = new WeakMap<RrData, { speeds: Float64Array; km: Float64Array }>();

/** The step distances a report was built from (`rrStepDistances`), for its presentation. */
export const rrReportSteps = new WeakMap<RrData, Float64Array>();
