// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { buildSyncPayload } from './payload';
import { normalizeSyncPullState } from './pull-state';
import { ALL_KINDS } from './merge';

const LOCAL = {
  version: 1,
  counters: { wpCounter: 5, trackIdCounter: 2, routeIdCounter: 1, waypointSetIdCounter: 2 },
  waypointSets: [{ id: 1, name: 'Основной' }],
  activeSetId: 1,
  settings: { theme: 'dark' },
  map: { center: { lat: 55, lng: 37 }, zoom: 10, layer: 'OpenStreetMap' },
  waypoints: [{ id: 'local-wp' }],
  tracks: [{ id: 1 }],
  routes: [{ id: 1 }],
  gpxFiles: [{ id: 'local-gpx' }],
};

const SERVER = {
  counters: { wpCounter: 40, trackIdCounter: 9, routeIdCounter: 1, waypointSetIdCounter: 3 },
  waypointSets: [{ id: 3, name: 'Сервер' }],
  activeSetId: 3,
  settings: { theme: 'light' },
  map: { center: { lat: 60, lng: 30 }, zoom: 7, layer: 'Bing' },
  waypoints: [{ id: 'srv-wp' }],
  tracks: [{ id: 7 }],
  routes: [{ id: 8 }],
  gpxFiles: [{ id: 'srv-gpx' }],
};

const ids = (state: Record<string, unknown>) => ['waypoints', 'tracks', 'routes', 'gpxFiles'].map((k) => (state[k] as { id: unknown }[]).map((i) => i.id));

describe('pull document shapes', () => {
  const pushForm = buildSyncPayload(SERVER, ALL_KINDS, '2024-05-01T00:00:00.000Z');

  it.each([
    ['the push form', pushForm],
    ['the push form wrapped in data', { data: pushForm, _source: 'android' }],
    ['a flat state with top-level arrays', SERVER],
    ['a flat state wrapped in data', { data: SERVER }],
  ])('reads %s', (_label, body) => {
    const state = normalizeSyncPullState(body, LOCAL);
    expect(ids(state)).toEqual([['srv-wp'], [7], [8], ['srv-gpx']]);
    expect(state).toMatchObject({ version: 1, counters: SERVER.counters, waypointSets: SERVER.waypointSets, activeSetId: 3, settings: SERVER.settings, map: SERVER.map });
  });

  it('takes the source tag from the response, else the wrapped document, else "sync"', () => {
    expect(normalizeSyncPullState({ _source: 'a', data: { _source: 'b' } }, LOCAL)._source).toBe('a');
    expect(normalizeSyncPullState({ data: { _source: 'b' } }, LOCAL)._source).toBe('b');
    expect(normalizeSyncPullState({}, LOCAL)._source).toBe('sync');
  });

  it('gives back the local list of a kind the server does not hold', () => {
    const state = normalizeSyncPullState({ tracks: { items: [{ id: 7 }] } }, LOCAL);
    expect(ids(state)).toEqual([['local-wp'], [7], [1], ['local-gpx']]);
    expect(state.settings).toEqual(LOCAL.settings);
  });

  it('reads the stored documents from gpx before gpxFiles, and overlays counters in order', () => {
    const state = normalizeSyncPullState(
      { counters: { wpCounter: 1, routeIdCounter: 4 }, data: { gpx: { items: [{ id: 'g1' }] }, gpxFiles: [{ id: 'g2' }], counters: { wpCounter: 2 }, settings: { counters: { wpCounter: 3, trackIdCounter: 8 } } } },
      LOCAL,
    );
    expect(state.gpxFiles).toEqual([{ id: 'g1' }]);
    expect(state.counters).toEqual({ wpCounter: 2, trackIdCounter: 8, routeIdCounter: 4, waypointSetIdCounter: 2 });
  });

  it.each([null, 'text', 42, true, [SERVER]])('reads a response that is not an object (%j) as holding nothing', (body) => {
    const state = normalizeSyncPullState(body, LOCAL);
    expect(ids(state)).toEqual(ids(LOCAL));
    expect(normalizeSyncPullState(body, null)).toMatchObject({ waypoints: [], tracks: [], routes: [], gpxFiles: [], waypointSets: [], activeSetId: null });
  });

  it('ignores kind documents of the wrong type', () => {
    const state = normalizeSyncPullState({ waypoints: 'x', tracks: { items: 'no' }, routes: 5 }, LOCAL);
    expect(ids(state)).toEqual(ids(LOCAL));
  });
});

describe('push payload', () => {
  it('sends settings always and only the chosen kinds, gpx twice', () => {
    const p = buildSyncPayload(LOCAL, { waypoints: true, tracks: false, routes: false, gpx: true }, 'T');
    expect(Object.keys(p).sort()).toEqual(['gpx', 'gpxFiles', 'settings', 'version', 'waypoints']);
    expect(p.settings).toEqual({ settings: LOCAL.settings, map: LOCAL.map, counters: LOCAL.counters, updatedAt: 'T' });
    expect(p.waypoints).toEqual({ items: LOCAL.waypoints, waypointSets: LOCAL.waypointSets, activeSetId: 1, counters: { wpCounter: 5, waypointSetIdCounter: 2 }, replace: true, updatedAt: 'T' });
    expect(p.gpx).toEqual({ items: LOCAL.gpxFiles, replace: true, updatedAt: 'T' });
    expect(p.gpxFiles).toBe(LOCAL.gpxFiles);
  });
});
