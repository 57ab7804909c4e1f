import { describe, expect, it } from 'vitest';
import { buildOsrmRouteName, formatAverageSpeed, formatOsrmDuration, geocodedText, positionText, routeFiguresLine, shortRouteLabel } from './text';

describe('road route texts', () => {
  it.each([
    [5400, '1 ч 30 мин'],
    [59, '1 мин'],
    [29, '0 мин'],
    [30, '1 мин'],
    [0, '0 мин'],
    [3570, '1 ч 0 мин'],
    [3569, '59 мин'],
    [90061, '25 ч 1 мин'],
  ])('%i s is "%s"', (seconds, text) => {
    expect(formatOsrmDuration(seconds)).toBe(text);
  });

  it.each([
    [100000, 3600, '100 км/ч'],
    [12345, 1000, '44 км/ч'],
    [0, 0, '— км/ч'],
    [500, 0, '— км/ч'],
    [0, 60, '0 км/ч'],
  ])('%i m in %i s is "%s"', (metres, seconds, text) => {
    expect(formatAverageSpeed(metres, seconds)).toBe(text);
  });

  it('joins distance, time and speed for the list', () => {
    expect(routeFiguresLine(123456, 5400)).toBe('123.5 км · 1 ч 30 мин · 82 км/ч');
    expect(routeFiguresLine(0, 0)).toBe('0.0 км · 0 мин · — км/ч');
  });

  it('writes positions with 5 and geocoded places with 4 decimals', () => {
    expect(positionText({ lat: 55.755826, lng: -37.6 })).toBe('55.75583, -37.60000');
    expect(geocodedText('Тула', { lat: 54.19336, lng: 37.61774 })).toBe('Тула (54.1934, 37.6177)');
  });

  it.each([
    ['Тула (54.1934, 37.6177)', 'A', 'Тула'],
    ['Тверская улица, Москва (55.7641, 37.6058)', 'A', 'Тверская улица'],
    ['55.75000, 37.62000', 'B', '55.75000'],
    ['Парк (Южный) ', 'B', 'Парк'],
    ['(55.1, 37.2)', 'A', 'A'],
    ['  ', 'B', 'B'],
    ['a (b) (c)', 'A', 'a (b)'],
  ])('short label of %j is %j', (label, fallback, short) => {
    expect(shortRouteLabel(label, fallback as 'A' | 'B')).toBe(short);
  });

  it('names a single route and the variants of several', () => {
    expect(buildOsrmRouteName('Тула (54.1934, 37.6177)', 'Москва, Россия', 1, 1)).toBe('Тула → Москва');
    expect(buildOsrmRouteName('', '', 2, 3)).toBe('A → B · вариант 2');
  });
});
