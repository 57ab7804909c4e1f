// The area download in the real host: an area picked by clicks on the map, zooms 10–12 downloaded
// from a loopback tile server that sends no cross-origin permission (the host fetches), the file
// written by the host and found in the maps folder, then switched on as an offline map. Bad tiles
// (404, an HTML page, an empty body) are counted as errors and never stored.
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { answerChooserWith } from './chooser';
import { startApp, type RunningApp } from './harness';
import { solidPng } from '../support/png';

// The test profile's tile hosts are http://127.0.0.1:18470/<role>.
const PORT = 18470;
const CENTRE = { lat: 55.75, lng: 37.62 };

let app: RunningApp;
let server: http.Server;
let latencyMs = 20;
/** Bytes sent per "role z/x/y" (only images). */
const sent = new Map<string, Buffer>();
let requests = 0;
/** Requests the server is answering right now, and the most at once since the last reset. */
let inFlight = 0;
let mostInFlight = 0;

function tileBytes(role: string, z: number, x: number, y: number): Buffer {
  return solidPng(2, 2, [(x * 37) % 256, (y * 53) % 256, role.startsWith('osmGps') ? 200 : z * 10]);
}

/** Which positions fail, and how: a quarter of zoom 12 answer 404, one sends an HTML page, one nothing. */
function failure(z: number, x: number, y: number): 'missing' | 'html' | 'empty' | null {
  if (z !== 12) return null;
  if ((x + y) % 4 === 0) return 'missing';
  if ((x + y) % 4 === 1 && x % 3 === 0) return 'html';
  if ((x + y) % 4 === 2 && x % 3 === 0) return 'empty';
  return null;
}

beforeAll(async () => {
  server = http.createServer((req, res) => {
    requests++;
    mostInFlight = Math.max(mostInFlight, ++inFlight);
    res.on('close', () => inFlight--);
    const m = /^\/([^/]+)\/(\d+)\/(\d+)\/(\d+)\.png$/.exec(req.url ?? '');
    setTimeout(() => {
      if (!m) return res.writeHead(404).end();
      const [role, z, x, y] = [m[1], Number(m[2]), Number(m[3]), Number(m[4])];
      // No Access-Control-Allow-Origin: the page's own request could not read these bytes.
      const fail = role.startsWith('osm-') ? failure(z, x, y) : null;
      if (fail === 'missing') return res.writeHead(404).end('not found');
      if (fail === 'html') return res.writeHead(200, { 'content-type': 'text/html' }).end('<!doctype html><p>limit</p>');
      if (fail === 'empty') return res.writeHead(200, { 'content-type': 'image/png' }).end();
      const bytes = tileBytes(role, z, x, y);
      sent.set(`${role.replace(/-.$/, '')} ${z}/${x}/${y}`, bytes);
      res.writeHead(200, { 'content-type': 'image/png' }).end(bytes);
    }, latencyMs);
  });
  await new Promise<void>((resolve, reject) => server.once('error', reject).listen(PORT, '127.0.0.1', resolve));
  app = await startApp();
}, 120_000);

afterAll(async () => {
  await app?.stop();
  await new Promise((r) => server?.close(r));
});

async function waitFor<T>(what: string, fn: () => T | undefined | null | false | Promise<T | undefined | null | false>, ms = 30_000): Promise<T> {
  for (const end = Date.now() + ms; Date.now() < end; await new Promise((r) => setTimeout(r, 100))) {
    const v = await fn();
    if (v) return v;
  }
  throw new Error(`timed out waiting for ${what}`);
}

/** Presses "⬇ Скачать" and answers the save dialog with `target`. */
const downloadTo = (target: string) => answerChooserWith(app.session, `setTimeout(() => app.downloadTiles(), 0); return true;`, target);

type Status = { selecting: boolean; points: number; shapeShown: boolean; polygon: number; running: boolean; last: { saved: number; errors: number; stopped: boolean; path?: string; message: string } | null };
const status = () => app.session.run<Status>('return app.getAreaDownloadStatus();');
/** The end of the download into the file `name`. */
const finished = (name: string) =>
  waitFor(`the download of ${name}`, async () => {
    const s = await status();
    return s.last?.path?.endsWith(name) && !s.running ? s.last : null;
  });
