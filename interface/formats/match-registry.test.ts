// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest';

type Model = typeof import('../model');
type Formats = typeof import('./index');
let m: Model;
let f: Formats;

beforeEach(async () => {
  vi.resetModules();
  m = await import('../model');
  f = await import('./index');
});

/** Degrees of latitude for a distance north, on the 6,371 km sphere. */
const north = (metres: number) => metres / ((6_371_000 * Math.PI) / 180);
const BASE = { lat: 55, lng: 37 };

function waypointAt(metresNorth: number, name: string, radius = 30) {
  return m.addWaypointRecord({ lat: BASE.lat + north(metresNorth), lng: BASE.lng }, name, { radius })!;
}

describe('matching a checkpoint to a waypoint', () => {
  it('a checkpoint labelled КП1, 40 m from кп1 and 10 m from Лес, links to Лес', () => {
    waypointAt(40, 'кп1');
    const les = waypointAt(10, 'Лес');
    expect(f.findWaypointMatch(BASE, 'КП1')).toBe(les);
  });

  it.each([
    ['a same-named waypoint within 25 m wins over a nearer one', [[20, ' КП1 '], [5, 'other']], 'кп1', 0],
    ['a same-named waypoint between 25 m and 60 m only wins when nearest', [[40, 'кп1'], [50, 'other']], 'КП1', 0],
    ['nothing within 60 m', [[61, 'КП1']], 'КП1', null],
    ['no label: the nearest within 60 m', [[30, 'a'], [20, 'b']], '', 1],
    ['equal distances: the first in list order', [[15, 'a'], [15, 'b']], 'x', 0],
  ])('%s', (_label, placed, label, expectedIndex) => {
    const wps = (placed as [number, string][]).map(([d, n]) => waypointAt(d, n));
    const found = f.findWaypointMatch(BASE, label);
    expect(found).toBe(expectedIndex === null ? null : wps[expectedIndex as number]);
  });

  it('linking keeps the file’s own radius and link, and fills the rest from the match', () => {
    const les = waypointAt(10, 'Лес', 75);
    const route = {
      points: [BASE, BASE, BASE, { lat: 10, lng: 10 }],
      labels: ['Лес', 'x', 'y', 'far'],
      pointRadii: [0, 40, 0, 0],
      pointWaypointIds: [null, null, 'wp-given', null],
    };
    expect(f.linkRouteCheckpoints(route)).toEqual({
      pointRadii: [75, 40, 75, 0],
      pointWaypointIds: [les.wpData.id, les.wpData.id, 'wp-given', null],
    });
  });
});

