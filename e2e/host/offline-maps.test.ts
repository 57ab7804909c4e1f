// The offline maps window in the real host: map files made by the peer tools (GDAL for MBTiles, the
// sqlite3 shell for the RMaps and OsmAnd layouts) are added by the native dialog and by a drop,
// switched on, shown as tiles of the stored colour, listed in the layer window, switched off and
// deleted; bad files end in their toast and leave the rest as it was.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { answerChooser, waitFor } from './chooser';
import { startApp, type RunningApp } from './harness';
import { solidPng } from '../support/png';

// One tile position at zoom 10 over the map's start view; its Web Mercator bounds in metres.
const Z = 10;
const X = 619;
const Y = 320;
const HALF = 20037508.342789244;
const SIDE = (2 * HALF) / 2 ** Z;
const BOUNDS = [-HALF + X * SIDE, HALF - Y * SIDE, -HALF + (X + 1) * SIDE, HALF - (Y + 1) * SIDE];
const CENTER = { lat: 55.6775, lng: 37.793 }; // inside the tile

const RED: [number, number, number] = [200, 30, 40];
const GREEN: [number, number, number] = [20, 160, 60];
const BLUE: [number, number, number] = [30, 60, 210];

let app: RunningApp;
let incoming = '';
let maps = '';

const sql = (file: string, statements: string[]) => execFileSync('sqlite3', [file], { input: statements.join('\n') });
const hex = (bytes: Buffer) => `X'${bytes.toString('hex')}'`;

/** A 256 × 256 raster of one colour over the tile, written as MBTiles by GDAL. */
function gdalMbtiles(file: string, rgb: [number, number, number]) {
  const png = `${file}.png`;
  writeFileSync(png, solidPng(256, 256, rgb));
  execFileSync('gdal_translate', ['-q', '-of', 'MBTiles', '-a_srs', 'EPSG:3857', '-a_ullr', ...BOUNDS.map(String), png, file]);
  rmSync(png);
}

/** RMaps layout: z stored as 17 − zoom, `info` holding the smallest and largest stored z. */
function rmapsSqlitedb(file: string, tile: Buffer) {
  sql(file, [
    'CREATE TABLE tiles (x int, y int, z int, s int, image blob, PRIMARY KEY (x,y,z,s));',
    'CREATE TABLE android_metadata (locale TEXT);',
    'CREATE TABLE info (maxzoom Int, minzoom Int);',
    `INSERT INTO tiles VALUES (${X}, ${Y}, ${17 - Z}, 0, ${hex(tile)});`,
    `INSERT INTO info VALUES (${17 - Z}, ${17 - Z});`,
  ]);
}

/** OsmAnd layout: plain z, `info` with its tile numbering. */
function osmandSqlitedb(file: string, tile: Buffer) {
  sql(file, [
    'CREATE TABLE tiles (x int, y int, z int, s int, image blob, time long, PRIMARY KEY (x,y,z,s));',
    'CREATE TABLE info (minzoom Int, maxzoom Int, tilenumbering TEXT, ellipsoid Int, url TEXT);',
    `INSERT INTO tiles VALUES (${X}, ${Y}, ${Z}, 0, ${hex(tile)}, 0);`,
    `INSERT INTO info VALUES (${Z}, ${Z}, 'simple', 0, '');`,
  ]);
}

interface Status {
  maps: { name: string; active: boolean; onMap: boolean; opacity: number | null; minZoom: number | null; maxZoom: number | null }[];
  listed: string[];
}
const status = () => app.session.run<Status>(`return app.getOfflineMapsStatus();`);
const mapOf = async (name: string) => (await status()).maps.find((m) => m.name === name);

/** Toasts since the last call. */
const toasts = () => app.session.run<string[]>(`return window.__toasts.splice(0);`);
async function waitForToast(text: string | RegExp, ms?: number): Promise<string[]> {
  const seen: string[] = [];
  await waitFor(`the toast ${text}`, async () => {
    seen.push(...(await toasts()));
    return seen.some((t) => (typeof text === 'string' ? t === text : text.test(t)));
  }, ms);
  return seen;
}

