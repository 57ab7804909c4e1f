// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { seededRandom } from './fuzz';
import { oziTextField, splitOziLine } from './ozi-text';

describe('splitting a line', () => {
  it.each([
    ['plain fields, trimmed', ' 1 , A ,55', ['1', 'A', '55']],
    ['the comma substitute inside a text', '1,Брод\u00d1 левый берег,55', ['1', 'Брод, левый берег', '55']],
    ['quotes inside a text stay (GPSBabel writes them as they are)', '1,Труба 5",55,37', ['1', 'Труба 5"', '55', '37']],
    ['a quote at the start of a text that does not close the field', '1,"q" x,55', ['1', '"q" x', '55']],
    ['a whole text in quotes, with nothing only quoting protects', '1,"Мост",55', ['1', '"Мост"', '55']],
    ['a quoted field of an older file of this program', '3,"A,B",55,"say ""hi"""', ['3', 'A,B', '55', 'say "hi"']],
    ['a quoted field before spaces and the next comma', '"a,b"  ,c', ['a,b', 'c']],
    ['a quote that never closes', '1,"A,B,55', ['1', '"A', 'B', '55']],
    ['no substitution inside quotes', '"Pe\u00d1a",1', ['Pe\u00d1a', '1']],
    ['an empty line', '', ['']],
  ])('%s', (_label, line, fields) => {
    expect(splitOziLine(line)).toEqual(fields);
  });
});

describe('writing a text field', () => {
  it.each([
    ['a comma becomes the substitute', 'A,B', 'A\u00d1B'],
    ['quotes are written as they stand', 'A & "B"', 'A & "B"'],
    ['line breaks become spaces', 'a\r\nb\nc', 'a b c'],
    ['a text in quotes stays as it is', '"Мост"', '"Мост"'],
    ['a text that would read as a quoted field is quoted', '"a""b"', '"""a""""b"""'],
    ['a real substitute character is protected by quotes', 'PE\u00d1A, 5', '"PE\u00d1A, 5"'],
    ['a lower-case ñ is only a letter', 'Peña,5', 'Peña\u00d15'],
  ])('%s', (_label, text, field) => {
    expect(oziTextField(text)).toBe(field);
  });

  it('every text reads back as it was written (trimmed, line breaks as spaces) and stays one field', () => {
    const rand = seededRandom(11);
    const alphabet = ['a', 'Я', ' ', ',', ',', '"', '""', '\u00d1', '\n', '1', '.'];
    for (let k = 0; k < 3000; k++) {
      const text = Array.from({ length: Math.floor(rand() * 12) }, () => alphabet[Math.floor(rand() * alphabet.length)]).join('');
      const back = splitOziLine(`1,${oziTextField(text)},55`);
      expect(back).toEqual(['1', text.replace(/\n/g, ' ').trim(), '55']);
    }
  });

  it('a text opening with a quote does not swallow the later text fields of its line', () => {
    const line = (a: string, b: string) => splitOziLine(`1,${oziTextField(a)},55,${oziTextField(b)},0`);
    expect(line('"Мост" у реки', 'Труба 5"')).toEqual(['1', '"Мост" у реки', '55', 'Труба 5"', '0']);
    expect(line('"', '"')).toEqual(['1', '"', '55', '"', '0']);
    const rand = seededRandom(12);
    const alphabet = ['a', ' ', ',', '"', '""', '\u00d1', '1'];
    const text = () => Array.from({ length: Math.floor(rand() * 8) }, () => alphabet[Math.floor(rand() * alphabet.length)]).join('');
    for (let k = 0; k < 3000; k++) {
      const [a, b] = [text(), text()];
      expect(line(a, b)).toEqual(['1', a.trim(), '55', b.trim(), '0']);
    }
  });
});
