// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { rrFmtDist, rrFmtSpeed, rrFmtTime } from './format';
import { rrLegChartSpeeds, rrLegPaceClasses } from './pace';

describe('figures', () => {
  it.each([
    [59.9, '0:59'],
    [3600, '1:00:00'],
    [3725, '1:02:05'],
    [65, '1:05'],
    [0, '0:00'],
    [3599.999, '59:59'],
    [90061, '25:01:01'],
    [-1, '—'],
    [Number.NaN, '—'],
    [Infinity, '—'],
    [null, '—'],
    [undefined, '—'],
  ])('rrFmtTime(%s) → %s', (seconds, text) => {
    expect(rrFmtTime(seconds)).toBe(text);
  });

  it.each([
    [10 / 3.6, '10.0'],
    [0, '0.0'],
    [13.88, '50.0'],
    [Number.NaN, '—'],
    [null, '—'],
  ])('rrFmtSpeed(%s) → %s', (mps, text) => {
    expect(rrFmtSpeed(mps)).toBe(text);
  });

  it.each([
    [1500, '1.50'],
    [0, '0.00'],
    [123456, '123.46'],
    [undefined, '—'],
    [Number.NaN, '—'],
  ])('rrFmtDist(%s) → %s', (metres, text) => {
    expect(rrFmtDist(metres)).toBe(text);
  });
});

describe('pace classes', () => {
  const legs = (...kmh: number[]) => kmh.map((v) => ({ avgSpeed: v / 3.6 }));

  it('legs of 10, 20 and 30 km/h (mean 20): slow, normal, fast in the table and in the chart', () => {
    expect(rrLegPaceClasses(legs(10, 20, 30))).toEqual(['slow', 'normal', 'fast']);
    expect(rrLegChartSpeeds(legs(10, 20, 30))).toEqual({ values: [10, 20, 30], classes: ['slow', 'normal', 'fast'] });
  });

  it.each([
    // just inside the 85 % / 115 % band around the mean stays normal
    [[17.1, 20, 22.9], ['normal', 'normal', 'normal']],
    [[0, 0], ['normal', 'normal']],
    [[], []],
  ])('%j km/h → %j', (kmh, classes) => {
    expect(rrLegPaceClasses(legs(...kmh))).toEqual(classes);
  });

  it('the chart classes its rounded values against their own mean', () => {
    const l = legs(10, 11.85, 20);
    expect(rrLegPaceClasses(l)).toEqual(['slow', 'slow', 'fast']);
    expect(rrLegChartSpeeds(l)).toEqual({ values: [10, 11.9, 20], classes: ['slow', 'normal', 'fast'] });
  });
});
