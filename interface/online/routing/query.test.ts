import { describe, expect, it } from 'vitest';
import { buildRouteUrl, parseCoordinatePair, parseRouteAnswer, plainDecimal } from './query';

describe('road route request', () => {
  it('puts longitude first, at full precision, with the fixed keys', () => {
    const url = buildRouteUrl('http://osrm.test/osrm', { lat: 55.75582612345678, lng: 37.6173 }, { lat: -33.9, lng: 18.4241 });
    expect(url).toBe('http://osrm.test/osrm/route/v1/driving/37.6173,55.75582612345678;18.4241,-33.9?overview=full&geometries=geojson&alternatives=true');
  });

  it.each([
    [1e-7, '0.0000001'],
    [-2.5e-8, '-0.000000025'],
    [1.2345e-7, '0.00000012345'],
    [-0, '0'],
    [0, '0'],
    [180, '180'],
    [-179.99999999999997, '-179.99999999999997'],
  ])('writes %s without an exponent as %s', (value, text) => {
    expect(plainDecimal(value)).toBe(text);
    expect(Number(text)).toBe(value === 0 ? 0 : value);
  });
});

describe('road route answer', () => {
  const route = (coordinates: unknown, distance: unknown = 1234.5, duration: unknown = 600) => ({ geometry: { type: 'LineString', coordinates }, distance, duration });

  it('turns [lng, lat] into positions and keeps answer order', () => {
    const routes = parseRouteAnswer({
      code: 'Ok',
      routes: [route([[37.1, 55.1], [37.2, 55.2]]), route([[37.1, 55.1], [37.3, 55.0], [37.2, 55.2]], 2000, 900)],
    });
    expect(routes).toEqual([
      { coords: [{ lat: 55.1, lng: 37.1 }, { lat: 55.2, lng: 37.2 }], distance: 1234.5, duration: 600 },
      { coords: [{ lat: 55.1, lng: 37.1 }, { lat: 55.0, lng: 37.3 }, { lat: 55.2, lng: 37.2 }], distance: 2000, duration: 900 },
    ]);
  });

  it('keeps a route of 0 m', () => {
    expect(parseRouteAnswer({ code: 'Ok', routes: [route([[37, 55], [37, 55]], 0, 0)]})).toEqual([
      { coords: [{ lat: 55, lng: 37 }, { lat: 55, lng: 37 }], distance: 0, duration: 0 },
    ]);
  });

  it.each([
    ['NoRoute', { code: 'NoRoute', message: 'Impossible route between points', routes: [] }],
    ['another code with routes', { code: 'InvalidQuery', routes: [route([[1, 1], [2, 2]])] }],
    ['no routes', { code: 'Ok', routes: [] }],
    ['routes not a list', { code: 'Ok', routes: {} }],
    ['a single coordinate', { code: 'Ok', routes: [route([[37, 55]])] }],
    ['unusable coordinates', { code: 'Ok', routes: [route([['37', '55'], [null, 1], [200, 10]])] }],
    ['distance as text', { code: 'Ok', routes: [route([[1, 1], [2, 2]], '1000')] }],
    ['negative duration', { code: 'Ok', routes: [route([[1, 1], [2, 2]], 1000, -1)] }],
    ['no geometry', { code: 'Ok', routes: [{ distance: 1, duration: 1 }] }],
    ['not an object', 'Ok'],
  ])('%s gives no route', (_, answer) => {
    expect(parseRouteAnswer(answer)).toEqual([]);
  });
});

describe('coordinates typed into an endpoint field', () => {
  it.each([
    ['55.75, 37.62', { lat: 55.75, lng: 37.62 }],
    ['55.75,37.62', { lat: 55.75, lng: 37.62 }],
    ['  -33.9 ,   18.4241 ', { lat: -33.9, lng: 18.4241 }],
    ['55, 37', { lat: 55, lng: 37 }],
    ['-90, -180', { lat: -90, lng: -180 }],
    ['91, 37', 'out-of-range'],
    ['55, 180.5', 'out-of-range'],
    ['55.75 37.62', null],
    ['55,75, 37,62', null],
    ['+55, 37', null],
    ['.5, 37', null],
    ['55., 37', null],
    ['1e3, 5', null],
    ['Москва, Тверская', null],
    ['55.75, 37.62, 100', null],
    ['', null],
  ])('%j → %j', (text, expected) => {
    expect(parseCoordinatePair(text)).toEqual(expected);
  });
});
