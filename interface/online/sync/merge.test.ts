// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { ALL_KINDS, getSyncEntityKey, mergeSyncCounters, mergeSyncItems, mergeSyncState, toSyncTimestamp } from './merge';
import type { Loose } from './loose';

/** Small deterministic generator (mulberry32), so a failing case can be replayed. */
function rng(seed: number) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const pick = <T>(xs: readonly T[]): T => xs[Math.floor(next() * xs.length)];
  return { next, pick, int: (n: number) => Math.floor(next() * n) };
}

type Rng = ReturnType<typeof rng>;

const TIMES = ['2024-05-01T10:00:00.000Z', '2024-05-01T10:00:00.000Z', '2024-05-02T08:30:00.000Z', '2025-01-01T00:00:00.000Z', null, '', 'не дата', '2024-13-45'];

/** Every copy carries all four time fields, as a snapshot writes them. */
function meta(r: Rng): Loose {
  return { createdAt: r.pick(TIMES), updatedAt: r.pick(TIMES), syncedAt: r.pick(TIMES), source: r.pick(['desktop', 'android', 'sync']) };
}

function waypoint(r: Rng): unknown {
  const roll = r.next();
  if (roll < 0.05) return r.pick([null, 7, 'wp', [1]]);
  const base = { lat: r.pick([55.1, 55.1000001, 56]), lng: r.pick([37.2, 38]), name: r.pick(['A', ' A ', 'Б', '']), desc: r.pick(['', 'x', 'y']), ...meta(r) };
  if (roll < 0.2) return base; // no id: keyed by name and position
  return { id: r.pick(['wp-a', 'wp-b', 'wp-c', 'wp-d']), ...base, radius: r.int(3) * 10 };
}

function track(r: Rng): unknown {
  const roll = r.next();
  if (roll < 0.05) return r.pick([null, 'trk']);
  if (roll < 0.12) return { color: r.pick(['#111111', '#222222']), createdAt: null, updatedAt: null, syncedAt: null, source: 'sync' }; // no key at all
  return { id: r.pick([1, 2, 3, '3']), name: r.pick(['T1', 'T2']), color: r.pick(['#111111', '#222222']), width: r.int(5), ...meta(r) };
}

function list<T>(r: Rng, make: (r: Rng) => T): T[] {
  return Array.from({ length: r.int(7) }, () => make(r));
}

function counters(r: Rng): Loose {
  const out: Loose = {};
  for (const name of ['wpCounter', 'trackIdCounter', 'routeIdCounter', 'waypointSetIdCounter']) if (r.next() < 0.8) out[name] = r.int(100);
  return out;
}

function state(r: Rng): Loose {
  return {
    version: 1,
    counters: counters(r),
    waypointSets: [{ id: 1, name: 'Основной', visible: true }, ...(r.next() < 0.5 ? [{ id: r.pick([2, 3]), name: r.pick(['S2', 'S3']), visible: r.next() < 0.5 }] : [])],
    activeSetId: r.pick([1, 2, null]),
    settings: { theme: r.pick(['dark', 'light']), ...(r.next() < 0.5 ? { iconSize: r.int(30) } : {}) },
    map: { center: { lat: r.pick([55, 56]), lng: 37 }, zoom: r.int(18), layer: r.pick(['OpenStreetMap', 'Bing']) },
    waypoints: list(r, waypoint),
    tracks: list(r, track),
    routes: list(r, track),
    gpxFiles: list(r, (g) => ({ id: g.pick(['gpx-1', 'gpx-2']), name: 'f.gpx', content: g.pick(['<a/>', '<b/>']), importedAt: g.pick(TIMES), ...meta(g) })),
    loadedSourceFiles: [],
  };
}

const KINDS = [
  ['waypoints', 'waypoints'],
  ['tracks', 'tracks'],
  ['routes', 'routes'],
  ['gpxFiles', 'gpx'],
] as const;

const CASES = 400;

