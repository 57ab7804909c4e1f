// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Route } from './types';

type Model = typeof import('./index');
let m: Model;

beforeEach(async () => {
  vi.resetModules();
  m = await import('./index');
  m.installModelUndoHandlers();
});

const METRE_LAT = 180 / (Math.PI * 6_371_000); // degrees of latitude per metre
const CP = { lat: 55.75, lng: 37.6 };
const north = (metres: number) => ({ lat: CP.lat + metres * METRE_LAT, lng: CP.lng });

function route(labels: string[] = ['КП1', 'КП2'], extra: Partial<Route> = {}): Route {
  const r = m.makeRouteRecord([{ lat: 50, lng: 30 }, CP], 'R', labels);
  Object.assign(r, extra);
  return r;
}

function waypoint(pos: { lat: number; lng: number }, name: string, radius = 0, id?: string) {
  return m.addWaypointRecord(pos, name, { radius, id })!;
}

describe('list normalisation', () => {
  it.each([
    [[50, 0, -3, NaN, '25', 'x', null, Infinity], 8, [50, 0, 0, 0, 25, 0, 0, 0]],
    [['0x19', '25 m', ' 25 '], 3, [0, 0, 25]],
    [[10], 3, [10, 0, 0]],
    [[10, 20, 30], 2, [10, 20]],
    [undefined, 2, [0, 0]],
  ])('radii %j to %d entries → %j', (given, count, expected) => {
    const r = route();
    (r as { pointRadii: unknown }).pointRadii = given;
    expect(m.normalizeRoutePointRadii(r, count)).toEqual(expected);
    expect(r.pointRadii).toEqual(expected);
  });

  it.each([
    [[' wp-1 ', '', '  ', null, undefined, 7], 6, ['wp-1', null, null, null, null, '7']],
    [['wp-1'], 3, ['wp-1', null, null]],
    ['not a list', 1, [null]],
  ])('waypoint ids %j to %d entries → %j', (given, count, expected) => {
    const r = route();
    (r as { pointWaypointIds: unknown }).pointWaypointIds = given;
    expect(m.normalizeRoutePointWaypointIds(r, count)).toEqual(expected);
  });

  it('defaults to the point count', () => {
    const r = route();
    r.points.push({ lat: 1, lng: 1 });
    expect(m.normalizeRoutePointRadii(r)).toHaveLength(3);
    expect(m.normalizeRoutePointWaypointIds(r)).toHaveLength(3);
  });
});

describe('findWaypointForRoutePoint', () => {
  it('a name match within 2 m wins over a nearer waypoint (1 m / 1.5 m)', () => {
    waypoint(north(1), 'другая');
    const far = waypoint(north(1.5), ' кп2 ');
    expect(m.findWaypointForRoutePoint(route(), 1)).toBe(far);
  });

  it('without a name match the nearest within 2 m is taken, the first on equal distance', () => {
    const a = waypoint(north(1.5), 'a');
    waypoint(north(1.5), 'b');
    expect(m.findWaypointForRoutePoint(route(['КП1', 'other']), 1)).toBe(a);
    const nearer = waypoint(north(0.5), 'c');
    expect(m.findWaypointForRoutePoint(route(['КП1', 'other']), 1)).toBe(nearer);
  });

  it('ignores everything farther than 2 m, even a matching name', () => {
    waypoint(north(2.5), 'КП2');
    expect(m.findWaypointForRoutePoint(route(), 1)).toBeNull();
  });

  it('a stored id finds its waypoint anywhere; a dangling id falls back to the position', () => {
    const linked = waypoint({ lat: 10, lng: 10 }, 'far away', 0, 'wp-linked');
    const near = waypoint(north(0.1), 'near');
    const r = route();
    r.pointWaypointIds = [null, ' wp-linked '];
    expect(m.findWaypointForRoutePoint(r, 1)).toBe(linked);
    r.pointWaypointIds = [null, 'wp-gone'];
    expect(m.findWaypointForRoutePoint(r, 1)).toBe(near);
  });

  it.each([[-1], [2], [1.5]])('index %d has no waypoint', (index) => {
    waypoint(CP, 'КП2');
    expect(m.findWaypointForRoutePoint(route(), index)).toBeNull();
  });
});