const text = (id: string) => app.session.run<string>(`return document.getElementById(args[0])?.textContent ?? '';`, id);

async function setDialog(values: { zMin: number; zMax: number; format: 'locus' | 'osmand'; overlay?: string }) {
  await app.session.run(
    `const [v] = args;
     const set = (id, value, kind) => { const e = document.getElementById(id); e.value = String(value); e.dispatchEvent(new Event(kind, { bubbles: true })); };
     set('dl-zoom-max', v.zMax, 'input'); set('dl-zoom-min', v.zMin, 'input'); set('dl-format', v.format, 'change');
     for (const box of document.querySelectorAll('#dl-overlay-checks input[type=checkbox]')) {
       const want = box.value === v.overlay;
       if (box.checked !== want) { box.checked = want; box.dispatchEvent(new Event('change', { bubbles: true })); }
     }
     return true;`,
    values,
  );
}

const sqlite = (file: string, sql: string) => execFileSync('sqlite3', [file, sql], { encoding: 'utf8' }).trim();
const maps = () => path.join(app.documents, 'Velmora', 'maps');

/** The expected stored rows of a complete single-layer download: every position the server answered with an image. */
function expectFileHoldsWhatWasSent(file: string, stored: (z: number) => number, expectedRows: number) {
  const rows = sqlite(file, 'SELECT z, x, y, s, hex(image) FROM tiles ORDER BY z, x, y').split('\n');
  expect(rows).toHaveLength(expectedRows);
  for (const row of rows) {
    const [z, x, y, s, hex] = row.split('|');
    const zoom = [10, 11, 12].find((candidate) => stored(candidate) === Number(z))!;
    expect(s).toBe('0');
    const bytes = sent.get(`osm ${zoom}/${x}/${y}`);
    expect(bytes, `tile ${zoom}/${x}/${y} was sent`).toBeDefined();
    expect(hex).toBe(bytes!.toString('hex').toUpperCase());
    expect(failure(zoom, Number(x), Number(y))).toBeNull();
  }
}

