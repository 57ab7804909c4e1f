// Geodesy and coordinate text. Pure functions: no map, no DOM, never throw.
import type { LatLngLike } from './types';

/** Mean Earth radius used for every distance, the same sphere as the map library's. */
export const EARTH_RADIUS_M = 6_371_000;

/** Text shown when typed coordinates cannot be used. */
export const INVALID_COORDINATES_MESSAGE = 'Некорректные координаты точки';

const RAD = Math.PI / 180;

/** Great-circle distance in metres (haversine). */
export function distanceMeters(a: LatLngLike, b: LatLngLike): number {
  const dLat = (b.lat - a.lat) * RAD;
  const dLng = (b.lng - a.lng) * RAD;
  const s =
    Math.sin(dLat / 2) ** 2 + Math.cos(a.lat * RAD) * Math.cos(b.lat * RAD) * Math.sin(dLng / 2) ** 2;
  return 2 * EARTH_RADIUS_M * Math.atan2(Math.sqrt(s), Math.sqrt(1 - s));
}

/** Sum of the distances between consecutive points, in metres. */
export function pathLengthMeters(points: readonly LatLngLike[]): number {
  let total = 0;
  for (let i = 1; i < points.length; i++) total += distanceMeters(points[i - 1], points[i]);
  return total;
}

/** Initial great-circle bearing from the first point to the second, degrees in [0, 360). */
export function calcBearing(lat1: number, lon1: number, lat2: number, lon2: number): number {
  const p1 = lat1 * RAD;
  const p2 = lat2 * RAD;
  const dl = (lon2 - lon1) * RAD;
  const y = Math.sin(dl) * Math.cos(p2);
  const x = Math.cos(p1) * Math.sin(p2) - Math.sin(p1) * Math.cos(p2) * Math.cos(dl);
  const deg = (Math.atan2(y, x) / RAD + 360) % 360;
  // (−tiny + 360) % 360 can round to exactly 360.
  return deg >= 360 ? 0 : deg;
}

/**
 * Degrees and decimal minutes, e.g. 55°45.000'N. Minutes that round to 60.000 carry into
 * the degrees so the text never shows a full minute count.
 */
export function formatDm(value: number, pos: string, neg: string): string {
  if (typeof value !== 'number' || !Number.isFinite(value)) return '';
  const abs = Math.abs(value);
  let deg = Math.floor(abs);
  let minutes = ((abs - deg) * 60).toFixed(3);
  if (minutes === '60.000') {
    deg += 1;
    minutes = '0.000';
  }
  return `${deg}°${minutes}'${value >= 0 ? pos : neg}`;
}

const DM_FORM = /^(\d+(?:\.\d*)?|\.\d+)\s*[°º]\s*(\d+(?:\.\d*)?|\.\d+)'?$/;
const DECIMAL_FORM = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?$/;

/**
 * Reads a typed coordinate: decimal degrees (55.75, -55.75, 55,75, 5.5e1) or degrees with
 * decimal minutes (55°45.123', 55 ° 45, 55º45.5'), each optionally followed by a hemisphere
 * letter. The negative letter makes the result negative. Blank or anything else gives NaN.
 * Range checks are the caller's (see parseLatLngFields).
 */
export function parseCoordinateInput(text: unknown, pos: string, neg: string): number {
  if (typeof text !== 'string' && typeof text !== 'number') return NaN;
  let s = String(text).trim().replace(',', '.');
  let negative = false;
  const last = s.slice(-1).toUpperCase();
  if (last !== '' && (last === pos.toUpperCase() || last === neg.toUpperCase())) {
    negative = last === neg.toUpperCase();
    s = s.slice(0, -1).trim();
  }
  let value = NaN;
  const dm = DM_FORM.exec(s);
  if (dm) value = Number(dm[1]) + Number(dm[2]) / 60;
  else if (DECIMAL_FORM.test(s)) value = Number(s);
  if (!Number.isFinite(value)) return NaN;
  return negative ? -Math.abs(value) : value;
}

export function isValidLatLng(lat: unknown, lng: unknown): boolean {
  return (
    typeof lat === 'number' &&
    typeof lng === 'number' &&
    Number.isFinite(lat) &&
    Number.isFinite(lng) &&
    Math.abs(lat) <= 90 &&
    Math.abs(lng) <= 180
  );
}

/** Both coordinate fields of a dialog as a position, or null when either is unusable or out of range. */
export function parseLatLngFields(latText: unknown, lngText: unknown): LatLngLike | null {
  const lat = parseCoordinateInput(latText, 'N', 'S');
  const lng = parseCoordinateInput(lngText, 'E', 'W');
  return isValidLatLng(lat, lng) ? { lat, lng } : null;
}

/** A coordinate with exactly 7 decimals. */
export function formatMapCoord(value: number): string {
  return Number(value).toFixed(7);
}

export const FIT_PADDING_PX = 30;

/** What the map must do to show a set of points: fit these bounds with this padding. */
export interface FitRequest {
  /** [[south, west], [north, east]] */
  bounds: [[number, number], [number, number]];
  padding: [number, number];
}

/** The bounds of the usable points with the standard padding, or null when there is none. */
export function fitToLatLngs(points: readonly (LatLngLike | null | undefined)[] | null | undefined): FitRequest | null {
  if (!points) return null;
  let south = Infinity;
  let west = Infinity;
  let north = -Infinity;
  let east = -Infinity;
  for (const p of points) {
    if (!p || !isValidLatLng(p.lat, p.lng)) continue;
    south = Math.min(south, p.lat);
    north = Math.max(north, p.lat);
    west = Math.min(west, p.lng);
    east = Math.max(east, p.lng);
  }
  if (south === Infinity) return null;
  return {
    bounds: [
      [south, west],
      [north, east],
    ],
    padding: [FIT_PADDING_PX, FIT_PADDING_PX],
  };
}