describe('getRoutePointRadius', () => {
  it('a stored radius is the answer', () => {
    waypoint(CP, 'КП2', 50);
    expect(m.getRoutePointRadius(route(['КП1', 'КП2'], { pointRadii: [0, 80] }), 1, 40)).toBe(80);
  });

  it('radius 0 linked by id to a waypoint of radius 50 gives 50', () => {
    waypoint({ lat: 1, lng: 1 }, 'x', 50, 'wp-50');
    const r = route(['КП1', 'КП2'], { pointRadii: [0, 0], pointWaypointIds: [null, 'wp-50'] });
    expect(m.getRoutePointRadius(r, 1, 40)).toBe(50);
  });

  it.each([
    [40, 40],
    [undefined, 30],
    [0, 30],
    [-10, 30],
    [NaN, 30],
  ])('no link and nothing within 2 m gives the fallback %j → %d', (fallback, expected) => {
    waypoint(north(5), 'КП2', 50);
    expect(m.getRoutePointRadius(route(), 1, fallback)).toBe(expected);
  });

  it('a linked waypoint without a radius gives the fallback', () => {
    waypoint(CP, 'КП2', 0);
    expect(m.getRoutePointRadius(route(), 1, 45)).toBe(45);
  });

  it('normalises the stored radius list on the way', () => {
    const r = route(['КП1', 'КП2'], { pointRadii: [-5] as number[] });
    m.getRoutePointRadius(r, 0, 10);
    expect(r.pointRadii).toEqual([0, 0]);
  });
});

describe('route and track records', () => {
  it('a route takes palette colour, width 3, dash "8 4" and КП labels by default', () => {
    const r = m.makeRouteRecord([{ lat: 1, lng: 1 }, { lat: 2, lng: 2 }, { lat: 3, lng: 3 }], '', ['Старт', '']);
    expect(r).toMatchObject({
      id: 1,
      name: 'Маршрут 1',
      color: '#df4a4a',
      width: 3,
      dashArray: '8 4',
      labels: ['Старт', 'КП2', 'КП3'],
      pointRadii: [0, 0, 0],
      pointWaypointIds: [null, null, null],
      visible: true,
      source: 'desktop',
      syncedAt: null,
    });
    expect(m.routes).toHaveLength(0);
  });

  it('a given dash pattern is kept even when empty or missing inside the options', () => {
    expect(m.makeRouteRecord([], 'a', null, { dashArray: '' }).dashArray).toBe('');
    expect(m.makeRouteRecord([], 'b', null, { dashArray: undefined }).dashArray).toBe('');
    expect(m.makeRouteRecord([], 'c', null, { dashArray: '3 6', width: 0, visible: false })).toMatchObject({
      dashArray: '3 6',
      width: 3,
      visible: false,
    });
  });

  it.each([
    [1, '#df4a4a', '#df4a4a'],
    [2, '#4a8adf', '#4adf7a'],
    [7, '#df4a4a', '#4adfe0'],
    [9, '#dfdf4a', '#df4a4a'],
  ])('id %d: route colour %s, track colour %s', (id, routeColour, trackColour) => {
    expect(m.routePaletteColor(id)).toBe(routeColour);
    expect(m.trackPaletteColor(id)).toBe(trackColour);
  });

  it('a track defaults to width 3 and point size 3, keeps point size 0', () => {
    expect(m.makeTrackRecord([], undefined)).toMatchObject({ id: 1, name: 'Трек 1', width: 3, pointSize: 3, visible: true, pointsData: [] });
    expect(m.makeTrackRecord([], 'x', { pointSize: 0, width: 5, color: '#000000' })).toMatchObject({ pointSize: 0, width: 5, color: '#000000' });
  });

  it('filters stored track points and keeps their data aligned', () => {
    const { points, pointsData } = m.filterTrackPoints(
      [{ lat: 1, lng: 1 }, { lat: 0, lng: 0 }, { lat: 95, lng: 0 }, null, { lat: '2', lng: 2 }, { lat: 3, lng: 3 }],
      [{ ele: 1 }, { ele: 0 }, { ele: 95 }, { ele: -1 }, { ele: 2 }],
    );
    expect(points).toEqual([{ lat: 1, lng: 1 }, { lat: 3, lng: 3 }]);
    expect(pointsData).toEqual([{ ele: 1 }, {}]);
  });
});

describe('files and registry records', () => {
  it('normalises registry entries and keeps keys unique', () => {
    const e = m.makeLoadedSourceRecord({
      name: 'a.plt',
      path: '/home/u/a.plt',
      format: 'PLT',
      updatedAt: '2024-01-01',
      entityCounts: { waypoints: '2', tracks: -1, routes: '0x3' },
      entityIds: { waypoints: [' wp-1 ', '', 'wp-1', 'wp-2'], tracks: [3, '3', 4] },
    });
    expect(e).toMatchObject({
      key: 'plt::/home/u/a.plt',
      format: 'plt',
      importedAt: '2024-01-01T00:00:00.000Z',
      updatedAt: '2024-01-01T00:00:00.000Z',
      source: 'desktop',
      entityCounts: { waypoints: 2, tracks: 0, routes: 0 },
      entityIds: { waypoints: ['wp-1', 'wp-2'], tracks: ['3', '4'], routes: [], gpxFiles: [] },
    });
    expect(e.id).toMatch(/^src-/);
    m.putLoadedSourceFile(e);
    m.putLoadedSourceFile({ ...e, name: 'again' });
    expect(m.loadedSourceFiles.map((s) => s.name)).toEqual(['again']);
    expect(m.makeSourceKey('gpx', null, 'b.gpx')).toBe('gpx::b.gpx');
  });
});
