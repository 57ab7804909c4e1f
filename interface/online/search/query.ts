// Place search: the request address and the reading of the answer. Pure.
import { isValidLatLng, parseStrictNumber } from '../../model';

export const SEARCH_MIN_LENGTH = 3;
export const SEARCH_DEBOUNCE_MS = 400;
export const SEARCH_RESULT_LIMIT = 5;
/**
 * Longer text is cut (whole characters) before it is sent: no address line is that long, and a
 * request line of several KiB only risks the service's limit for it.
 */
export const SEARCH_MAX_CHARACTERS = 256;

export interface SearchPlace {
  /** The part of `display_name` before the first comma. */
  name: string;
  /** The second and third comma-separated parts, joined by ", ". */
  detail: string;
  displayName: string;
  lat: number;
  lon: number;
}

/** Replaces lone UTF-16 surrogates (a pasted, cut emoji), which address encoding refuses. */
function wellFormed(text: string): string {
  return text.replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, '\uFFFD');
}

/** The text as it is sent: trimmed, well formed, at most SEARCH_MAX_CHARACTERS characters. */
export function searchText(typed: unknown): string {
  if (typeof typed !== 'string') return '';
  const chars = Array.from(wellFormed(typed.trim()));
  return chars.length > SEARCH_MAX_CHARACTERS ? chars.slice(0, SEARCH_MAX_CHARACTERS).join('').trimEnd() : chars.join('');
}

/** Whether a typed text is long enough to be searched (3 characters after trimming). */
export function isSearchable(typed: unknown): boolean {
  return Array.from(searchText(typed)).length >= SEARCH_MIN_LENGTH;
}

export function buildSearchUrl(base: string, typed: string, limit: number = SEARCH_RESULT_LIMIT): string {
  return `${base}/search?q=${encodeURIComponent(searchText(typed))}&format=json&limit=${limit}&accept-language=ru`;
}

function commaParts(displayName: string): string[] {
  return displayName.split(',').map((part) => part.trim());
}

/** One answer element as a place, or null when its name or position is unusable. */
export function readSearchPlace(element: unknown): SearchPlace | null {
  if (!element || typeof element !== 'object') return null;
  const e = element as Record<string, unknown>;
  if (typeof e.display_name !== 'string') return null;
  const lat = parseStrictNumber(e.lat);
  const lon = parseStrictNumber(e.lon);
  if (lat === null || lon === null || !isValidLatLng(lat, lon)) return null;
  const parts = commaParts(e.display_name);
  return {
    name: parts[0] || e.display_name.trim(),
    detail: parts.slice(1, 3).filter((p) => p !== '').join(', '),
    displayName: e.display_name,
    lat,
    lon,
  };
}

/** The usable places of an answer, at most `limit`; an answer that is not a list has none. */
export function parseSearchAnswer(answer: unknown, limit: number = SEARCH_RESULT_LIMIT): SearchPlace[] {
  if (!Array.isArray(answer)) return [];
  const places: SearchPlace[] = [];
  for (const element of answer) {
    const place = readSearchPlace(element);
    if (place) places.push(place);
    if (places.length >= limit) break;
  }
  return places;
}
