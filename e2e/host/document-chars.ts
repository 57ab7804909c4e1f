// The characters a served document can show, read from its files: literal ones and those written
// as escapes (the bundler writes script strings in ASCII, "\u0442", "\u{1F9ED}"; markup may use
// numeric entities, styles "\301c").

/**
 * Code points that are never drawn on their own: marks, joiners, selectors, spaces, controls, lone
 * surrogates, and unassigned ones (noncharacters that parsers name in their character ranges).
 */
const NOT_DRAWN = /^[\p{M}\p{Cf}\p{Z}\p{Cc}\p{Cs}\p{Cn}]$/u;

function fromCode(code: number): string {
  return code <= 0x10ffff ? String.fromCodePoint(code) : '';
}

/** The text with script, markup and style escapes replaced by the characters they stand for. */
export function decodeEscapes(text: string): string {
  return text
    .replace(/\\u([dD][89abAB][0-9a-fA-F]{2})\\u([dD][c-fC-F][0-9a-fA-F]{2})/g, (_m, hi: string, lo: string) =>
      fromCode(0x10000 + ((parseInt(hi, 16) - 0xd800) << 10) + (parseInt(lo, 16) - 0xdc00)),
    )
    .replace(/\\u\{([0-9a-fA-F]{1,6})\}/g, (_m, hex: string) => fromCode(parseInt(hex, 16)))
    .replace(/\\u([0-9a-fA-F]{4})/g, (_m, hex: string) => fromCode(parseInt(hex, 16)))
    .replace(/&#x([0-9a-fA-F]{1,6});/g, (_m, hex: string) => fromCode(parseInt(hex, 16)))
    .replace(/&#([0-9]{1,7});/g, (_m, dec: string) => fromCode(parseInt(dec, 10)))
    .replace(/\\([0-9a-fA-F]{4,6})(?![0-9a-fA-F])/g, (_m, hex: string) => fromCode(parseInt(hex, 16)));
}

/** The distinct drawable non-ASCII characters of some texts, sorted by code point. */
export function drawableCharacters(texts: Iterable<string>): string[] {
  const chars = new Set<string>();
  for (const text of texts) {
    for (const c of decodeEscapes(text)) {
      if (c.codePointAt(0)! > 0x7f && !NOT_DRAWN.test(c)) chars.add(c);
    }
  }
  return [...chars].sort((a, b) => a.codePointAt(0)! - b.codePointAt(0)!);
}
