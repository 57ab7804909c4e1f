// Bytes of an OziExplorer file to text. Such files from Russian users are usually written
// in the Windows-1251 code page; UTF-8 is taken only when the bytes are valid UTF-8, which
// text in that code page practically never is. Writing always stays UTF-8.

// Windows-1251 bytes 0x80–0xFF. 0x98 is unassigned and maps to U+0098, as browsers do.
const HIGH_HALF: readonly number[] = (() => {
  const table = [
    0x0402, 0x0403, 0x201a, 0x0453, 0x201e, 0x2026, 0x2020, 0x2021, 0x20ac, 0x2030, 0x0409, 0x2039, 0x040a, 0x040c, 0x040b, 0x040f,
    0x0452, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203a, 0x045a, 0x045c, 0x045b, 0x045f,
    0x00a0, 0x040e, 0x045e, 0x0408, 0x00a4, 0x0490, 0x00a6, 0x00a7, 0x0401, 0x00a9, 0x0404, 0x00ab, 0x00ac, 0x00ad, 0x00ae, 0x0407,
    0x00b0, 0x00b1, 0x0406, 0x0456, 0x0491, 0x00b5, 0x00b6, 0x00b7, 0x0451, 0x2116, 0x0454, 0x00bb, 0x0458, 0x0405, 0x0455, 0x0457,
  ];
  // 0xC0–0xFF: А…я in alphabet order.
  for (let code = 0x0410; code <= 0x044f; code++) table.push(code);
  return table;
})();

/** The 128 code points of bytes 0x80–0xFF in Windows-1251. */
export const WINDOWS_1251_HIGH_HALF = HIGH_HALF;

/** Windows-1251 by the table above, independent of what the engine's TextDecoder knows. */
export function decodeWindows1251Table(bytes: Uint8Array): string {
  let out = '';
  const chunk: number[] = [];
  for (let i = 0; i < bytes.length; i++) {
    const b = bytes[i];
    chunk.push(b < 0x80 ? b : HIGH_HALF[b - 0x80]);
    if (chunk.length === 8192) {
      out += String.fromCharCode(...chunk);
      chunk.length = 0;
    }
  }
  if (chunk.length > 0) out += String.fromCharCode(...chunk);
  return out;
}

function nativeDecoder(label: string): TextDecoder | null {
  try {
    // ignoreBOM: the caller decides about a byte-order mark.
    return typeof TextDecoder === 'function' ? new TextDecoder(label, { ignoreBOM: true }) : null;
  } catch {
    return null; // the engine does not know the encoding
  }
}

/** Windows-1251 through the engine's decoder when it has one, else through the table. */
export function decodeWindows1251(bytes: Uint8Array): string {
  const decoder = nativeDecoder('windows-1251');
  if (decoder) {
    try {
      return decoder.decode(bytes);
    } catch {
      // fall through to the table
    }
  }
  return decodeWindows1251Table(bytes);
}

/** Whether the bytes are well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF). */
export function isValidUtf8(bytes: Uint8Array): boolean {
  const n = bytes.length;
  let i = 0;
  while (i < n) {
    const b = bytes[i];
    if (b < 0x80) {
      i++;
      continue;
    }
    let need: number;
    let min: number;
    let cp: number;
    if (b >= 0xc2 && b <= 0xdf) {
      need = 1;
      min = 0x80;
      cp = b & 0x1f;
    } else if (b >= 0xe0 && b <= 0xef) {
      need = 2;
      min = 0x800;
      cp = b & 0x0f;
    } else if (b >= 0xf0 && b <= 0xf4) {
      need = 3;
      min = 0x10000;
      cp = b & 0x07;
    } else {
      return false;
    }
    for (let k = 1; k <= need; k++) {
      const c = bytes[i + k];
      if (c === undefined || (c & 0xc0) !== 0x80) return false;
      cp = (cp << 6) | (c & 0x3f);
    }
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    i += need + 1;
  }
  return true;
}

function utf8(bytes: Uint8Array): string {
  const decoder = nativeDecoder('utf-8');
  if (decoder) return decoder.decode(bytes);
  // Engines without TextDecoder: decode by hand (the bytes were validated).
  let out = '';
  for (let i = 0; i < bytes.length; ) {
    const b = bytes[i];
    let cp: number;
    let len: number;
    if (b < 0x80) [cp, len] = [b, 1];
    else if (b < 0xe0) [cp, len] = [b & 0x1f, 2];
    else if (b < 0xf0) [cp, len] = [b & 0x0f, 3];
    else [cp, len] = [b & 0x07, 4];
    for (let k = 1; k < len; k++) cp = (cp << 6) | (bytes[i + k] & 0x3f);
    out += String.fromCodePoint(cp);
    i += len;
  }
  return out;
}

/**
 * Text of an OziExplorer file: UTF-8 when the bytes are valid UTF-8, otherwise
 * Windows-1251; a leading UTF-8 byte-order mark is removed either way.
 */
export function decodeOziBytes(input: Uint8Array | ArrayBuffer | null | undefined): string {
  if (!input) return '';
  const bytes = input instanceof Uint8Array ? input : new Uint8Array(input);
  const hasBom = bytes.length >= 3 && bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf;
  const body = hasBom ? bytes.subarray(3) : bytes;
  return isValidUtf8(body) ? utf8(body) : decodeWindows1251(body);
}
