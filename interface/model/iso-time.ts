// ISO 8601 date-times as numbers. Only this form is read: the engines' Date.parse accept
// different loose forms (WebKit and V8 disagree), and neither a file nor a report may depend
// on the engine it runs in. Anything else counts as "no time".

/**
 * Minutes to add to a local time to get UTC at the given instant, the convention of
 * Date#getTimezoneOffset (Moscow: −180).
 */
export type TimeZoneOffset = (utcMs: number) => number;

/** The computer's time zone. */
export const localTimeZoneOffset: TimeZoneOffset = (utcMs) => new Date(utcMs).getTimezoneOffset();

// date, then optionally T (or a space) and hh:mm[:ss[.fraction]] with an optional zone
const ISO_FORM =
  /^(\d{4})-(\d{2})-(\d{2})(?:[Tt ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?\s*([Zz]|[+-]\d{2}(?::?\d{2})?)?)?$/;

// Date.UTC maps years 0–99 to 1900–1999; setUTCFullYear does not (the slow path is rare).
function utc(year: number, month: number, day: number, hour = 0, minute = 0, second = 0): number {
  if (year >= 100) return Date.UTC(year, month - 1, day, hour, minute, second);
  const d = new Date(0);
  d.setUTCFullYear(year, month - 1, day);
  d.setUTCHours(hour, minute, second, 0);
  return d.getTime();
}

const MONTH_DAYS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

function daysInMonth(year: number, month: number): number {
  const leap = year % 4 === 0 && (year % 100 !== 0 || year % 400 === 0);
  return month === 2 && leap ? 29 : MONTH_DAYS[month - 1];
}

/**
 * A local wall-clock time (given as if it were UTC) turned into UTC in the given zone.
 * The offset is looked up twice so a time on the other side of a daylight-saving change
 * from the first guess still gets its own offset.
 */
export function localToUtc(localAsUtcMs: number, offset: TimeZoneOffset): number {
  const guess = localAsUtcMs + offset(localAsUtcMs) * 60_000;
  return localAsUtcMs + offset(guess) * 60_000;
}

function digitsAt(text: string, start: number, count: number): number {
  let v = 0;
  for (let i = start; i < start + count; i++) {
    const c = text.charCodeAt(i) - 48;
    if (c < 0 || c > 9) return -1;
    v = v * 10 + c;
  }
  return v;
}

const DASH = 45;
const DOT = 46;
const COLON = 58;
const LETTER_T = 84;
const LETTER_Z = 90;

/**
 * The form GPX files and this program write, 2024-06-01T08:00:00Z or with milliseconds,
 * read without the regular expression (a long track has one per point); null otherwise.
 */
function parseCanonical(text: string): number | null {
  const n = text.length;
  if (n !== 20 && n !== 24) return null;
  // character codes, not one-letter strings: this runs once per point
  if (
    text.charCodeAt(4) !== DASH ||
    text.charCodeAt(7) !== DASH ||
    text.charCodeAt(10) !== LETTER_T ||
    text.charCodeAt(13) !== COLON ||
    text.charCodeAt(16) !== COLON ||
    text.charCodeAt(n - 1) !== LETTER_Z
  ) {
    return null;
  }
  if (n === 24 && text.charCodeAt(19) !== DOT) return null;
  const year = digitsAt(text, 0, 4);
  const month = digitsAt(text, 5, 2);
  const day = digitsAt(text, 8, 2);
  const hour = digitsAt(text, 11, 2);
  const minute = digitsAt(text, 14, 2);
  const second = digitsAt(text, 17, 2);
  const ms = n === 24 ? digitsAt(text, 20, 3) : 0;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || ms < 0) return null;
  if (year < 100 || month < 1 || month > 12 || day < 1) return null;
  const date = (year * 100 + month) * 100 + day;
  if (date !== lastDate) {
    if (day > daysInMonth(year, month)) return null;
    lastDate = date;
    lastDateMs = Date.UTC(year, month - 1, day);
  }
  return lastDateMs + ((hour * 60 + minute) * 60 + second) * 1000 + ms;
}

// The day of the last canonical time read: a track's points share a few days, and working the
// day out once per day instead of once per point halves the reading of a long track.
let lastDate = -1;
let lastDateMs = 0;

/**
 * Milliseconds since 1970 of an ISO 8601 date-time, or null. A time without a zone is
 * local time (as the web platform reads it); a date alone is midnight UTC.
 */
export function parseIsoTime(text: unknown, offset: TimeZoneOffset = localTimeZoneOffset): number | null {
  if (typeof text !== 'string') return null;
  const fast = parseCanonical(text);
  if (fast !== null) return fast;
  const m = ISO_FORM.exec(text.trim());
  if (!m) return null;
  const year = Number(m[1]);
  const month = Number(m[2]);
  const day = Number(m[3]);
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return null;
  if (m[4] === undefined) return utc(year, month, day);
  const hour = Number(m[4]);
  const minute = Number(m[5]);
  const second = m[6] === undefined ? 0 : Number(m[6]);
  const fractionMs = m[7] === undefined ? 0 : Number(`0.${m[7]}`) * 1000;
  // 24:00 is the end of the day, as ISO 8601 allows; nothing later
  if (hour > 24 || minute > 59 || second > 59) return null;
  if (hour === 24 && (minute > 0 || second > 0 || fractionMs > 0)) return null;
  const wall = utc(year, month, day, hour, minute, second) + fractionMs;
  const zone = m[8];
  if (zone === undefined) return localToUtc(wall, offset);
  if (zone === 'Z' || zone === 'z') return wall;
  const digits = zone.replace(':', '');
  const zh = Number(digits.slice(1, 3));
  const zm = digits.length > 3 ? Number(digits.slice(3, 5)) : 0;
  if (zh > 23 || zm > 59) return null;
  const sign = zone[0] === '-' ? -1 : 1;
  return wall - sign * (zh * 60 + zm) * 60_000;
}
