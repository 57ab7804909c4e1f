import { describe, expect, it } from 'vitest';
import { acceptExtensions, dialogPaths, fileExtension, lastPathComponent, openSubfolder, parentFolder, saveFilterName } from './dialog-paths';
import { sortedSourceFiles, sourceFileInfo } from './registry-list';
import type { LoadedSourceFile } from '../model';

describe('dialog rules', () => {
  it.each([
    ['.gpx,.GPX', ['gpx']],
    [' .rte , .RTE ,,', ['rte']],
    ['.wpt', ['wpt']],
    ['', []],
  ])('accept %j → %j', (accept, want) => expect(acceptExtensions(accept)).toEqual(want));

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

  it('splits paths and reads every dialog answer shape', () => {
    expect(parentFolder('/home/u/Документы/a.gpx')).toBe('/home/u/Документы');
    expect(parentFolder('/a.gpx')).toBe('/');
    expect(parentFolder('a.gpx')).toBeNull();
    expect(lastPathComponent('/home/u/a.b.gpx')).toBe('a.b.gpx');
    expect(fileExtension('Трек.PLT')).toBe('plt');
    expect(fileExtension('noext')).toBe('');
    expect(dialogPaths(null)).toEqual([]);
    expect(dialogPaths('/a.gpx')).toEqual(['/a.gpx']);
    expect(dialogPaths({ path: '/b.gpx' })).toEqual(['/b.gpx']);
    expect(dialogPaths(['/a.gpx', { path: '/b.gpx' }, '', 7, { x: 1 }])).toEqual(['/a.gpx', '/b.gpx']);
  });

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
