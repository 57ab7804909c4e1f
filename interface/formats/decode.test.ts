// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { decodeOziBytes, decodeWindows1251, decodeWindows1251Table, isValidUtf8, WINDOWS_1251_HIGH_HALF } from './decode';
import { parseWpt } from './ozi-read';

const allBytes = Uint8Array.from({ length: 256 }, (_, i) => i);
// "Брод, ёлки №5" in Windows-1251.
const CP1251_SAMPLE = Uint8Array.from([0xc1, 0xf0, 0xee, 0xe4, 0x2c, 0x20, 0xb8, 0xeb, 0xea, 0xe8, 0x20, 0xb9, 0x35]);

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('Windows-1251', () => {
  it('the table has 128 entries and agrees with the engine decoder for every byte', () => {
    expect(WINDOWS_1251_HIGH_HALF).toHaveLength(128);
    expect(decodeWindows1251Table(allBytes)).toBe(new TextDecoder('windows-1251').decode(allBytes));
  });

  it('decodes Russian text by the table', () => {
    expect(decodeWindows1251Table(CP1251_SAMPLE)).toBe('Брод, ёлки №5');
  });

  it('falls back to the table when the engine does not know the code page', () => {
    const Native = TextDecoder;
    vi.stubGlobal(
      'TextDecoder',
      class extends Native {
        constructor(label?: string, options?: TextDecoderOptions) {
          if (label && label.toLowerCase() !== 'utf-8') throw new RangeError(`unknown encoding ${label}`);
          super(label, options);
        }
      },
    );
    expect(decodeWindows1251(CP1251_SAMPLE)).toBe('Брод, ёлки №5');
    expect(decodeOziBytes(CP1251_SAMPLE)).toBe('Брод, ёлки №5');
  });

  it('decodes without any TextDecoder at all', () => {
    vi.stubGlobal('TextDecoder', undefined);
    expect(decodeOziBytes(CP1251_SAMPLE)).toBe('Брод, ёлки №5');
    expect(decodeOziBytes(new TextEncoder().encode('Лес 😀'))).toBe('Лес 😀');
  });

  it('decodes long inputs in chunks', () => {
    const big = new Uint8Array(100_000).fill(0xe0);
    expect(decodeWindows1251Table(big)).toBe('а'.repeat(100_000));
  });
});

describe('choosing the decoding', () => {
  const utf8 = (s: string) => new TextEncoder().encode(s);

  it.each([
    ['UTF-8 Russian text', utf8('Брод, ёлки'), 'Брод, ёлки'],
    ['UTF-8 with a byte-order mark (removed once)', Uint8Array.from([0xef, 0xbb, 0xbf, ...utf8('\ufeffЛес')]), '\ufeffЛес'],
    ['plain ASCII', utf8('55.5,37.5'), '55.5,37.5'],
    ['Windows-1251 Russian text', CP1251_SAMPLE, 'Брод, ёлки №5'],
    ['a byte-order mark before Windows-1251 bytes', Uint8Array.from([0xef, 0xbb, 0xbf, ...CP1251_SAMPLE]), 'Брод, ёлки №5'],
    ['empty', new Uint8Array(0), ''],
  ])('%s', (_label, bytes, text) => {
    expect(decodeOziBytes(bytes)).toBe(text);
  });

  it.each([
    ['overlong encoding', [0xc0, 0xaf], false],
    ['encoded surrogate', [0xed, 0xa0, 0x80], false],
    ['beyond U+10FFFF', [0xf4, 0x90, 0x80, 0x80], false],
    ['truncated sequence', [0xd0], false],
    ['stray continuation byte', [0x80], false],
    ['four-byte emoji', [0xf0, 0x9f, 0x98, 0x80], true],
    ['highest code point', [0xf4, 0x8f, 0xbf, 0xbf], true],
  ])('UTF-8 check: %s', (_label, bytes, valid) => {
    expect(isValidUtf8(Uint8Array.from(bytes))).toBe(valid);
  });

  it('a Windows-1251 WPT file reads with its Russian names', () => {
    const head = 'OziExplorer Waypoint File Version 1.1\r\nWGS 84\r\nReserved 2\r\nReserved 3\r\n';
    const bytes = Uint8Array.from([...new TextEncoder().encode(head + '1,'), ...CP1251_SAMPLE.slice(0, 4), ...new TextEncoder().encode(',55.5,37.5')]);
    expect(parseWpt(decodeOziBytes(bytes)).waypoints.map((w) => w.name)).toEqual(['Брод']);
  });
});
