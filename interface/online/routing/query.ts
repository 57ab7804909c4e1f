// Road routing: the request address, the reading of the answer, and coordinates typed into an
// endpoint field. Pure.
import { isValidLatLng, type LatLngLike } from '../../model';

/**
 * A coordinate at full precision without an exponent: String() writes 1e-7 for a position just
 * off the zero meridian, which the routing service does not read as a number.
 */
export function plainDecimal(value: number): string {
  if (Object.is(value, -0) || value === 0) return '0';
  const text = String(value);
  const match = /^(-?)(\d)(?:\.(\d+))?e([+-]\d+)$/.exec(text);
  if (!match) return text;
  const [, sign, lead, fraction = '', exp] = match;
  const digits = lead + fraction;
  const point = 1 + Number(exp);
  if (point <= 0) return `${sign}0.${'0'.repeat(-point)}${digits}`;
  if (point >= digits.length) return `${sign}${digits}${'0'.repeat(point - digits.length)}`;
  return `${sign}${digits.slice(0, point)}.${digits.slice(point)}`;
}

export function buildRouteUrl(base: string, from: LatLngLike, to: LatLngLike): string {
  const a = `${plainDecimal(from.lng)},${plainDecimal(from.lat)}`;
  const b = `${plainDecimal(to.lng)},${plainDecimal(to.lat)}`;
  return `${base}/route/v1/driving/${a};${b}?overview=full&geometries=geojson&alternatives=true`;
}

export interface RouteGeometry {
  coords: LatLngLike[];
  /** Metres. */
  distance: number;
  /** Seconds. */
  duration: number;
}

function finiteNonNegative(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) && value >= 0 ? value : null;
}

/** [longitude, latitude] pairs as positions; unusable pairs are left out. */
function readCoordinates(value: unknown): LatLngLike[] {
  if (!Array.isArray(value)) return [];
  const out: LatLngLike[] = [];
  for (const pair of value) {
    if (!Array.isArray(pair)) continue;
    const [lng, lat] = pair as unknown[];
    if (isValidLatLng(lat, lng)) out.push({ lat: lat as number, lng: lng as number });
  }
  return out;
}

/**
 * The usable routes of an answer, in answer order: `code` must be "Ok"; a route needs at least
 * two usable coordinates and a distance and duration that are numbers of at least 0. An empty
 * list means "no route". The answer must already be JSON.
 */
export function parseRouteAnswer(answer: unknown): RouteGeometry[] {
  if (!answer || typeof answer !== 'object') return [];
  const a = answer as Record<string, unknown>;
  if (a.code !== 'Ok' || !Array.isArray(a.routes)) return [];
  const routes: RouteGeometry[] = [];
  for (const route of a.routes) {
    if (!route || typeof route !== 'object') continue;
    const r = route as Record<string, unknown>;
    const geometry = r.geometry as Record<string, unknown> | null | undefined;
    const coords = readCoordinates(geometry && typeof geometry === 'object' ? geometry.coordinates : null);
    const distance = finiteNonNegative(r.distance);
    const duration = finiteNonNegative(r.duration);
    if (coords.length < 2 || distance === null || duration === null) continue;
    routes.push({ coords, distance, duration });
  }
  return routes;
}

const COORDINATE_PAIR = /^(-?\d+(?:\.\d+)?)\s*,\s*(-?\d+(?:\.\d+)?)$/;

/**
 * Text typed into an endpoint field read as "latitude, longitude": a position, 'out-of-range' for
 * a pair past ±90/±180, or null when the text is not of that form (it is then an address).
 */
export function parseCoordinatePair(text: string): LatLngLike | 'out-of-range' | null {
  const match = COORDINATE_PAIR.exec(text.trim());
  if (!match) return null;
  const lat = Number(match[1]);
  const lng = Number(match[2]);
  return isValidLatLng(lat, lng) ? { lat, lng } : 'out-of-range';
}
