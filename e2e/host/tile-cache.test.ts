// The persistent tile cache in the real host: an area seen once shows again after a restart with
// the network dead, from the cache alone; a missed tile costs one request to the tile service with
// or without its cross-origin permission; the settings window's cache tab reports and clears.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { startApp, type RunningApp } from './harness';
import { startCountingTileServer, type CountingTileServer } from '../support/counting-tile-server';

// The test profile's tile hosts are on this loopback port.
const TILE_PORT = 18470;
const BLUE: [number, number, number] = [0, 128, 255];
const GREEN: [number, number, number] = [0, 200, 0];

let server: CountingTileServer;
let app: RunningApp | null = null;
const home = mkdtempSync(path.join(tmpdir(), 'velmora-home-'));

beforeAll(async () => {
  server = await startCountingTileServer(TILE_PORT);
});
afterAll(async () => {
  await app?.stop();
  await server?.close();
  rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
});

interface Shown {
  tiles: number;
  loaded: number;
  /** Distinct colours at the centre of the loaded tiles, as "r,g,b". */
  colours: string[];
  fromBlob: number;
}

/** The base layer's tiles once the view has settled: all loaded, none pending. */
async function settledTiles(a: RunningApp): Promise<Shown> {
  let last: Shown | null = null;
  for (let i = 0; i < 200; i++) {
    last = await a.session.run<Shown>(`
      const imgs = [...document.querySelectorAll('.leaflet-tile-pane img.leaflet-tile')];
      const loaded = imgs.filter((img) => img.classList.contains('leaflet-tile-loaded') && img.complete && img.naturalWidth > 0);
      const canvas = document.createElement('canvas');
      canvas.width = canvas.height = 1;
      const ctx = canvas.getContext('2d', { willReadFrequently: true });
      const colours = new Set();
      for (const img of loaded) {
        ctx.clearRect(0, 0, 1, 1);
        ctx.drawImage(img, 128, 128, 1, 1, 0, 0, 1, 1);
        colours.add([...ctx.getImageData(0, 0, 1, 1).data.slice(0, 3)].join(','));
      }
      return { tiles: imgs.length, loaded: loaded.length, colours: [...colours],
               fromBlob: loaded.filter((img) => img.src.startsWith('blob:')).length };`);
    if (last.tiles > 0 && last.loaded === last.tiles) return last;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`the tiles never settled: ${JSON.stringify(last)}`);
}

interface Status {
  open: boolean;
  tileCount: number;
  sessionHits: number;
  sessionMisses: number;
  prefetchQueue: number;
}

const status = (a: RunningApp) => a.session.run<Status>('return app.getTileCacheStatus();');

/** Waits until the cache holds `count` tiles (stores follow the images' loads). */
async function storedCount(a: RunningApp, count: number): Promise<Status> {
  let s = await status(a);
  for (let i = 0; i < 100 && s.tileCount < count; i++) {
    await new Promise((r) => setTimeout(r, 100));
    s = await status(a);
  }
  return s;
}

const view = (a: RunningApp, lat: number, lng: number, zoom: number) =>
  a.session.run('app.setMapView(args[0], args[1], args[2]);', lat, lng, zoom);

const tilePaths = () => [...server.hits.keys()].filter((p) => /^\/osm-[a-c]\/\d+\/\d+\/\d+\.png$/.test(p));

it('a seen area shows from the cache after a restart with the network down, one request per tile before', async () => {
  server.set({ cors: true, down: false, rgb: BLUE });
  app = await startApp(home);
  // The start-up view first, so that its tiles are stored too and not dropped half-way.
  await settledTiles(app);
  await storedCount(app, tilePaths().length);
  await view(app, 61.5, 25.5, 12);
  await settledTiles(app);
  const paths = tilePaths();
  expect(paths.length).toBeGreaterThan(4);
  expect(paths.filter((p) => server.hits.get(p) !== 1)).toEqual([]);
  expect((await storedCount(app, paths.length)).tileCount).toBe(paths.length);
  await app.stop();
  app = null;

  server.reset();
  server.set({ down: true });
  app = await startApp(home);
  // The remembered view is the area; it is set again in case the start-up has not restored it yet.
  await view(app, 61.5, 25.5, 12);
  const shown = await settledTiles(app);
  expect([...server.hits.keys()]).toEqual([]);
  expect(shown.colours).toEqual([BLUE.join(',')]);
  expect(shown.fromBlob).toBe(shown.tiles);
  const s = await status(app);
  expect(s.sessionHits).toBeGreaterThanOrEqual(shown.tiles);
  expect(await app.session.run('return document.getElementById("sb-tiles")?.textContent ?? "";')).not.toContain('Нет связи');
});

