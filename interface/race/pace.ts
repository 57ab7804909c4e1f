// Pace classes of the legs: against the mean of the legs' average speeds, above 115 % is
// fast, below 85 % slow.
import type { RrLeg } from './types';

export type RrPace = 'fast' | 'slow' | 'normal';

export const RR_FAST_FACTOR = 1.15;
export const RR_SLOW_FACTOR = 0.85;

/** Class of each speed against the mean of all of them. */
export function rrPaceClasses(speeds: readonly number[]): RrPace[] {
  if (speeds.length === 0) return [];
  const mean = speeds.reduce((s, v) => s + v, 0) / speeds.length;
  return speeds.map((v) => (v > RR_FAST_FACTOR * mean ? 'fast' : v < RR_SLOW_FACTOR * mean ? 'slow' : 'normal'));
}

/** Classes for the legs table and the export (unrounded average speeds). */
export function rrLegPaceClasses(legs: readonly Pick<RrLeg, 'avgSpeed'>[]): RrPace[] {
  return rrPaceClasses(legs.map((l) => l.avgSpeed));
}

/** Leg chart values: average speeds in km/h rounded to 1 decimal, classed against their own mean. */
export function rrLegChartSpeeds(legs: readonly Pick<RrLeg, 'avgSpeed'>[]): { values: number[]; classes: RrPace[] } {
  const values = legs.map((l) => Math.round(l.avgSpeed * 3.6 * 10) / 10);
  return { values, classes: rrPaceClasses(values) };
}
