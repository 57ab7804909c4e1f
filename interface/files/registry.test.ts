// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest';

type Model = typeof import('../model');
type Files = typeof import('./index');
let model: Model;
let files: Files;

beforeEach(async () => {
  vi.resetModules();
  model = await import('../model');
  files = await import('./index');
});

const BASE = { lat: 55, lng: 37 };

describe('registry', () => {
  it.each([
    ['a.GPX', undefined, 'gpx'],
    [' Track.Plt ', undefined, 'plt'],
    ['noext', undefined, 'file'],
    ['a.gpx~', undefined, 'file'],
    ['x.wpt', ' RTE ', 'rte'],
    ['', '', 'file'],
  ])('format of %j (explicit %j) is %j', (name, explicit, format) => {
    expect(files.normalizeFileFormat(name, explicit)).toBe(format);
  });

  it.each([
    ['wpt', 'WPT'],
    ['gpx', 'GPX'],
    ['kml', 'KML'],
    ['file', 'FILE'],
  ])('label of %s is %s', (format, label) => {
    expect(files.sourceFormatLabel(format)).toBe(label);
  });

  it('opening a.gpx twice from the same path keeps one entry with both loads’ ids and the second counts', () => {
    const first = files.upsertLoadedSourceFile({
      name: ' a.gpx ',
      path: '/home/u/a.gpx',
      entityCounts: { waypoints: 2, tracks: 1, routes: 0 },
      entityIds: { waypoints: ['wp-1', 'wp-2'], tracks: [1], gpxFiles: ['gpx-1'] },
    })!;
    const second = files.upsertLoadedSourceFile({
      name: 'a.gpx',
      path: '/home/u/a.gpx',
      updatedAt: '2030-01-01T00:00:00Z',
      entityCounts: { waypoints: 1 },
      entityIds: { waypoints: [' wp-2 ', 'wp-3', ''], tracks: ['1', '2'], routes: [] },
    })!;
    expect(model.loadedSourceFiles).toHaveLength(1);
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
    files.upsertLoadedSourceFile({ name: 'a.gpx', path: '/home/u/a.gpx' });
    files.upsertLoadedSourceFile({ name: 'a.gpx', path: null });
    expect(model.loadedSourceFiles.map((e) => [e.key, e.path])).toEqual([
      ['gpx::/home/u/a.gpx', '/home/u/a.gpx'],
      ['gpx::a.gpx', null],
    ]);
    expect(files.upsertLoadedSourceFile({ name: '  ' })).toBeNull();
    expect(model.loadedSourceFiles).toHaveLength(2);
  });

  it('pruning drops entries whose entities are all gone, comparing ids per kind', () => {
    const track = model.makeTrackRecord([BASE, { lat: 56, lng: 37 }], 'T');
    model.appendTrack(track);
    const routeRecord = model.makeRouteRecord([BASE, { lat: 56, lng: 37 }], 'R');
    model.appendRoute(routeRecord);
    files.upsertLoadedSourceFile({ name: 't.plt', entityIds: { tracks: [track.id] } });
    files.upsertLoadedSourceFile({ name: 'r.rte', entityIds: { routes: [routeRecord.id] } });
    files.upsertLoadedSourceFile({ name: 'empty.wpt' });
    expect(files.pruneLoadedSourceFiles()).toBe(0);

    model.removeTrackRecord(track); // route 1 still exists, but it is not track 1
    expect(files.pruneLoadedSourceFiles()).toBe(1);
    expect(model.loadedSourceFiles.map((e) => e.name)).toEqual(['r.rte', 'empty.wpt']);

    model.removeRouteRecord(routeRecord);
    expect(files.pruneLoadedSourceFiles()).toBe(2);
    expect(model.loadedSourceFiles).toEqual([]);
  });
});

describe('dropped files', () => {
  it.each([
    ['track.GPX', { reader: 'gpx' }],
    ['a.b.Wpt', { reader: 'wpt' }],
    ['x.plt', { reader: 'plt' }],
    ['x.rte', { reader: 'rte' }],
    ['data.txt', { toast: 'Формат не поддерживается: .txt' }],
    ['archive.gpx.zip', { toast: 'Формат не поддерживается: .zip' }],
    // a name without a point has no extension: the toast must not take the name for one
    ['README', { toast: 'Формат не поддерживается: .' }],
  ])('a dropped %j goes to %j', (name, expected) => {
    expect(files.droppedFileReader(name)).toEqual(expected);
  });
});
