// Field forms shared by the OziExplorer WPT, PLT and RTE files: colour numbers, date
// numbers, feet and coordinate fields. Pure, never throw. The fields are read as whole
// numbers (see parseStrictNumber); a decimal comma is accepted where older files of
// Windows programs in comma locales put one (quoted, or as the only comma of a field).
import { parseStrictNumber } from '../model';
import type { LatLngLike } from '../model';

export const FEET_PER_METRE = 3.28084;
/** The altitude value that says "no altitude". */
export const OZI_NO_ALTITUDE = -777;
/** Days from 1899-12-30 (the date-number origin) to 1970-01-01. */
export const OZI_EPOCH_OFFSET_DAYS = 25569;
const MS_PER_DAY = 86_400_000;
/** Largest time a JavaScript date can hold. */
const MAX_DATE_MS = 8.64e15;

/** Pure red: the colour number of anything that is not a six-digit hex colour. */
export const OZI_FALLBACK_COLOR = 255;

/** #rrggbb (or rrggbb, any case) as blue × 65536 + green × 256 + red; anything else 255. */
export function hexToOziColor(color: unknown): number {
  if (typeof color !== 'string') return OZI_FALLBACK_COLOR;
  const m = /^#?([0-9a-fA-F]{2})([0-9a-fA-F]{2})([0-9a-fA-F]{2})$/.exec(color.trim());
  if (!m) return OZI_FALLBACK_COLOR;
  const [r, g, b] = [m[1], m[2], m[3]].map((h) => parseInt(h, 16));
  return b * 65536 + g * 256 + r;
}

function hex2(n: number): string {
  return n.toString(16).padStart(2, '0');
}

/**
 * A colour number (a number, or a text of one; "" reads as 0, black) as #rrggbb from its
 * low three bytes; anything that is not a non-negative integer gives the fallback.
 */
export function oziColorToHex<F>(value: unknown, fallback: F): string | F {
  const n = typeof value === 'string' && value.trim() === '' ? 0 : parseStrictNumber(value);
  if (n === null || !Number.isSafeInteger(n) || n < 0) return fallback;
  const low = n % 16777216;
  const r = low % 256;
  const g = Math.floor(low / 256) % 256;
  const b = Math.floor(low / 65536) % 256;
  return `#${hex2(r)}${hex2(g)}${hex2(b)}`;
}

/** Days since 1899-12-30 00:00 UTC, with fraction. */
export function dateToOziSerial(date: Date): number {
  return date.getTime() / MS_PER_DAY + OZI_EPOCH_OFFSET_DAYS;
}

/** A date number above 0 (decimal comma allowed) as ISO text; 0, negative, empty or unreadable give null. */
export function oziSerialToIso(value: unknown): string | null {
  const serial = parseStrictNumber(value, { decimalComma: true });
  if (serial === null || serial <= 0) return null;
  const ms = Math.round((serial - OZI_EPOCH_OFFSET_DAYS) * MS_PER_DAY);
  if (!Number.isFinite(ms) || Math.abs(ms) > MAX_DATE_MS) return null;
  return new Date(ms).toISOString();
}

function pad2(n: number): string {
  return String(n).padStart(2, '0');
}

/** DD.MM.YYYY in the computer's time zone. */
export function formatOziDate(date: Date): string {
  return `${pad2(date.getDate())}.${pad2(date.getMonth() + 1)}.${String(date.getFullYear()).padStart(4, '0')}`;
}

/** HH:MM:SS (24-hour clock) in the computer's time zone. */
export function formatOziTime(date: Date): string {
  return `${pad2(date.getHours())}:${pad2(date.getMinutes())}:${pad2(date.getSeconds())}`;
}

/**
 * A coordinate field: trimmed, first comma read as a decimal point, the whole text a
 * number, accepted when its absolute value is at most the limit; otherwise NaN.
 */
export function parseOziLatLon(text: unknown, limit: number): number {
  const n = parseStrictNumber(text, { decimalComma: true });
  return n !== null && Math.abs(n) <= limit ? n : NaN;
}

/** Both within 1e-12 of 0: the placeholder position some devices write without a fix. */
export function isNullIslandCoord(lat: number, lon: number): boolean {
  return Math.abs(lat) < 1e-12 && Math.abs(lon) < 1e-12;
}

/** A track position from two fields, or null when either is rejected or (unless allowed) it is 0,0. */
export function parseTrackLatLng(latText: unknown, lonText: unknown, allowNullIsland = false): LatLngLike | null {
  const lat = parseOziLatLon(latText, 90);
  const lng = parseOziLatLon(lonText, 180);
  if (Number.isNaN(lat) || Number.isNaN(lng)) return null;
  if (!allowNullIsland && isNullIslandCoord(lat, lng)) return null;
  return { lat, lng };
}