describe('merge over generated states', () => {
  const r = rng(20261221);
  const pairs = Array.from({ length: CASES }, () => [state(r), state(r)] as const);

  it('is idempotent: merging the same remote again changes nothing', () => {
    for (const [L, R] of pairs) {
      const once = mergeSyncState(L, R, ALL_KINDS);
      expect(mergeSyncState(once, R, ALL_KINDS)).toEqual(once);
    }
  });

  it('loses no keyed item of either side', () => {
    for (const [L, R] of pairs) {
      const merged = mergeSyncState(L, R, ALL_KINDS);
      for (const [name, type] of KINDS) {
        const keys = new Set((merged[name] as unknown[]).map((i) => getSyncEntityKey(i, type)));
        for (const item of [...(L[name] as unknown[]), ...(R[name] as unknown[])]) {
          const key = getSyncEntityKey(item, type);
          if (key !== null) expect(keys.has(key)).toBe(true);
        }
        expect(new Set((merged[name] as unknown[]).map((i) => getSyncEntityKey(i, type)).filter((k) => k !== null)).size).toBe(
          (merged[name] as unknown[]).filter((i) => getSyncEntityKey(i, type) !== null).length,
        );
      }
    }
  });

  it('gives every key the fields of its newest copy (the later one on a tie)', () => {
    for (const [L, R] of pairs) {
      const merged = mergeSyncState(L, R, ALL_KINDS);
      for (const [name, type] of KINDS) {
        const copies = new Map<string, Loose[]>();
        for (const item of [...(L[name] as unknown[]), ...(R[name] as unknown[])]) {
          const key = getSyncEntityKey(item, type);
          if (key !== null) copies.set(key, [...(copies.get(key) ?? []), item as Loose]);
        }
        for (const item of merged[name] as Loose[]) {
          const key = getSyncEntityKey(item, type);
          if (key === null) continue;
          const all = copies.get(key)!;
          const newest = Math.max(...all.map(toSyncTimestamp));
          const winner = all.filter((c) => toSyncTimestamp(c) === newest).at(-1)!;
          for (const [field, value] of Object.entries(winner)) expect(item[field]).toEqual(value);
          for (const field of Object.keys(item)) expect(all.some((c) => field in c)).toBe(true);
        }
      }
    }
  });

  it('takes the larger of two numeric counters', () => {
    for (const [L, R] of pairs) {
      const merged = mergeSyncState(L, R, ALL_KINDS).counters as Loose;
      const l = L.counters as Loose;
      const rc = R.counters as Loose;
      for (const name of new Set([...Object.keys(l), ...Object.keys(rc)])) {
        const values = [l[name], rc[name]].filter((v): v is number => typeof v === 'number');
        expect(merged[name]).toBe(Math.max(...values));
      }
    }
  });
});

const OLD = '2024-05-01T10:00:00.000Z';
const NEW = '2024-05-03T10:00:00.000Z';

