// Fields of the OziExplorer files. The format has no quoting: a field runs to the next
// comma, and OziExplorer writes a comma inside a text as character 209 ("Ñ"), which GPSBabel
// keeps as it stands. Older files of this program quoted such texts instead ("A,B", with
// doubled quotes inside), so a field in quotes (the closing one right before a comma or the
// line end) whose content holds what only quoting protects (a comma, a doubled quote, "Ñ")
// is still read that way; any other quote is text: GPSBabel writes Труба 5" and "Мост" as
// they stand. Pure, never throw.

/** The character OziExplorer writes for a comma inside a text field. */
export const OZI_COMMA = '\u00d1';

/** No line of these files is anywhere near this long; longer ones are junk and skipped. */
export const MAX_OZI_LINE = 65_536;

const COMMA_SUBSTITUTES = new RegExp(OZI_COMMA, 'g');
const NEEDS_QUOTES = new RegExp(`[,${OZI_COMMA}]|""`);

function unquoted(raw: string): string {
  const s = raw.trim();
  return s.indexOf(OZI_COMMA) < 0 ? s : s.replace(COMMA_SUBSTITUTES, ',');
}

/** Where a quoted field starting at `open` ends (just after its closing quote), or -1. */
function quotedEnd(line: string, open: number): number {
  for (let i = open + 1; i < line.length; i++) {
    if (line.charCodeAt(i) !== 34) continue;
    if (line.charCodeAt(i + 1) === 34) {
      i++;
      continue;
    }
    let j = i + 1;
    while (j < line.length && (line.charCodeAt(j) === 32 || line.charCodeAt(j) === 9)) j++;
    return j === line.length || line.charCodeAt(j) === 44 ? i + 1 : -1;
  }
  return -1;
}

/**
 * The fields of a line, trimmed, "Ñ" read as a comma outside quoted fields; null for a line
 * too long to be a record. An empty line gives [''].
 */
export function splitOziLine(line: string): string[] | null {
  if (line.length > MAX_OZI_LINE) return null;
  if (line.indexOf('"') < 0) return line.split(',').map(unquoted);
  const fields: string[] = [];
  let start = 0;
  for (;;) {
    let first = start;
    while (first < line.length && (line.charCodeAt(first) === 32 || line.charCodeAt(first) === 9)) first++;
    const end = line.charCodeAt(first) === 34 ? quotedEnd(line, first) : -1;
    const inner = end > 0 ? line.slice(first + 1, end - 1) : '';
    if (end > 0 && NEEDS_QUOTES.test(inner)) {
      fields.push(inner.replace(/""/g, '"').trim());
      const comma = line.indexOf(',', end);
      if (comma < 0) return fields;
      start = comma + 1;
    } else {
      const comma = line.indexOf(',', start);
      fields.push(unquoted(line.slice(start, comma < 0 ? line.length : comma)));
      if (comma < 0) return fields;
      start = comma + 1;
    }
  }
}

/**
 * A text as one field: line breaks become spaces, commas become "Ñ" so that OziExplorer and
 * GPSBabel see the same columns. A text holding a real "Ñ", or one that would read back as a
 * quoted field (also together with a later field of its line), is written quoted (commas kept)
 * so that it reads back unchanged.
 */
export function oziTextField(value: unknown): string {
  const text = (typeof value === 'string' ? value : value === null || value === undefined ? '' : String(value)).replace(
    /\r\n?|\n/g,
    ' ',
  );
  const quoted = () => `"${text.replace(/"/g, '""')}"`;
  if (text.indexOf(OZI_COMMA) >= 0) return quoted();
  const raw = text.replace(/,/g, OZI_COMMA);
  // read back before a later field holding a quote: an opening quote that does not close inside
  // this text would otherwise run on to that quote and swallow the fields between
  const back = splitOziLine(`${raw},"`);
  return back && back.length === 2 && back[0] === text.trim() ? raw : quoted();
}