/** A drop of files (made in the page from the given bytes) on an element, as the web view delivers it. */
async function dropFiles(selector: string, files: { name: string; bytes: Buffer }[]) {
  await app.session.run(
    `const transfer = new DataTransfer();
     for (const f of args[1]) {
       const bytes = Uint8Array.from(atob(f.data), (c) => c.charCodeAt(0));
       transfer.items.add(new File([bytes], f.name));
     }
     const target = document.querySelector(args[0]);
     target.dispatchEvent(new DragEvent('dragover', { bubbles: true, cancelable: true, dataTransfer: transfer }));
     target.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: transfer }));`,
    selector,
    files.map((f) => ({ name: f.name, data: f.bytes.toString('base64') })),
  );
}

/** The tile an active map shows at (Z, X, Y) once loaded: its width and the colour at its middle. */
async function tilePixel(name: string) {
  return app.session.run<{ width: number; pixel: number[] } | null>(
    `for (let i = 0; i < 100; i++) {
       const img = app.getOfflineTileImage(args[0], ${Z}, ${X}, ${Y});
       if (img && img.complete && img.naturalWidth > 0 && img.classList.contains('leaflet-tile-loaded')) {
         const canvas = Object.assign(document.createElement('canvas'), { width: img.naturalWidth, height: img.naturalHeight });
         const g = canvas.getContext('2d');
         g.drawImage(img, 0, 0);
         const at = Math.floor(img.naturalWidth / 2);
         return { width: img.naturalWidth, pixel: Array.from(g.getImageData(at, at, 1, 1).data) };
       }
       await new Promise((r) => setTimeout(r, 100));
     }
     return null;`,
    name,
  );
}

async function switchMap(name: string) {
  await app.session.run(
    `const card = [...document.querySelectorAll('#offline-maps-list .offline-card')].find((c) => c.dataset.map === args[0]);
     card.querySelector('.offline-card-switch').click();`,
    name,
  );
}

async function openWindow() {
  await app.session.run(`document.querySelector('.tb-btn-offline').click();`);
}

beforeAll(async () => {
  app = await startApp();
  incoming = path.join(app.documents, 'incoming');
  maps = path.join(app.documents, 'Velmora', 'maps');
  mkdirSync(incoming, { recursive: true });
  gdalMbtiles(path.join(incoming, 'relief.mbtiles'), RED);
  rmapsSqlitedb(path.join(incoming, 'rmaps.sqlitedb'), solidPng(256, 256, GREEN));
  await app.session.run(
    `window.__toasts = [];
     new MutationObserver(() => { const t = document.getElementById('toast'); if (!t.hidden) window.__toasts.push(t.textContent); })
       .observe(document.getElementById('toast'), { childList: true, characterData: true, subtree: true, attributes: true, attributeFilter: ['class'] });
     app.setMapView(args[0], args[1], args[2]);`,
    CENTER.lat,
    CENTER.lng,
    Z,
  );
}, 120_000);
afterAll(async () => {
  await app?.stop();
});

