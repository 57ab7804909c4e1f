// Numbers read from files, stored state and server answers. The platform's own readers are
// lenient in ways that move data silently: parseFloat("55,7305") is 55 (a waypoint 80 km
// off), Number("0x1f") is 31, Number("") and Number(null) are 0. Here a value counts only
// when the whole trimmed text is a decimal number. Pure; lives at the bottom because every
// subsystem, the shell included, reads such values.

const DECIMAL = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?$/;

/** Plain decimals such as 55.751244 or -12 (what nearly every file holds), checked without a regular expression. */
function isPlainDecimal(s: string): boolean {
  const n = s.length;
  let i = s.charCodeAt(0) === 45 /* - */ ? 1 : 0;
  let digits = 0;
  let point = false;
  for (; i < n; i++) {
    const c = s.charCodeAt(i);
    if (c >= 48 && c <= 57) digits++;
    else if (c === 46 /* . */ && !point) point = true;
    else return false;
  }
  return digits > 0;
}

export interface StrictNumberOptions {
  /** Read the first comma as the decimal point ("55,7305"), for fields typed in such locales. */
  decimalComma?: boolean;
}

/**
 * A finite number as it stands, or a text whose whole trimmed value is a decimal number
 * (optional sign, digits with an optional fraction, optional exponent); null otherwise.
 * Empty text, hexadecimal, "Infinity", "12abc" and "1,5" (without `decimalComma`) are null.
 */
export function parseStrictNumber(value: unknown, options: StrictNumberOptions = {}): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value !== 'string') return null;
  let s = value;
  if (!isPlainDecimal(s)) {
    s = s.trim();
    if (options.decimalComma) s = s.replace(',', '.');
    if (!DECIMAL.test(s)) return null;
  }
  const n = Number(s);
  return Number.isFinite(n) ? n : null;
}

/** The whole part (towards zero) of a strict number, or null. */
export function parseStrictInteger(value: unknown, options: StrictNumberOptions = {}): number | null {
  const n = parseStrictNumber(value, options);
  return n === null ? null : Math.trunc(n) + 0; // + 0 turns -0 into 0
}
