import { describe, expect, it } from 'vitest';
import {
  formatOfflineMapSize,
  freeOfflineMapName,
  getFileNameFromPath,
  isOfflineMapFileName,
  offlineLayerRowName,
  sanitizeOfflineMapFileName,
} from './names';

describe('offline map file names', () => {
  it.each([
    ['Карта 1.sqlitedb', 'Карта 1.sqlitedb'],
    ['a:b?.MBTILES', 'a_b_.mbtiles'],
    ['...txt', 'map.sqlitedb'],
    ['', 'map.sqlitedb'],
    ['/home/u/maps/', 'map.sqlitedb'],
    ['C:\\maps\\Область.rmap', 'Область.rmap'],
    ['../../etc/passwd', 'passwd.sqlitedb'],
    ['a<b>c"d|e*f.sqlitedb', 'a_b_c_d_e_f.sqlitedb'],
    ['line\nbreak\u0000nul\u001ftab\t.mbtiles', 'line_break_nul_tab_.mbtiles'],
    ['  many   spaces \u00a0 here  .sqlitedb', 'many spaces here.sqlitedb'],
    ['..hidden..sqlitedb', 'hidden.sqlitedb'],
    ['map.tar.gz', 'map.tar.sqlitedb'],
    ['noext', 'noext.sqlitedb'],
    ['half\ud83d.sqlitedb', 'half_.sqlitedb'],
    ['emoji 🗺.sqlitedb', 'emoji 🗺.sqlitedb'],
  ])('%j is stored as %j', (name, safe) => {
    expect(sanitizeOfflineMapFileName(name)).toBe(safe);
  });

  it('cuts a long base to 200 bytes without splitting a character', () => {
    const safe = sanitizeOfflineMapFileName(`${'Ж'.repeat(150)}.sqlitedb`);
    expect(safe).toBe(`${'Ж'.repeat(100)}.sqlitedb`);
  });

  it('accepts the three map extensions in any case and nothing else', () => {
    expect(['a.sqlitedb', 'b.MBTiles', 'c.rmap'].map(isOfflineMapFileName)).toEqual([true, true, true]);
    expect(['a.sqlite', 'b.mbtiles.txt', 'c', 'd.rmap ', 'e.sqlite-db', ''].map(isOfflineMapFileName)).toEqual([false, false, false, false, false, false]);
  });

  it('takes the last component after either slash', () => {
    expect(['/a/b/c.mbtiles', 'C:\\x\\y.rmap', 'plain.sqlitedb', 'dir/'].map(getFileNameFromPath)).toEqual(['c.mbtiles', 'y.rmap', 'plain.sqlitedb', '']);
  });

  it('numbers a name that is taken: the same map added three times gets three names', async () => {
    const folder = new Set<string>();
    for (let i = 0; i < 3; i++) folder.add(await freeOfflineMapName('Карта 1.sqlitedb', (n) => folder.has(n)));
    expect([...folder]).toEqual(['Карта 1.sqlitedb', 'Карта 1_2.sqlitedb', 'Карта 1_3.sqlitedb']);
    expect(await freeOfflineMapName('a:b?.MBTILES', (n) => n === 'a_b_.mbtiles')).toBe('a_b__2.mbtiles');
  });
});

describe('offline map texts', () => {
  it.each([
    [0, '0.0 МБ'],
    [1024 * 1024, '1.0 МБ'],
    [1536 * 1024, '1.5 МБ'],
    [6 * 1024 ** 3, '6144.0 МБ'],
    [undefined, '?'],
    [Number.NaN, '?'],
    [-1, '?'],
    ['12', '?'],
  ])('size %j reads %j', (bytes, text) => {
    expect(formatOfflineMapSize(bytes)).toBe(text);
  });

  it.each([
    ['Карта.sqlitedb', 'Карта'],
    ['topo.MBTILES', 'topo'],
    ['ozi.rmap', 'ozi.rmap'],
    ['a.sqlitedb.sqlitedb', 'a.sqlitedb'],
    ['x.SqliteDB', 'x'],
  ])('layer row of %j is named %j', (file, row) => {
    expect(offlineLayerRowName(file)).toBe(row);
  });
});
