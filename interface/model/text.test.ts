// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  csvField,
  cutWaypointName,
  escapeHtml,
  escapeXml,
  normalizeText,
  parsePositiveNumber,
  splitCsvLine,
} from './text';

describe('escaping', () => {
  it('escapes the five markup characters, ampersand first', () => {
    expect(escapeHtml(`<img src=x onerror="alert('1')">&amp;`)).toBe(
      '&lt;img src=x onerror=&quot;alert(&#39;1&#39;)&quot;&gt;&amp;amp;',
    );
    expect(escapeXml(`Tom's <"a"> & b`)).toBe('Tom&apos;s &lt;&quot;a&quot;&gt; &amp; b');
  });

  it.each([[null], [undefined]])('gives empty text for %j', (v) => {
    expect(escapeHtml(v)).toBe('');
    expect(escapeXml(v)).toBe('');
    expect(normalizeText(v)).toBe('');
  });

  it('drops exactly one leading byte-order mark', () => {
    expect(normalizeText('\uFEFF\uFEFFOziExplorer')).toBe('\uFEFFOziExplorer');
    expect(normalizeText('a\uFEFF')).toBe('a\uFEFF');
  });
});

describe('splitCsvLine', () => {
  it.each([
    ['a,"b,c","d""e"', ['a', 'b,c', 'd"e']],
    ['', ['']],
    [',', ['', '']],
    ['  1 , 2 ,3  ', ['1', '2', '3']],
    ['"  padded  "', ['padded']],
    ['x"y"z,w', ['xyz', 'w']],
    ['"unterminated, still one', ['unterminated, still one']],
    ['"""quoted"""', ['"quoted"']],
    ['a,,b,', ['a', '', 'b', '']],
  ])('%j → %j', (line, fields) => {
    expect(splitCsvLine(line)).toEqual(fields);
  });

  it('is not fooled by a quote pair outside a quoted run', () => {
    expect(splitCsvLine('a""b,c')).toEqual(['ab', 'c']);
  });
});

describe('csvField', () => {
  it.each([
    ['plain', 'plain'],
    ['a,b', '"a,b"'],
    ['say "hi"', '"say ""hi"""'],
    ['line\nbreak', '"line\nbreak"'],
    ['cr\rhere', '"cr\rhere"'],
    [42, '42'],
    [null, ''],
  ])('%j → %j', (value, expected) => {
    expect(csvField(value)).toBe(expected);
  });

  it('survives a round trip through splitCsvLine', () => {
    const values = ['КП1, старт', 'say "hi"', 'x', ''];
    expect(splitCsvLine(values.map(csvField).join(','))).toEqual(values);
  });
});

describe('parsePositiveNumber', () => {
  it.each([
    ['12', 12],
    [' 12.5 ', 12.5],
    ['12,5', 12.5],
    [7, 7],
    ['0', 0],
    ['-3', 0],
    ['abc', 0],
    ['', 0],
    [null, 0],
    ['Infinity', 0],
    ['1,2,3', 0],
    ['0x10', 0],
    ['12abc', 0],
  ])('%j → %d', (value, expected) => {
    expect(parsePositiveNumber(value)).toBe(expected);
  });

  it('uses the given fallback', () => {
    expect(parsePositiveNumber('-1', 30)).toBe(30);
    expect(parsePositiveNumber('x', null)).toBeNull();
  });
});

describe('cutWaypointName', () => {
  it.each([
    ['abcdefghijklmnopqrst', 'old', 'abcdefghijklmnop'],
    ['  Брод через реку Ока у моста  ', 'old', 'Брод через реку '],
    ['   ', 'old', 'old'],
    ['', 'old', 'old'],
    [null, 'old', 'old'],
    ['<img src=x onerror=alert(1)>', 'old', '<img src=x onerr'],
  ])('%j → %j', (typed, previous, expected) => {
    expect(cutWaypointName(typed, previous)).toBe(expected);
  });

  it('does not leave half of a surrogate pair at the cut', () => {
    const name = 'abcdefghijklmno🚩x';
    const cut = cutWaypointName(name, 'old');
    expect(cut).toBe('abcdefghijklmno');
    expect(cutWaypointName('abcdefghijklmn🚩x', 'old')).toBe('abcdefghijklmn🚩');
  });
});
