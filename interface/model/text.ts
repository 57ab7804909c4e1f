// Text helpers for markup, XML, CSV-like file lines and typed numbers. Pure, never throw.
import { parseStrictNumber } from './numbers';

function asText(value: unknown): string {
  return value === null || value === undefined ? '' : String(value);
}

const HTML_ENTITIES: Record<string, string> = {
  '&': '&amp;',
  '<': '&lt;',
  '>': '&gt;',
  '"': '&quot;',
  "'": '&#39;',
};

const XML_ENTITIES: Record<string, string> = { ...HTML_ENTITIES, "'": '&apos;' };

/** Text safe to put into markup and attribute values. */
export function escapeHtml(text: unknown): string {
  return asText(text).replace(/[&<>"']/g, (c) => HTML_ENTITIES[c]);
}

/** Text safe to put into XML content and attribute values. */
export function escapeXml(text: unknown): string {
  return asText(text).replace(/[&<>"']/g, (c) => XML_ENTITIES[c]);
}

/** Drops one leading byte-order mark, which some GPS programs write. */
export function normalizeText(text: unknown): string {
  const s = asText(text);
  return s.charCodeAt(0) === 0xfeff ? s.slice(1) : s;
}

/**
 * Splits one comma-separated line. Quotes group text containing commas and are dropped;
 * a doubled quote inside a quoted run is one literal quote. Fields are trimmed, and the
 * last field is always emitted, so an empty line gives [''].
 */
export function splitCsvLine(line: unknown): string[] {
  // Fields are built from slices, not a character at a time: OziExplorer lines can be huge.
  const s = asText(line);
  const fields: string[] = [];
  let parts: string[] = [];
  let start = 0;
  let quoted = false;
  for (let i = 0; i < s.length; i++) {
    const c = s.charCodeAt(i);
    if (c === 34) {
      parts.push(s.slice(start, i));
      if (quoted && s.charCodeAt(i + 1) === 34) {
        parts.push('"');
        i++;
      } else {
        quoted = !quoted;
      }
      start = i + 1;
    } else if (c === 44 && !quoted) {
      parts.push(s.slice(start, i));
      fields.push(parts.join('').trim());
      parts = [];
      start = i + 1;
    }
  }
  parts.push(s.slice(start));
  fields.push(parts.join('').trim());
  return fields;
}

/** One field for a comma-separated line, quoted only when it has to be. */
export function csvField(value: unknown): string {
  const s = asText(value);
  return /[",\r\n]/.test(s) ? `"${s.replace(/"/g, '""')}"` : s;
}

/** A number above 0 (the whole text; decimal comma allowed), else the fallback. */
export function parsePositiveNumber<F = number>(value: unknown, fallback: F = 0 as F): number | F {
  const n = parseStrictNumber(asText(value), { decimalComma: true });
  return n !== null && n > 0 ? n : fallback;
}

/** Longest name the interface lets the user type for a waypoint. */
export const WAYPOINT_NAME_MAX = 16;

/**
 * A typed waypoint name: trimmed and cut to 16 characters (never splitting a surrogate
 * pair); an empty result keeps the previous name.
 */
export function cutWaypointName(typed: unknown, previous: string): string {
  const trimmed = asText(typed).trim();
  if (trimmed === '') return previous;
  let cut = trimmed.slice(0, WAYPOINT_NAME_MAX);
  const lastCode = cut.charCodeAt(cut.length - 1);
  if (cut.length < trimmed.length && lastCode >= 0xd800 && lastCode <= 0xdbff) cut = cut.slice(0, -1);
  return cut.trim() === '' ? previous : cut;
}
