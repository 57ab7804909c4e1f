// What the report dialog offers and how its fields read. Pure: the dialog code puts these
// choices into its lists and passes the field texts through the readers.
import { pathLengthMeters } from '../model';
import type { Route, Track } from '../model';
import { RR_FALLBACK_RADIUS } from './analysis';
import { rrHasTimedPoint } from './time';
import type { RrStartMode, RrTimeZoneOffset } from './types';

export const RR_NO_TIMED_TRACKS = 'Нет треков с таймштампами';
export const RR_NO_ROUTES = 'Нет маршрутов';

/** One entry of a choice list: `value` is the record id as text, "" for the placeholder. */
export interface RrChoice {
  value: string;
  text: string;
}

/** Tracks with at least one readable point time, in list order: "<name> (<km, 1 decimal> км)". */
export function rrTrackChoices(tracks: readonly Track[], offset?: RrTimeZoneOffset): RrChoice[] {
  const out = tracks
    .filter((t) => t && Array.isArray(t.points) && rrHasTimedPoint(t, offset))
    .map((t) => ({ value: String(t.id), text: `${t.name} (${(pathLengthMeters(t.points) / 1000).toFixed(1)} км)` }));
  return out.length > 0 ? out : [{ value: '', text: RR_NO_TIMED_TRACKS }];
}

/** Every route: "<name> (<n> КП)". */
export function rrRouteChoices(routes: readonly Route[]): RrChoice[] {
  const out = routes
    .filter((r) => r && Array.isArray(r.points))
    .map((r) => ({ value: String(r.id), text: `${r.name} (${r.points.length} КП)` }));
  return out.length > 0 ? out : [{ value: '', text: RR_NO_ROUTES }];
}

function readInteger(text: unknown): number {
  return Number.parseInt(String(text ?? '').trim(), 10);
}

/**
 * The radius field: its integer, or 30 when it is empty, 0 or not a number. A negative
 * value reads as 30 too, which is what the checkpoint radius rule would make of it.
 */
export function rrReadRadius(text: unknown): number {
  const n = readInteger(text);
  return Number.isFinite(n) && n > 0 ? n : RR_FALLBACK_RADIUS;
}

/** An hours, minutes or seconds field: its integer, 0 when unreadable. */
export function rrReadTimeField(text: unknown): number {
  const n = readInteger(text);
  return Number.isFinite(n) ? n : 0;
}

/** The checked start radio's value; anything else is "auto". */
export function rrReadStartMode(value: unknown): RrStartMode {
  return value === 'manual' || value === 'track' ? value : 'auto';
}

/**
 * What an hours, minutes or seconds field shows once typed: the value it reads as (0 when
 * unreadable) kept within 0…max, in two digits ("00", "07", "23").
 */
export function rrTimeFieldText(text: unknown, max: number): string {
  const n = Math.min(Math.max(rrReadTimeField(text), 0), max);
  return String(n).padStart(2, '0');
}

/** The field after an arrow key: one up or down, held within 0…max. */
export function rrStepTimeField(text: unknown, delta: number, max: number): string {
  return rrTimeFieldText(String(Math.min(Math.max(rrReadTimeField(text), 0), max) + delta), max);
}