describe('offline maps window', () => {
  it('lists nothing at first and shows the empty box', async () => {
    await openWindow();
    await waitFor('the scan', async () => (await app.session.run(`return !document.getElementById('offline-maps-empty').hidden;`)) === true);
    expect((await status()).listed).toEqual([]);
  });

  it('adds a GDAL MBTiles file and an RMaps file through the dialog, copied into the maps folder', async () => {
    for (const name of ['relief.mbtiles', 'rmaps.sqlitedb']) {
      await answerChooser(app, `window.__import = app.importOfflineMapFile(); return true;`, path.join(incoming, name), ['ctrl+l']);
      await waitForToast(`✓ Карта добавлена: ${name}`);
      expect(readFileSync(path.join(maps, name)).equals(readFileSync(path.join(incoming, name)))).toBe(true);
    }
    expect((await status()).listed).toEqual(['relief.mbtiles', 'rmaps.sqlitedb']);
    const card = await app.session.run<string[]>(
      `const c = document.querySelector('#offline-maps-list .offline-card[data-map="relief.mbtiles"]');
       return [c.querySelector('.offline-card-name').textContent, c.querySelector('.offline-card-size').textContent, c.querySelector('.offline-card-switch').textContent];`,
    );
    expect(card).toEqual(['relief.mbtiles', '0.0 МБ', '◯ Выкл']);
    expect(await app.session.run(`return localStorage.getItem('vmd-last-open-dir');`)).toBe(incoming);
  }, 90_000);

  it('switches each map on and shows its stored tile colour at the known position', async () => {
    for (const [name, rgb] of [['relief.mbtiles', RED], ['rmaps.sqlitedb', GREEN]] as const) {
      await toasts();
      await switchMap(name);
      const seen = await waitForToast(`✅ Карта ${name} подключена (z${Z}-${Z})`);
      expect(seen[0]).toBe('Загрузка карты...');
      expect(await mapOf(name)).toMatchObject({ active: true, onMap: true, minZoom: Z, maxZoom: Z });
      const tile = await tilePixel(name);
      expect(tile).toEqual({ width: 256, pixel: [...rgb, 255] });
    }
    expect(await app.session.run(`return document.querySelector('.offline-card[data-map="rmaps.sqlitedb"] .offline-card-switch').textContent;`)).toBe('✓ Вкл');
  });

  it('lists the active maps in the layer window, where a slider sets the opacity and the box hides the layer', async () => {
    const rows = await app.session.run<{ hidden: boolean; rows: string[][] }>(
      `return { hidden: document.getElementById('offline-layers-section').hidden,
                rows: [...document.querySelectorAll('#offline-layers-list .overlay-layer')].map((r) =>
                  [r.querySelector('.overlay-name').textContent, r.querySelector('.overlay-name').title, r.querySelector('.overlay-opacity-value').textContent, String(r.querySelector('input[type=checkbox]').checked)]) };`,
    );
    expect(rows).toEqual({
      hidden: false,
      rows: [
        ['relief', 'relief.mbtiles', '100%', 'true'],
        ['rmaps', 'rmaps.sqlitedb', '100%', 'true'],
      ],
    });
    const after = await app.session.run<{ text: string; style: string }>(
      `const row = [...document.querySelectorAll('#offline-layers-list .overlay-layer')][0];
       const slider = row.querySelector('input[type=range]');
       slider.value = '40';
       slider.dispatchEvent(new Event('input', { bubbles: true }));
       const box = [...document.querySelectorAll('#offline-layers-list .overlay-layer')][1].querySelector('input[type=checkbox]');
       box.click();
       const pane = [...document.querySelectorAll('.leaflet-tile-pane .leaflet-layer')].find((l) => l.querySelector('img[src*="' + encodeURIComponent('relief.mbtiles') + '"]'));
       return { text: row.querySelector('.overlay-opacity-value').textContent, style: pane.style.opacity };`,
    );
    expect(after).toEqual({ text: '40%', style: '0.4' });
    expect(await mapOf('relief.mbtiles')).toMatchObject({ opacity: 0.4, onMap: true });
    expect(await mapOf('rmaps.sqlitedb')).toMatchObject({ active: true, onMap: false });
    await app.session.run(`[...document.querySelectorAll('#offline-layers-list input[type=checkbox]')][1].click();`);
    expect(await mapOf('rmaps.sqlitedb')).toMatchObject({ onMap: true });
  });

  it('switches a map off', async () => {
    await toasts();
    await switchMap('rmaps.sqlitedb');
    await waitForToast('Карта rmaps.sqlitedb отключена');
    expect(await mapOf('rmaps.sqlitedb')).toMatchObject({ active: false, onMap: false });
    expect(await app.session.run(`return [...document.querySelectorAll('#offline-layers-list .overlay-name')].map((n) => n.textContent);`)).toEqual(['relief']);
  });

  it('adds dropped maps by their bytes: the same name three times gets three names, with the count toast', async () => {
    await app.session.run(`app.switchTab(document.querySelector('#modal-offline .tab-btn[data-tab="tab-offline-load"]'), 'tab-offline-load');`);
    const rmaps = readFileSync(path.join(incoming, 'rmaps.sqlitedb'));
    await toasts();
    await dropFiles('#offline-map-dropzone', [
      { name: 'Карта 1.sqlitedb', bytes: rmaps },
      { name: 'Карта 1.sqlitedb', bytes: rmaps },
      { name: 'notes.txt', bytes: Buffer.from('not a map') },
      { name: 'Карта 1.sqlitedb', bytes: rmaps },
    ]);
    await waitForToast('✓ Добавлено карт: 3');
    expect(readdirSync(maps).sort()).toEqual(['relief.mbtiles', 'rmaps.sqlitedb', 'Карта 1.sqlitedb', 'Карта 1_2.sqlitedb', 'Карта 1_3.sqlitedb']);
    for (const name of ['Карта 1.sqlitedb', 'Карта 1_2.sqlitedb', 'Карта 1_3.sqlitedb']) expect(readFileSync(path.join(maps, name)).equals(rmaps)).toBe(true);
    expect(await app.session.run(`return document.getElementById('tab-offline-list').classList.contains('active');`)).toBe(true);

    // A name with separators and control characters is stored under its safe form.
    await toasts();
    await dropFiles('#offline-map-dropzone', [{ name: 'a:b?\u0007c.MBTILES', bytes: readFileSync(path.join(incoming, 'relief.mbtiles')) }]);
    const seen = await waitForToast('✓ Карта добавлена: a_b__c.mbtiles');
    expect(readFileSync(path.join(maps, 'a_b__c.mbtiles')).equals(readFileSync(path.join(incoming, 'relief.mbtiles')))).toBe(true);
    expect(seen).not.toContain('✓ Добавлено карт: 1');

    await toasts();
    await dropFiles('#offline-map-dropzone', [{ name: 'notes.txt', bytes: Buffer.from('x') }]);
    await waitForToast('Перетащите .sqlitedb, .mbtiles или .rmap');
  });

  it('writes a dropped map larger than one piece whole, and it shows its tile', async () => {
    const file = path.join(incoming, 'big.sqlitedb');
    rmapsSqlitedb(file, solidPng(256, 256, GREEN));
    sql(file, ['CREATE TABLE padding (b blob);', `INSERT INTO padding VALUES (randomblob(${9 << 20}));`]);
    await toasts();
    await dropFiles('#offline-map-dropzone', [{ name: 'big.sqlitedb', bytes: readFileSync(file) }]);
    const seen = await waitForToast('✓ Карта добавлена: big.sqlitedb', 60_000);
    expect(seen.filter((t) => /^Копируем карту big\.sqlitedb\.\.\. \d+%$/.test(t))).toHaveLength(2);  // after each of the first two pieces
    expect(readFileSync(path.join(maps, 'big.sqlitedb')).equals(readFileSync(file))).toBe(true);
    await switchMap('big.sqlitedb');
    await waitForToast(`✅ Карта big.sqlitedb подключена (z${Z}-${Z})`);
    expect(await tilePixel('big.sqlitedb')).toEqual({ width: 256, pixel: [...GREEN, 255] });
    await switchMap('big.sqlitedb');
    await waitForToast('Карта big.sqlitedb отключена');
  }, 90_000);

  it('adds a map file dropped on the map and shows its tile', async () => {
    const tile = solidPng(256, 256, BLUE);
    const file = path.join(incoming, 'osmand.sqlitedb');
    osmandSqlitedb(file, tile);
    await toasts();
    await dropFiles('#map', [{ name: 'OsmAnd.sqlitedb', bytes: readFileSync(file) }]);
    await waitForToast('✓ Карта добавлена: OsmAnd.sqlitedb');
    // A second switch while the first activation runs is ignored.
    await app.session.run(`app.toggleOfflineMap(args[0]); app.toggleOfflineMap(args[0]);`, 'OsmAnd.sqlitedb');
    const seen = await waitForToast(`✅ Карта OsmAnd.sqlitedb подключена (z${Z}-${Z})`);
    await new Promise((r) => setTimeout(r, 300));
    expect([...seen, ...(await toasts())]).toEqual(['Загрузка карты...', `✅ Карта OsmAnd.sqlitedb подключена (z${Z}-${Z})`]);
    expect(await mapOf('OsmAnd.sqlitedb')).toMatchObject({ active: true, onMap: true });
    expect(await tilePixel('OsmAnd.sqlitedb')).toEqual({ width: 256, pixel: [...BLUE, 255] });
    // A GPX dropped on the map still goes to the file flow.
    await dropFiles('#map', [{ name: 'x.gpx', bytes: Buffer.from('<gpx version="1.1"><wpt lat="55.7" lon="37.6"><name>Брод</name></wpt></gpx>') }]);
    await waitFor('the GPX waypoint', async () => ((await app.session.run(`return app.getWaypointsStatus();`)) as { waypoints: unknown[] }).waypoints.length === 1);
  });

  it('deletes a map: the host lets it go, the file and the card are gone', async () => {
    await openWindow();
    await toasts();
    await app.session.run(`document.querySelector('.offline-card[data-map="relief.mbtiles"] .offline-card-delete').click();`);
    await waitFor('the question', async () => app.session.run(`return document.getElementById('modal-dialog').classList.contains('open') && document.getElementById('modal-dialog-message').textContent;`));
    expect(await app.session.run(`return document.getElementById('modal-dialog-message').textContent;`)).toBe('Удалить офлайн-карту «relief.mbtiles»?');
    await app.session.run(`app.dialogOk();`);
    await waitForToast('🗑 Карта relief.mbtiles удалена');
    expect(existsSync(path.join(maps, 'relief.mbtiles'))).toBe(false);
    await waitFor('the card to go', async () => !(await status()).listed.includes('relief.mbtiles'));
    expect(await mapOf('relief.mbtiles')).toBeUndefined();
    const tiles = await app.session.run<number>(`return document.querySelectorAll('img.leaflet-tile[src*="' + encodeURIComponent('relief.mbtiles') + '"]').length;`);
    expect(tiles).toBe(0);
    // The host no longer answers its tiles.
    const answer = await app.session.run(`return (await fetch('velmora://localhost/offline/' + encodeURIComponent('relief.mbtiles') + '/${Z}/${X}/${Y}')).status;`);
    expect(answer).toBe(404);
  });
});

