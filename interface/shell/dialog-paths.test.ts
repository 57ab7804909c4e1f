import { describe, expect, it } from 'vitest';
import { acceptExtensions, dialogPaths, fileExtension, joinPath, lastPathComponent, parentFolder } from './dialog-paths';

describe('dialog paths', () => {
  it.each([
    ['.gpx,.GPX', ['gpx']],
    [' .rte , .RTE ,,', ['rte']],
    ['.wpt', ['wpt']],
    ['', []],
  ])('accept %j → %j', (accept, want) => expect(acceptExtensions(accept)).toEqual(want));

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

  it('joins a folder and a name with one separator', () => {
    expect(joinPath('/home/u', 'a.gpx')).toBe('/home/u/a.gpx');
    expect(joinPath('/home/u/', 'a.gpx')).toBe('/home/u/a.gpx');
    expect(joinPath('C:\\Data\\', 'a.gpx')).toBe('C:\\Data\\a.gpx');
  });
});
