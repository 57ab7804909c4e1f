// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { parseStrictInteger, parseStrictNumber } from './numbers';

describe('parseStrictNumber', () => {
  it.each([
    ['55.7305', 55.7305],
    ['  -33.5\n', -33.5],
    ['+7', 7],
    ['.5', 0.5],
    ['5.', 5],
    ['1e-7', 1e-7],
    ['-0', -0],
    [12.5, 12.5],
  ])('reads %j as %s', (text, want) => {
    expect(parseStrictNumber(text)).toBe(want);
  });

  it.each(['55,7305', '55.7.3', '12abc', '0x1f', '0b11', '1_000', 'Infinity', 'NaN', '', '   ', '-', '.', 'e5', '1e', '١٢'])(
    'refuses %j',
    (text) => {
      expect(parseStrictNumber(text)).toBeNull();
    },
  );

  it.each([null, undefined, true, [], [55], {}, Number.NaN, Number.POSITIVE_INFINITY])('refuses the value %j', (value) => {
    expect(parseStrictNumber(value)).toBeNull();
  });

  it('reads a decimal comma only when asked, and only one separator', () => {
    expect(parseStrictNumber('55,7305', { decimalComma: true })).toBe(55.7305);
    expect(parseStrictNumber('55.7305', { decimalComma: true })).toBe(55.7305);
    expect(parseStrictNumber('1,5,3', { decimalComma: true })).toBeNull();
    expect(parseStrictNumber('1.5,3', { decimalComma: true })).toBeNull();
  });

  it('parseStrictInteger takes the whole part of a strict number', () => {
    expect([parseStrictInteger('2.9'), parseStrictInteger('-2.9'), parseStrictInteger('-0.2'), parseStrictInteger('3px')]).toEqual([2, -2, 0, null]);
  });
});