describe('bad map files', () => {
  it.each([
    ['not-sqlite.sqlitedb', (file: string) => writeFileSync(file, 'This is a text file, not a database.\n'.repeat(20)), 'Ошибка загрузки карты: Файл не является базой SQLite'],
    [
      'other-layout.mbtiles',
      (file: string) => sql(file, ['CREATE TABLE tiles (a int, b int, data blob);', "INSERT INTO tiles VALUES (1, 2, X'00');"]),
      'Ошибка загрузки карты: Неизвестная структура SQLite/MBTiles',
    ],
    [
      'truncated.sqlitedb',
      (file: string) => {
        rmapsSqlitedb(file, Buffer.alloc(64 * 1024, 7));
        truncateSync(file, 8192);
      },
      'Ошибка загрузки карты: Файл карты обрезан: база SQLite неполная',
    ],
  ])('%s ends in its toast and changes nothing else', async (name, make, text) => {
    make(path.join(maps, name));
    await app.session.run(`app.scanOfflineMaps();`);
    await waitFor('the card', async () => (await status()).listed.includes(name));
    const before = await status();
    await toasts();
    await switchMap(name);
    const seen = await waitForToast(text);
    expect(seen.at(-1)).toBe(text);
    const after = await status();
    expect(after).toEqual(before);
    expect(await app.session.run(`return document.querySelector('.offline-card[data-map="' + args[0] + '"] .offline-card-switch').textContent;`, name)).toBe('◯ Выкл');
  });

  it('shows the empty tile where a stored blob is not an image', async () => {
    const name = 'broken-tile.sqlitedb';
    rmapsSqlitedb(path.join(maps, name), Buffer.from('definitely not an image'));
    await app.session.run(`app.scanOfflineMaps();`);
    await waitFor('the card', async () => (await status()).listed.includes(name));
    await toasts();
    await switchMap(name);
    await waitForToast(`✅ Карта ${name} подключена (z${Z}-${Z})`);
    const tile = await tilePixel(name);
    expect(tile).toEqual({ width: 1, pixel: [0, 0, 0, 0] });
    await switchMap(name);
    await waitForToast(`Карта ${name} отключена`);
  });

  it('switches a map off with a warning when its file vanished from the folder while on', async () => {
    const name = 'Карта 1_2.sqlitedb';
    await toasts();
    await switchMap(name);
    await waitForToast(`✅ Карта ${name} подключена (z${Z}-${Z})`);
    rmSync(path.join(maps, name));
    await app.session.run(`app.scanOfflineMaps();`);
    await waitForToast(`⚠ Файл карты ${name} исчез из папки карт — карта отключена`);
    expect(await mapOf(name)).toMatchObject({ active: false, onMap: false });
    expect((await status()).listed).not.toContain(name);
  });
});