describe('merge rules', () => {
  it.each([
    ['a local edit newer than the server copy stays', { id: 'w', name: 'local', updatedAt: NEW, syncedAt: null }, { id: 'w', name: 'server', updatedAt: OLD, syncedAt: OLD }, { name: 'local', syncedAt: null }],
    ['a newer server copy wins', { id: 'w', name: 'local', updatedAt: OLD }, { id: 'w', name: 'server', updatedAt: NEW }, { name: 'server', updatedAt: NEW }],
    ['on a tie the server fields overlay the local ones, fields only local has survive', { id: 'w', name: 'local', desc: 'only here', updatedAt: OLD, syncedAt: null }, { id: 'w', name: 'server', updatedAt: OLD, syncedAt: NEW }, { name: 'server', desc: 'only here', syncedAt: NEW }],
    ['a timestamp that does not parse counts as 0, so any dated copy wins', { id: 'w', name: 'local', updatedAt: NEW }, { id: 'w', name: 'server', updatedAt: 'вчера' }, { name: 'local' }],
    ['the first non-empty time decides: updatedAt before syncedAt', { id: 'w', name: 'local', updatedAt: NEW, syncedAt: OLD }, { id: 'w', name: 'server', updatedAt: '', syncedAt: '2024-05-02T00:00:00Z' }, { name: 'local' }],
  ])('%s', (_label, local, remote, expected) => {
    const [merged] = mergeSyncItems([local], [remote], 'waypoints');
    expect(merged).toMatchObject(expected);
  });

  it('keys items by id, else a waypoint by name and position to 6 decimals, else by time and name', () => {
    expect(getSyncEntityKey({ id: 5 }, 'tracks')).toBe('tracks:id:5');
    expect(getSyncEntityKey({ id: '', name: ' A ', lat: 55.1234564, lng: 37 }, 'waypoints')).toBe('waypoints:geo:A:55.123456:37.000000');
    expect(getSyncEntityKey({ name: 'T', createdAt: ' 2024 ' }, 'tracks')).toBe('tracks:meta:2024:T');
    expect(getSyncEntityKey({ name: '', importedAt: 'x' }, 'gpx')).toBe('gpx:meta:x:');
    expect(getSyncEntityKey({ color: 'red' }, 'tracks')).toBeNull();
    expect(getSyncEntityKey('wp', 'waypoints')).toBeNull();
  });

  it('merges two server waypoints without id at the same name and position into one', () => {
    const merged = mergeSyncItems([], [{ name: 'Брод', lat: 55.1234561, lng: 37.5, desc: 'a' }, { name: 'Брод ', lat: 55.1234564, lng: 37.5, desc: 'b' }], 'waypoints');
    expect(merged).toEqual([{ name: 'Брод ', lat: 55.1234564, lng: 37.5, desc: 'b' }]);
  });

  it('drops items that are not objects, keeps repeated ids once and keyless items after the keyed ones', () => {
    const merged = mergeSyncItems([null, { id: 1, n: 'l' }, { color: 'x' }], [5, 'str', [1], { id: 1, n: 'r1' }, { id: 1, n: 'r2' }, { color: 'x' }, { id: 2 }], 'tracks');
    expect(merged).toEqual([{ id: 1, n: 'r2' }, { id: 2 }, { color: 'x' }]);
  });

  it('takes the larger counter when both are numbers, else the server value', () => {
    expect(mergeSyncCounters({ wpCounter: 55, trackIdCounter: 3, routeIdCounter: 9 }, { wpCounter: 40, trackIdCounter: 7, routeIdCounter: 'x' })).toEqual({
      wpCounter: 55,
      trackIdCounter: 7,
      routeIdCounter: 'x',
    });
  });

  it('with only tracks chosen leaves the other kinds as they are but still merges settings, map and counters', () => {
    const local = { waypoints: [{ id: 'w', name: 'L', updatedAt: OLD }], routes: [{ id: 1, name: 'L' }], gpxFiles: [], tracks: [{ id: 1, name: 'L', updatedAt: OLD }], waypointSets: [{ id: 1 }], activeSetId: 1, settings: { theme: 'dark', iconSize: 16 }, map: { zoom: 5, layer: 'OpenStreetMap' }, counters: { wpCounter: 2 }, loadedSourceFiles: [{ id: 'src' }] };
    const remote = { waypoints: [{ id: 'w', name: 'R', updatedAt: NEW }], routes: [{ id: 1, name: 'R', updatedAt: NEW }], gpxFiles: [{ id: 'g' }], tracks: [{ id: 1, name: 'R', updatedAt: NEW }], waypointSets: [{ id: 2 }], activeSetId: 2, settings: { theme: 'light' }, map: { zoom: 12, center: { lat: 60, lng: 30 } }, counters: { wpCounter: 9 }, _source: 'android' };
    const merged = mergeSyncState(local, remote, { waypoints: false, tracks: true, routes: false, gpx: false });
    expect(merged).toEqual({
      ...local,
      version: 1,
      _source: 'android',
      tracks: [{ id: 1, name: 'R', updatedAt: NEW }],
      settings: { theme: 'light', iconSize: 16 },
      map: { zoom: 12, layer: 'OpenStreetMap', center: { lat: 60, lng: 30 } },
      counters: { wpCounter: 9 },
    });
  });

  it('merges sets by id with the server fields winning, and drops sets without id', () => {
    const merged = mergeSyncState({ waypointSets: [{ id: 1, name: 'A', visible: false }, { name: 'no id' }], activeSetId: 1 }, { waypointSets: [{ id: 1, name: 'A2' }, { id: 4, name: 'N' }], activeSetId: null }, ALL_KINDS);
    expect(merged.waypointSets).toEqual([{ id: 1, name: 'A2', visible: false }, { id: 4, name: 'N' }]);
    expect(merged.activeSetId).toBe(1);
  });
});

describe('local deletions', () => {
  const at = Date.parse('2024-05-02T00:00:00Z');
  const deleted = [{ key: 'waypoints:id:w1', at }];

  it('keep an older server copy from coming back, but not a newer one or another entity', () => {
    const remote = [
      { id: 'w1', name: 'old', updatedAt: OLD },
      { id: 'w2', name: 'other', updatedAt: OLD },
    ];
    expect(mergeSyncItems([], remote, 'waypoints', deleted).map((w) => w.id)).toEqual(['w2']);
    expect(mergeSyncItems([], [{ id: 'w1', updatedAt: NEW }], 'waypoints', deleted)).toEqual([{ id: 'w1', updatedAt: NEW }]);
    expect(mergeSyncItems([], [{ id: 'w1', updatedAt: OLD }], 'tracks', deleted)).toHaveLength(1);
  });
});
