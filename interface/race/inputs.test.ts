// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { rrReadRadius, rrReadStartMode, rrReadTimeField, rrRouteChoices, rrStepTimeField, rrTimeFieldText, rrTrackChoices } from './inputs';
import { drive, range, routeOf, trackOf } from './test-fixtures';

describe('dialog fields', () => {
  it.each([
    ['', 30],
    ['0', 30],
    ['abc', 30],
    ['-5', 30],
    [' 45 ', 45],
    ['45.7', 45],
    [null, 30],
  ])('radius %j → %d', (text, radius) => {
    expect(rrReadRadius(text)).toBe(radius);
  });

  it.each([
    ['', 0],
    ['x', 0],
    ['7', 7],
    ['09', 9],
  ])('time field %j → %d', (text, value) => {
    expect(rrReadTimeField(text)).toBe(value);
  });

  it.each([
    ['0', 59, '00'],
    ['7', 59, '07'],
    ['09', 23, '09'],
    [' 23 ', 23, '23'],
    ['75', 59, '59'],
    ['-3', 59, '00'],
    ['ab', 23, '00'],
    ['', 59, '00'],
  ])('time field %j (0…%d) shows %s', (text, max, shown) => {
    expect(rrTimeFieldText(text, max)).toBe(shown);
  });

  it.each([
    ['09', 1, 23, '10'],
    ['23', 1, 23, '23'],
    ['00', -1, 59, '00'],
    ['10', -1, 23, '09'],
    ['99', -1, 59, '58'],
    ['x', 1, 59, '01'],
  ])('arrow on %j by %d (0…%d) gives %s', (text, delta, max, shown) => {
    expect(rrStepTimeField(text, delta, max)).toBe(shown);
  });

  it.each([
    ['manual', 'manual'],
    ['track', 'track'],
    ['auto', 'auto'],
    [undefined, 'auto'],
    ['whatever', 'auto'],
  ])('start mode %j → %s', (value, mode) => {
    expect(rrReadStartMode(value)).toBe(mode);
  });
});

describe('dialog choices', () => {
  it('offers the tracks that have a readable time, with their length', () => {
    const timed = trackOf(drive(range(0, 1250, 50)), 'Этап 1');
    const untimed = trackOf(range(0, 100, 10).map((n) => ({ n })), 'Без времени');
    const garbage = trackOf(range(0, 100, 10).map((n) => ({ n, t: 'вчера' })), 'Мусор');
    const late = trackOf([{ n: 0 }, { n: 100, t: 5 }], 'Поздно');
    expect(rrTrackChoices([untimed, timed, garbage, late])).toEqual([
      { value: String(timed.id), text: 'Этап 1 (1.3 км)' },
      { value: String(late.id), text: 'Поздно (0.1 км)' },
    ]);
    expect(rrTrackChoices([untimed])).toEqual([{ value: '', text: 'Нет треков с таймштампами' }]);
  });

  it('offers every route with its checkpoint count', () => {
    const r = routeOf([0, 100, 200]);
    expect(rrRouteChoices([r])).toEqual([{ value: String(r.id), text: `${r.name} (3 КП)` }]);
    expect(rrRouteChoices([])).toEqual([{ value: '', text: 'Нет маршрутов' }]);
  });
});