describe('registry', () => {
  it.each([
    ['a.GPX', undefined, 'gpx'],
    [' Track.Plt ', undefined, 'plt'],
    ['noext', undefined, 'file'],
    ['a.gpx~', undefined, 'file'],
    ['x.wpt', ' RTE ', 'rte'],
    ['', '', 'file'],
  ])('format of %j (explicit %j) is %j', (name, explicit, format) => {
    expect(f.normalizeFileFormat(name, explicit)).toBe(format);
  });

  it.each([
    ['wpt', 'WPT'],
    ['gpx', 'GPX'],
    ['kml', 'KML'],
    ['file', 'FILE'],
  ])('label of %s is %s', (format, label) => {
    expect(f.sourceFormatLabel(format)).toBe(label);
  });

  it('opening a.gpx twice from the same path keeps one entry with both loads’ ids and the second counts', () => {
    const first = f.upsertLoadedSourceFile({
      name: ' a.gpx ',
      path: '/home/u/a.gpx',
      entityCounts: { waypoints: 2, tracks: 1, routes: 0 },
      entityIds: { waypoints: ['wp-1', 'wp-2'], tracks: [1], gpxFiles: ['gpx-1'] },
    })!;
    const second = f.upsertLoadedSourceFile({
      name: 'a.gpx',
      path: '/home/u/a.gpx',
      updatedAt: '2030-01-01T00:00:00Z',
      entityCounts: { waypoints: 1 },
      entityIds: { waypoints: [' wp-2 ', 'wp-3', ''], tracks: ['1', '2'], routes: [] },
    })!;
    expect(m.loadedSourceFiles).toHaveLength(1);
    expect(second).toMatchObject({
      id: first.id,
      key: 'gpx::/home/u/a.gpx',
      name: 'a.gpx',
      path: '/home/u/a.gpx',
      format: 'gpx',
      importedAt: first.importedAt,
      updatedAt: '2030-01-01T00:00:00.000Z',
      source: 'desktop',
      entityCounts: { waypoints: 1, tracks: 0, routes: 0 },
      entityIds: { waypoints: ['wp-1', 'wp-2', 'wp-3'], tracks: ['1', '2'], routes: [], gpxFiles: ['gpx-1'] },
    });
    expect(first.id).toMatch(/^src-/);
  });

  it('the same file by dialog and by drop gives two entries, keyed by path and by name', () => {
    f.upsertLoadedSourceFile({ name: 'a.gpx', path: '/home/u/a.gpx' });
    f.upsertLoadedSourceFile({ name: 'a.gpx', path: null });
    expect(m.loadedSourceFiles.map((e) => [e.key, e.path])).toEqual([
      ['gpx::/home/u/a.gpx', '/home/u/a.gpx'],
      ['gpx::a.gpx', null],
    ]);
    expect(f.upsertLoadedSourceFile({ name: '  ' })).toBeNull();
    expect(m.loadedSourceFiles).toHaveLength(2);
  });

  it('pruning drops entries whose entities are all gone, comparing ids per kind', () => {
    const track = m.makeTrackRecord([BASE, { lat: 56, lng: 37 }], 'T');
    m.appendTrack(track);
    const routeRecord = m.makeRouteRecord([BASE, { lat: 56, lng: 37 }], 'R');
    m.appendRoute(routeRecord);
    f.upsertLoadedSourceFile({ name: 't.plt', entityIds: { tracks: [track.id] } });
    f.upsertLoadedSourceFile({ name: 'r.rte', entityIds: { routes: [routeRecord.id] } });
    f.upsertLoadedSourceFile({ name: 'empty.wpt' });
    expect(f.pruneLoadedSourceFiles()).toBe(0);

    m.removeTrackRecord(track); // route 1 still exists, but it is not track 1
    expect(f.pruneLoadedSourceFiles()).toBe(1);
    expect(m.loadedSourceFiles.map((e) => e.name)).toEqual(['r.rte', 'empty.wpt']);

    m.removeRouteRecord(routeRecord);
    expect(f.pruneLoadedSourceFiles()).toBe(2);
    expect(m.loadedSourceFiles).toEqual([]);
  });
});

describe('file names', () => {
  it.each([
    ['Точки/1', 'Точки_1.gpx'],
    ['', 'waypoints.gpx'],
    ['Set 2 (day)', 'Set_2__day_.gpx'],
    ['Ёлки-палки', '_лки-палки.gpx'],
    ['a😀b', 'a_b.gpx'],
  ])('export name of %j is %j', (name, file) => {
    expect(f.exportFileName(name, 'waypoints', 'gpx')).toBe(file);
  });

  it('sync names keep spaces; stored documents keep their points', () => {
    expect(f.syncFileName('Day 1/2', 'x')).toBe('Day 1_2.gpx');
    expect(f.syncStoredGpxName('my.trip v1.gpx')).toBe('my.trip v1.gpx');
  });

  it.each([
    ['Заезд.gpx', 'Заезд', 'Заезд'],
    ['a.b.wpt', 'a.b', 'a.b'],
    ['.gpx', 'GPX', 'Импорт'],
    ['noext', 'noext', 'noext'],
  ])('set names from %j', (file, gpxSet, wptSet) => {
    expect([f.gpxSetName(file), f.wptSetName(file)]).toEqual([gpxSet, wptSet]);
  });

  it.each([
    ['track.GPX', { reader: 'gpx' }],
    ['a.b.Wpt', { reader: 'wpt' }],
    ['x.plt', { reader: 'plt' }],
    ['x.rte', { reader: 'rte' }],
    ['data.txt', { toast: 'Формат не поддерживается: .txt' }],
    ['archive.gpx.zip', { toast: 'Формат не поддерживается: .zip' }],
  ])('a dropped %j goes to %j', (name, expected) => {
    expect(f.droppedFileReader(name)).toEqual(expected);
  });
});
