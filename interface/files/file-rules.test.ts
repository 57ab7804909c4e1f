import { describe, expect, it } from 'vitest';
import type { LoadedSourceFile } from '../model';
import { openSubfolder, saveFilterName } from './file-formats';
import { sortedSourceFiles, sourceFileInfo } from './registry-list';

describe('the table of formats', () => {
  it.each([
    ['wpt', 'waypoints'],
    ['gpx', 'gpx'],
    ['plt', 'tracks'],
    ['rte', 'routes'],
    ['kml', null],
    [undefined, null],
  ])('open folder for %s is %s', (ext, want) => expect(openSubfolder(ext)).toBe(want));

  it.each([
    ['gpx', 'GPX files'],
    ['wpt', 'Waypoint files'],
    ['plt', 'Track files'],
    ['rte', 'Route files'],
    ['csv', 'Files'],
  ])('save filter for %s is %s', (ext, want) => expect(saveFilterName(ext)).toBe(want));

});

function entry(name: string, updatedAt: string, counts: [number, number, number], path: string | null = null, importedAt = ''): LoadedSourceFile {
  return {
    id: name,
    key: `x::${name}`,
    name,
    path,
    format: 'gpx',
    importedAt,
    updatedAt,
    source: 'desktop',
    entityCounts: { waypoints: counts[0], tracks: counts[1], routes: counts[2] },
    entityIds: { waypoints: [], tracks: [], routes: [], gpxFiles: [] },
  };
}

describe('registry list', () => {
  it('sorts newest first, falls back to the import time and puts unreadable dates last', () => {
    const list = [
      entry('old', '2024-01-01T00:00:00Z', [0, 0, 0]),
      entry('bad', 'never', [0, 0, 0]),
      entry('new', '2024-06-01T00:00:00Z', [0, 0, 0]),
      entry('imported', '', [0, 0, 0], null, '2024-03-01T00:00:00Z'),
    ];
    expect(sortedSourceFiles(list).map((e) => e.name)).toEqual(['new', 'imported', 'old', 'bad']);
  });

  it.each([
    [[3, 1, 2], null, '3 тчк · 1 трек · 2 марш'],
    [[0, 2, 0], '/home/u/a.plt', '2 трек · /home/u/a.plt'],
    [[0, 0, 0], null, 'без объектов'],
    [[0, 0, 0], '/x.wpt', 'без объектов · /x.wpt'],
  ] as const)('counts %j with path %s read %s', (counts, path, want) => {
    expect(sourceFileInfo(entry('f', '', [...counts] as [number, number, number], path))).toBe(want);
  });
});