describe('area download', () => {
  let expectedTiles = 0;
  let expectedSaved = 0;

  it('picks an area by clicks: D, five clicks, the hull of four points and the toolbar, then the dialog', async () => {
    await app.session.run(`app.setMapView(args[0], args[1], 10, false); return true;`, CENTRE.lat, CENTRE.lng);
    await app.session.pressKey('d');
    expect((await status()).selecting).toBe(true);
    const rect = await app.session.run<{ x: number; y: number; w: number; h: number }>(
      `const r = document.getElementById('map').getBoundingClientRect(); return { x: r.left, y: r.top, w: r.width, h: r.height };`,
    );
    const cx = rect.x + rect.w / 2;
    const cy = rect.y + rect.h / 2;
    for (const [dx, dy] of [[-260, -200], [260, -200], [0, 0], [260, 220], [-260, 220]]) await app.session.clickAt(cx + dx, cy + dy);
    expect(await text('pt-count')).toBe('5 / 8 точек');
    const s = await status();
    expect(s.points).toBe(5);
    expect(s.shapeShown).toBe(true);
    // A click while picking makes no waypoint.
    expect(await app.session.run(`return app.getWaypointsStatus().waypoints.length;`)).toBe(0);
    const done = await app.session.run<{ x: number; y: number; disabled: boolean }>(
      `const b = document.getElementById('btn-polygon-done'); const r = b.getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2, disabled: b.disabled };`,
    );
    expect(done.disabled).toBe(false);
    await app.session.clickAt(done.x, done.y);
    await waitFor('the dialog', () => app.session.run(`return document.getElementById('modal-download-settings').classList.contains('open');`));
    expect(await text('dl-area-label')).toBe('Полигон (4 точек)');
    expect((await status()).selecting).toBe(false);
    await setDialog({ zMin: 10, zMax: 12, format: 'locus' });
    expectedTiles = Number((await text('dl-est-tiles')).replace(/\D/g, ''));
    expect(expectedTiles).toBeGreaterThan(30);
    expect(await app.session.run(`return document.getElementById('dl-filename').value;`)).toBe('OpenStreetMap_z10-12.sqlitedb');
  });

  it('downloads zooms 10–12 in the RMaps variant into the maps folder, bad tiles counted and never stored', async () => {
    const target = path.join(maps(), 'area-rmaps.sqlitedb');
    mostInFlight = 0;
    await downloadTo(target);
    const last = await finished('area-rmaps.sqlitedb');
    expect(last.message).toMatch(/^✅ Сохранено: area-rmaps\.sqlitedb \(\d+ тайлов\)$/);
    expect(last.saved + last.errors).toBe(expectedTiles);
    expect(last.errors).toBeGreaterThan(0);
    // The tile service's rule: never more than four requests at once.
    expect(mostInFlight).toBe(4);
    expectedSaved = last.saved;
    expectFileHoldsWhatWasSent(target, (z) => 17 - z, expectedSaved);
    expect(sqlite(target, 'SELECT minzoom, maxzoom FROM info')).toBe('5|7');
    expect(sqlite(target, "SELECT group_concat(name) FROM pragma_table_info('tiles') WHERE pk > 0 ORDER BY pk")).toBe('x,y,z,s');
    // The polygon stays for a further download from the same dialog.
    expect((await status()).polygon).toBe(4);
    expect(await text('dl-area-label')).toBe('Полигон (4 точек)');
    expect(readdirSync(maps()).filter((n) => n.startsWith('.'))).toEqual([]);
  });

  it('downloads the same area again from the same dialog in the OsmAnd variant', async () => {
    await setDialog({ zMin: 10, zMax: 12, format: 'osmand' });
    const target = path.join(maps(), 'area-osmand.sqlitedb');
    await downloadTo(target);
    await finished('area-osmand.sqlitedb');
    expectFileHoldsWhatWasSent(target, (z) => z, expectedSaved);
    expect(sqlite(target, 'SELECT minzoom, maxzoom FROM info')).toBe('10|12');
  });

  it('both files switch on as offline maps of zooms 10–12 and show the downloaded tiles', async () => {
    for (const name of ['area-rmaps.sqlitedb', 'area-osmand.sqlitedb']) {
      const info = await app.session.run<{ minZoom: number; maxZoom: number; url: string }>(
        `return await app.hostInvoke('activate_offline_map', { name: args[0] });`,
        name,
      );
      expect([info.minZoom, info.maxZoom]).toEqual([10, 12]);
      const [key, bytes] = [...sent.entries()].find(([k]) => k.startsWith('osm 12/'))!;
      const [z, x, y] = key.split(' ')[1].split('/');
      const got = await app.session.run<number[]>(
        `const r = await fetch(args[0]); return r.ok ? Array.from(new Uint8Array(await r.arrayBuffer())) : [r.status];`,
        info.url.replace('{z}', z).replace('{x}', x).replace('{y}', y),
      );
      expect(Buffer.from(got).equals(bytes)).toBe(true);
    }
  });

  it('a stop half-way keeps what was fetched under the final name and leaves no temporary file', async () => {
    latencyMs = 150;
    await setDialog({ zMin: 10, zMax: 12, format: 'locus' });
    const target = path.join(maps(), 'area-stopped.sqlitedb');
    const before = requests;
    await downloadTo(target);
    await waitFor('a third of the tiles', () => requests - before >= expectedTiles / 3);
    expect(existsSync(target)).toBe(false);
    expect(readdirSync(maps()).some((n) => n.startsWith('.area-stopped.sqlitedb.'))).toBe(true);
    await app.session.run(`app.stopTileDownload(); return true;`);
    const last = await finished('area-stopped.sqlitedb');
    expect(last.stopped).toBe(true);
    expect(last.message).toMatch(/^⏹ Остановлено\. Сохранено: area-stopped\.sqlitedb \(\d+ тайлов\)$/);
    const rows = Number(sqlite(target, 'SELECT count(*) FROM tiles'));
    expect(rows).toBe(last.saved);
    expect(rows).toBeGreaterThan(0);
    expect(rows).toBeLessThan(expectedSaved);
    expect(sqlite(target, 'SELECT count(*) FROM tiles WHERE s <> 0')).toBe('0');
    expect(readdirSync(maps()).filter((n) => n.startsWith('.'))).toEqual([]);
    latencyMs = 20;
  });

  it('composes the base layer with an overlay into one PNG per position', async () => {
    await setDialog({ zMin: 10, zMax: 10, format: 'osmand', overlay: 'OSM GPS треки' });
    expect(await app.session.run(`return document.getElementById('dl-filename').value;`)).toBe('OpenStreetMap+1ов_z10-10.sqlitedb');
    const target = path.join(maps(), 'area-composed.sqlitedb');
    await downloadTo(target);
    const last = await finished('area-composed.sqlitedb');
    expect(last.errors).toBe(0);
    // A 256 × 256 PNG: its IHDR width and height.
    expect(sqlite(target, "SELECT DISTINCT hex(substr(image, 1, 8)) || ' ' || hex(substr(image, 17, 8)) FROM tiles")).toBe(
      '89504E470D0A1A0A 0000010000000100',
    );
    expect(Number(sqlite(target, 'SELECT count(*) FROM tiles'))).toBe(last.saved);
  });

  it('closing the dialog while a download runs stops it; the tiles fetched are saved and the area is forgotten', async () => {
    latencyMs = 150;
    await setDialog({ zMin: 10, zMax: 12, format: 'osmand' });
    const target = path.join(maps(), 'area-closed.sqlitedb');
    const before = requests;
    await downloadTo(target);
    await waitFor('some tiles', () => requests - before >= 12);
    await app.session.run(`app.cancelDownloadSettings(); return true;`);
    const last = await finished('area-closed.sqlitedb');
    latencyMs = 20;
    expect(last.stopped).toBe(true);
    expect(Number(sqlite(target, 'SELECT count(*) FROM tiles'))).toBe(last.saved);
    const s = await status();
    expect(s.polygon).toBe(0);
    expect(s.shapeShown).toBe(false);
    expect(readdirSync(maps()).filter((n) => n.startsWith('.'))).toEqual([]);
  });

  it('points on one line are refused, a ninth click adds nothing, Escape cancels the picker', async () => {
    await app.session.run(`app.closeAllModals(); return true;`);
    await app.session.pressKey('d');
    const rect = await app.session.run<{ x: number; y: number; w: number; h: number }>(
      `const r = document.getElementById('map').getBoundingClientRect(); return { x: r.left, y: r.top, w: r.width, h: r.height };`,
    );
    // Right of the place where the dialog opens.
    const cx = rect.x + rect.w * 0.75;
    const cy = rect.y + rect.h / 2;
    // After the native save dialogs the window takes its first press for focus (no window manager here).
    const bar = await app.session.run<{ x: number; y: number }>(
      `const r = document.getElementById('polygon-toolbar').getBoundingClientRect(); return { x: r.left + 2, y: r.top + 2 };`,
    );
    await app.session.clickAt(bar.x, bar.y);
    for (const dx of [-100, 0, 100]) await app.session.clickAt(cx + dx, cy);
    expect((await status()).points).toBe(3);
    await app.session.run(`app.finishPolygon(); return true;`);
    expect(await text('toast')).toBe('Точки лежат на одной линии — добавьте ещё точку в стороне');
    expect((await status()).selecting).toBe(true);
    for (let i = 0; i < 6; i++) await app.session.clickAt(cx - 150 + i * 60, cy + 80 + (i % 2) * 40);
    expect(await text('pt-count')).toBe('8 / 8 точек');
    expect(await text('toast')).toBe('Максимум 8 точек');
    expect((await status()).points).toBe(8);
    await app.session.pressKey('\uE00C');
    const s = await status();
    expect([s.selecting, s.points, s.shapeShown]).toEqual([false, 0, false]);
    expect(await app.session.run(`return document.getElementById('polygon-toolbar').hidden;`)).toBe(true);
  });

  it('closing the dialog forgets the area; a new download then has no area', async () => {
    await app.session.run(`app.cancelDownloadSettings(); return true;`);
    const s = await status();
    expect(s.polygon).toBe(0);
    expect(s.shapeShown).toBe(false);
    await app.session.run(`app.downloadTiles(); return true;`);
    await waitFor('the toast', async () => (await text('toast')) === 'Область не выбрана');
  });
});