it('a miss without cross-origin permission costs exactly one request, the first tile of the service too', async () => {
  server.reset();
  server.set({ down: false, cors: false, rgb: GREEN });
  const stored = (await status(app!)).tileCount;
  await view(app!, 48.1, 11.5, 13);
  const shown = await settledTiles(app!);
  const paths = tilePaths();
  expect(paths.length).toBeGreaterThan(4);
  expect(paths.filter((p) => server.hits.get(p) !== 1)).toEqual([]);
  expect(shown.colours).toContain(GREEN.join(','));
  expect((await storedCount(app!, stored + paths.length)).tileCount).toBe(stored + paths.length);
});

it('the cache tab shows the fill, the layers and the session counts, and clears the cache', async () => {
  const a = app!;
  await settledTiles(a);
  const tab = await a.session.run<{ size: string; count: string; bar: string; layers: string; session: string; status: Status }>(`
    app.openModal('modal-settings');
    const button = [...document.querySelectorAll('#modal-settings .tab-btn')].find((b) => b.textContent === 'Кэш карт');
    button.click();
    for (let i = 0; i < 100 && !document.getElementById('cache-layer-stats').children.length; i++) await new Promise((r) => setTimeout(r, 50));
    const text = (id) => document.getElementById(id).textContent;
    return { size: text('cache-current-size'), count: text('cache-tile-count'), bar: document.getElementById('cache-fill-bar').style.width,
             layers: text('cache-layer-stats'), session: document.querySelector('#tab-cache .cache-session').textContent,
             status: app.getTileCacheStatus() };`);
  const before = tab.status;
  expect(before.tileCount).toBeGreaterThan(0);
  expect(tab.count.replace(/\s/g, ' ')).toBe(`${before.tileCount.toLocaleString('ru-RU').replace(/\s/g, ' ')} тайлов`);
  expect(tab.size).toMatch(/^\d+ (КБ|МБ)$/);
  expect(tab.bar).toBe('0%');
  expect(tab.layers).toContain('OpenStreetMap');
  expect(tab.layers).toMatch(/т\.$/);
  expect(tab.session).toBe(`Сессия: ${before.sessionHits} попаданий / ${before.sessionMisses} промахов`);

  const cleared = await a.session.run<{ question: string; toast: string; layers: string; count: number }>(`
    app.clearTileCache();
    await new Promise((r) => setTimeout(r, 50));
    const question = document.getElementById('modal-dialog').textContent;
    app.dialogOk();
    for (let i = 0; i < 100 && document.getElementById('cache-layer-stats').textContent !== 'Кэш пуст'; i++) await new Promise((r) => setTimeout(r, 50));
    return { question, toast: document.getElementById('toast').textContent, layers: document.getElementById('cache-layer-stats').textContent,
             count: app.getTileCacheStatus().tileCount };`);
  expect(cleared.question).toContain('Очистить весь кэш карт?');
  expect(cleared.toast).toContain('🗑 Кэш карт очищен');
  expect(cleared.layers).toBe('Кэш пуст');
  expect(cleared.count).toBe(0);
});

it('with prefetch on a miss queues its neighbours, and a move of the map empties the queue', async () => {
  const a = app!;
  server.set({ delayMs: 300 });
  await a.session.run('app.setCachePrefetch(true);');
  await view(a, 50.5, 30.5, 11);
  let queued = 0;
  for (let i = 0; i < 100 && queued === 0; i++) {
    await new Promise((r) => setTimeout(r, 50));
    queued = (await status(a)).prefetchQueue;
  }
  expect(queued).toBeGreaterThan(0);
  const after = await a.session.run<number>('app.setMapView(40.1, 20.1, 9); return app.getTileCacheStatus().prefetchQueue;');
  expect(after).toBe(0);
  await a.session.run('app.setCachePrefetch(false);');
  server.set({ delayMs: 0 });
});
