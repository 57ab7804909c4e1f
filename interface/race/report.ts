// The report record: matching, the race start and end, legs, the overall slice and the race
// time, or the message that says why no report can be made. Pure like the analysis.
import { localTimeZoneOffset, localToUtc, type Route, type Track, type Waypoint } from '../model';
import { rrAnalyzeSlices, RR_FALLBACK_RADIUS, rrMatchTrackToRoute, rrStepDistances } from './analysis';
import { rrReportProfiles, rrReportSteps, rrReportTimes, rrTrackTimes } from './time';
import type { RrCheckpointResult, RrData, RrLeg, RrStartMode, RrTimeZoneOffset } from './types';

export const RR_MSG_NO_TRACK = 'Выберите трек с таймштампами';
export const RR_MSG_NO_ROUTE = 'Выберите маршрут';
export const RR_MSG_NO_CHECKPOINT = 'Трек не проходит через КП маршрута. Увеличьте радиус.';

/** Toast when only one checkpoint was taken. */
export function rrOnlyOneCheckpointMessage(label: string): string {
  return `Найден только 1 КП (${label}). Нужно минимум 2 для анализа.`;
}

/** Time of day typed for the manual start. */
export interface RrManualTime {
  hours: number;
  minutes: number;
  seconds: number;
}

export interface RrReportInput {
  /** The chosen track, or null when the choice names none. */
  track: Track | null | undefined;
  route: Route | null | undefined;
  /** Candidates for the checkpoints' linked waypoints (the model's list). */
  waypoints: readonly Waypoint[];
  /** Dialog radius; 0 or not a number means 30. */
  defaultRadius: number;
  startMode?: RrStartMode;
  manualTime?: RrManualTime;
  /** The computer's zone by default; given by tests to pin it. */
  timeZoneOffset?: RrTimeZoneOffset;
}

export type RrReportResult = { ok: true; data: RrData } | { ok: false; message: string };

export interface RrRaceStart {
  index: number;
  time: number | null;
}

function whole(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? Math.trunc(value) : 0;
}

/**
 * The typed time of day on the local calendar day of `baseMs`, in the given zone
 * (milliseconds 0). Out-of-range fields roll over as a clock would (25 h is 1 h next day).
 */
export function rrManualStartTime(baseMs: number, time: RrManualTime, offset: RrTimeZoneOffset = localTimeZoneOffset): number {
  const localBase = baseMs - offset(baseMs) * 60_000;
  const midnight = Math.floor(localBase / 86_400_000) * 86_400_000;
  const wall = midnight + ((whole(time.hours) * 60 + whole(time.minutes)) * 60 + whole(time.seconds)) * 1000;
  return localToUtc(wall, offset);
}

/**
 * Where the race starts. "auto": at the first taken checkpoint; "track": at the first point;
 * "manual": at the first timed point at or after the typed time of day (on the day of the
 * first timed point), index 0 when there is none.
 */
export function rrRaceStart(
  mode: RrStartMode,
  times: ArrayLike<number>,
  hitCPs: readonly RrCheckpointResult[],
  manualTime: RrManualTime,
  offset: RrTimeZoneOffset = localTimeZoneOffset,
): RrRaceStart {
  const timeAt = (i: number): number | null => (Number.isFinite(times[i]) ? times[i] : null);
  if (mode === 'track') return { index: 0, time: timeAt(0) };
  if (mode === 'manual') {
    let base: number | null = null;
    for (let i = 0; i < times.length && base === null; i++) base = timeAt(i);
    if (base === null) return { index: 0, time: null };
    const start = rrManualStartTime(base, manualTime, offset);
    for (let i = 0; i < times.length; i++) {
      const t = timeAt(i);
      if (t !== null && t >= start) return { index: i, time: start };
    }
    return { index: 0, time: start };
  }
  const first = hitCPs[0];
  return first ? { index: first.trackIdx, time: first.time } : { index: 0, time: null };
}

/** The report for the chosen track and route, or the toast that says why there is none. */
export function rrBuildReport(input: RrReportInput): RrReportResult {
  const { track, route } = input;
  if (!track || !Array.isArray(track.points)) return { ok: false, message: RR_MSG_NO_TRACK };
  if (!route || !Array.isArray(route.points)) return { ok: false, message: RR_MSG_NO_ROUTE };
  const offset = input.timeZoneOffset ?? localTimeZoneOffset;
  const radius =
    Number.isFinite(input.defaultRadius) && input.defaultRadius > 0 ? input.defaultRadius : RR_FALLBACK_RADIUS;
  const times = rrTrackTimes(track, offset);
  const timing: { times: Float64Array; steps?: Float64Array } = { times };

  const cpHits = rrMatchTrackToRoute(track, route, radius, input.waypoints ?? [], timing);
  const hitCPs = cpHits.filter((c) => c.hit);
  if (hitCPs.length === 0) return { ok: false, message: RR_MSG_NO_CHECKPOINT };
  if (hitCPs.length === 1) return { ok: false, message: rrOnlyOneCheckpointMessage(hitCPs[0].label) };

  timing.steps = rrStepDistances(track);
  const end = hitCPs.reduce((a, c) => (c.trackIdx > a.trackIdx ? c : a));
  const start = rrRaceStart(
    input.startMode ?? 'auto',
    times,
    hitCPs,
    input.manualTime ?? { hours: 10, minutes: 0, seconds: 0 },
    offset,
  );

  // the legs and the whole race in one walk, which also gives the presentation's per-point
  // speeds and distances over the race
  const slices: [number, number][] = [];
  for (let k = 1; k < hitCPs.length; k++) slices.push([hitCPs[k - 1].trackIdx, hitCPs[k].trackIdx]);
  slices.push([start.index, end.trackIdx]);
  const rangeLength = Math.max(0, end.trackIdx - start.index + 1);
  const profile = { speeds: new Float64Array(rangeLength), km: new Float64Array(rangeLength) };
  const stats = rrAnalyzeSlices(track, slices, timing, slices.map((_, k) => (k === slices.length - 1 ? profile : undefined)));
  const segments: RrLeg[] = [];
  for (let k = 1; k < hitCPs.length; k++) {
    const from = hitCPs[k - 1];
    const to = hitCPs[k];
    segments.push({
      num: k,
      fromLabel: from.label,
      toLabel: to.label,
      fromIdx: from.trackIdx,
      toIdx: to.trackIdx,
      ...stats[k - 1],
    });
  }
  const overall = stats[slices.length - 1];
  const raceTimeSec = start.time !== null && end.time !== null ? (end.time - start.time) / 1000 : overall.totalTime;

  const data: RrData = {
    track,
    route,
    cpHits,
    hitCPs,
    segments,
    overall,
    raceTimeSec,
    missedCPs: cpHits.filter((c) => !c.hit).map((c) => c.label),
    raceStartIdx: start.index,
    raceEndIdx: end.trackIdx,
    raceStartTime: start.time,
    radius,
  };
  rrReportTimes.set(data, times);
  rrReportSteps.set(data, timing.steps);
  rrReportProfiles.set(data, profile);
  return { ok: true, data };
}
