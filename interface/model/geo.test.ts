// @vitest-environment node
// Node environment on purpose: the model must work without a DOM.
import { describe, expect, it } from 'vitest';
import {
  calcBearing,
  distanceMeters,
  fitToLatLngs,
  formatDm,
  formatMapCoord,
  parseCoordinateInput,
  parseLatLngFields,
  pathLengthMeters,
} from './geo';

describe('parseCoordinateInput', () => {
  const lat = (t: unknown) => parseCoordinateInput(t, 'N', 'S');
  const lng = (t: unknown) => parseCoordinateInput(t, 'E', 'W');

  it.each([
    // degrees and decimal minutes
    ["55°45.123'", 55 + 45.123 / 60],
    ['55 ° 45', 55.75],
    ["55º45.5'", 55 + 45.5 / 60],
    ["55°30'N", 55.5],
    ["55°30'S", -55.5],
    ["55°30' s", -55.5],
    ["55°45,5'", 55 + 45.5 / 60],
    ["0°30.000'S", -0.5],
    ["95°00'N", 95],
    // minutes are not range-checked
    ["10°75'", 11.25],
    // decimal degrees
    ['55.75N', 55.75],
    ['-55.75', -55.75],
    ['55,5', 55.5],
    ['55.5S', -55.5],
    ['  55.5 s ', -55.5],
    ['+12', 12],
    ['.5', 0.5],
    ['5.5e1', 55],
    ['-55.75S', -55.75],
    [55.25, 55.25],
  ])('latitude %j → %d', (text, expected) => {
    expect(lat(text)).toBeCloseTo(expected, 12);
  });

  it.each([
    ['37.5W', -37.5],
    ['37.6E', 37.6],
    ["37°30.000'W", -37.5],
    ['37,6 e', 37.6],
  ])('longitude %j → %d', (text, expected) => {
    expect(lng(text)).toBeCloseTo(expected, 12);
  });

  it.each([
    ['12abc'],
    [''],
    ['   '],
    ['N'],
    ['55°'],
    ["55°30''"],
    ['55°30\'x'],
    ['-55°30\''],
    ['55.5.5'],
    ['1,5,5'],
    ['0x10'],
    ['Infinity'],
    ['1e400'],
    ['55.5W'], // the other axis' letter
    [null],
    [undefined],
    [{}],
  ])('refuses %j', (text) => {
    expect(lat(text)).toBeNaN();
  });

  it('reads back everything formatDm writes', () => {
    for (const v of [0, 55.75, -37.5, 89.999999, -179.123456, 0.0001]) {
      const back = lat(formatDm(v, 'N', 'S'));
      expect(Math.abs(back - v)).toBeLessThan(0.0005 / 60 + 1e-12);
    }
  });
});

describe('parseLatLngFields', () => {
  it.each([
    ['55.75N', '37.6E', { lat: 55.75, lng: 37.6 }],
    ["55°30'N", "37°30'W", { lat: 55.5, lng: -37.5 }],
    ['90', '-180', { lat: 90, lng: -180 }],
    ["95°00'N", '37.6E', null],
    ['55.75', '180.0001', null],
    ['', '37.6', null],
    ['55.75', '', null],
    ['12abc', '37.6', null],
  ])('%j, %j → %j', (a, b, expected) => {
    expect(parseLatLngFields(a, b)).toEqual(expected);
  });
});

describe('formatDm', () => {
  it.each([
    [55.75, 'N', 'S', "55°45.000'N"],
    [-37.5, 'E', 'W', "37°30.000'W"],
    [0, 'N', 'S', "0°0.000'N"],
    [-0, 'N', 'S', "0°0.000'N"],
    [-0.5, 'N', 'S', "0°30.000'S"],
    [55 + 45.123 / 60, 'N', 'S', "55°45.123'N"],
    [-90, 'N', 'S', "90°0.000'S"],
    // rounding that reaches a full minute carries into the degrees
    [55.9999999, 'N', 'S', "56°0.000'N"],
    [-179.99999999, 'E', 'W', "180°0.000'W"],
  ])('%d → %s', (v, pos, neg, expected) => {
    expect(formatDm(v, pos, neg)).toBe(expected);
  });

  it('gives empty text for a non-number instead of garbage', () => {
    expect(formatDm(NaN, 'N', 'S')).toBe('');
    expect(formatDm(Infinity, 'N', 'S')).toBe('');
  });
});

describe('geodesy', () => {
  it('measures one degree of latitude on the 6,371 km sphere', () => {
    expect(distanceMeters({ lat: 0, lng: 0 }, { lat: 1, lng: 0 })).toBeCloseTo((6_371_000 * Math.PI) / 180, 6);
    expect(distanceMeters({ lat: 55, lng: 37 }, { lat: 55, lng: 37 })).toBe(0);
  });

  it('sums path segments', () => {
    const pts = [
      { lat: 0, lng: 0 },
      { lat: 1, lng: 0 },
      { lat: 2, lng: 0 },
    ];
    expect(pathLengthMeters(pts)).toBeCloseTo(2 * distanceMeters(pts[0], pts[1]), 6);
    expect(pathLengthMeters(pts.slice(0, 1))).toBe(0);
  });

  it.each([
    [0, 0, 1, 0, 0],
    [0, 0, 0, 1, 90],
    [0, 0, -1, 0, 180],
    [0, 0, 0, -1, 270],
    [55, 37, 55, 37, 0],
  ])('bearing %d,%d → %d,%d is %d°', (a, b, c, d, expected) => {
    expect(calcBearing(a, b, c, d)).toBeCloseTo(expected, 9);
  });

  it('keeps bearings in [0, 360)', () => {
    for (let i = 0; i < 200; i++) {
      const b = calcBearing(55, 37, 55 + Math.sin(i) * 0.01, 37 + Math.cos(i * 1.3) * 1e-9);
      expect(b).toBeGreaterThanOrEqual(0);
      expect(b).toBeLessThan(360);
    }
    // initial bearing from Moscow towards St Petersburg is north-westish
    const b = calcBearing(55.7558, 37.6173, 59.9343, 30.3351);
    expect(b).toBeGreaterThan(300);
    expect(b).toBeLessThan(330);
  });

  it('formats map coordinates with 7 decimals', () => {
    expect(formatMapCoord(55.75)).toBe('55.7500000');
    expect(formatMapCoord(-37.123456789)).toBe('-37.1234568');
  });
});

describe('fitToLatLngs', () => {
  it('computes bounds with 30 px padding and skips unusable points', () => {
    expect(
      fitToLatLngs([
        { lat: 55, lng: 37 },
        { lat: NaN, lng: 0 },
        null,
        { lat: 56, lng: 36 },
        { lat: 95, lng: 0 },
      ]),
    ).toEqual({
      bounds: [
        [55, 36],
        [56, 37],
      ],
      padding: [30, 30],
    });
  });

  it('does nothing for an empty or unusable list', () => {
    expect(fitToLatLngs([])).toBeNull();
    expect(fitToLatLngs(null)).toBeNull();
    expect(fitToLatLngs([{ lat: NaN, lng: NaN }])).toBeNull();
  });
});
