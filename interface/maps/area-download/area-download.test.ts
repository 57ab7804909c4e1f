import { describe, expect, it } from 'vitest';
import { builtinBaseLayers, builtinOverlays } from '../builtin-layers';
import { normalizeCatalog } from '../catalog';
import { readMapSettings } from '../settings';
import { mergeTile, type ComposeSurface } from './compose';
import { downloadTasks, estimateBytes, estimateText, estimateTiles } from './estimate';
import { checkFileName, downloadFileName } from './file-name';
import { grahamScan, lat2tile, lng2tile, pointInPolygon, tile2lat, tile2lng, tileCentre } from './geometry';
import { isImageBytes } from './image-bytes';
import { infoRow, storedZoom } from './output-format';
import { progressView } from './progress';
import { runDownload } from './runner';
import { getTileUrl } from './tile-url';

const p = (lat: number, lng: number) => ({ lat, lng });

describe('convex hull and inside test', () => {
  it.each([
    ['a square and a point inside it', [p(0, 0), p(0, 2), p(2, 2), p(1, 1), p(2, 0)], [p(0, 0), p(0, 2), p(2, 2), p(2, 0)]],
    ['three points on one line', [p(0, 0), p(1, 1), p(2, 2)], [p(0, 0), p(2, 2)]],
    ['a point on an edge is dropped', [p(0, 0), p(0, 1), p(0, 2), p(2, 1)], [p(0, 0), p(0, 2), p(2, 1)]],
    ['two points come back unchanged', [p(1, 1), p(0, 0)], [p(1, 1), p(0, 0)]],
  ])('%s', (_what, points, hull) => {
    const out = grahamScan(points);
    expect(out).toHaveLength(hull.length);
    expect(new Set(out.map((q) => `${q.lat},${q.lng}`))).toEqual(new Set(hull.map((q) => `${q.lat},${q.lng}`)));
  });

  it('starts at the lowest point and runs counter-clockwise', () => {
    expect(grahamScan([p(2, 2), p(0, 2), p(2, 0), p(0, 0)])).toEqual([p(0, 0), p(0, 2), p(2, 2), p(2, 0)]);
  });

  const triangle = [p(0, 0), p(0, 4), p(4, 0)];
  it.each([
    [1, 1, true],
    [3, 3, false],
    [-1, 1, false],
    [1, 3.5, false],
    [0.5, 3, true],
  ])('(%d, %d) inside the triangle: %s', (lat, lng, inside) => {
    expect(pointInPolygon(lat, lng, triangle)).toBe(inside);
  });
});

describe('tile numbering', () => {
  it.each([
    [0, 0, 0],
    [10, 619, 320],
    [12, 2477, 1281],
    [17, 79000, 40000],
  ])('z %d: tile (%d, %d) round-trips through its centre and corner', (z, x, y) => {
    const c = tileCentre(x, y, z);
    expect([lng2tile(c.lng, z), lat2tile(c.lat, z)]).toEqual([x, y]);
    expect(lng2tile(tile2lng(x, z) + 1e-9, z)).toBe(x);
    expect(lat2tile(tile2lat(y, z) - 1e-9, z)).toBe(y);
  });
});

describe('estimate', () => {
  // Around the centres of tiles x 619–620, y 320–321 at zoom 10 (near Moscow).
  const c = (x: number, y: number) => tileCentre(x, y, 10);
  const inner = [p(c(619, 320).lat + 0.05, c(619, 320).lng - 0.05), p(c(619, 320).lat + 0.05, c(620, 320).lng + 0.05), p(c(619, 321).lat - 0.05, c(620, 321).lng + 0.05), p(c(619, 321).lat - 0.05, c(619, 321).lng - 0.05)];
  const bounds = (poly: { lat: number; lng: number }[]) => ({
    south: Math.min(...poly.map((q) => q.lat)),
    north: Math.max(...poly.map((q) => q.lat)),
    west: Math.min(...poly.map((q) => q.lng)),
    east: Math.max(...poly.map((q) => q.lng)),
  });

  it('counts only tiles whose centre is inside the polygon, per zoom, and lists them in z, x, y order', () => {
    const e = estimateTiles(bounds(inner), 10, 11, inner);
    expect(e.ranges[0].count).toBe(4);
    const z11 = e.ranges[1];
    expect(z11.count).toBeGreaterThan(0);
    expect(z11.count).toBeLessThan((z11.xMax - z11.xMin + 1) * (z11.yMax - z11.yMin + 1));
    expect(e.total).toBe(4 + z11.count);
    const tasks = [...downloadTasks(e.ranges, inner)];
    expect(tasks).toHaveLength(e.total);
    expect(tasks.every((t) => pointInPolygon(tileCentre(t.x, t.y, t.z).lat, tileCentre(t.x, t.y, t.z).lng, inner))).toBe(true);
    expect(tasks.slice(0, 4)).toEqual([
      { x: 619, y: 320, z: 10 },
      { x: 619, y: 321, z: 10 },
      { x: 620, y: 320, z: 10 },
      { x: 620, y: 321, z: 10 },
    ]);
    // A triangle over half the block keeps fewer than the rectangle around it.
    const half = [inner[0], p(inner[1].lat, inner[1].lng + 0.1), p(inner[3].lat - 0.06, inner[3].lng)];
    expect(estimateTiles(bounds(half), 10, 10, half).total).toBe(3);
    expect(estimateTiles(bounds(half), 10, 10, null).total).toBe(6);
  });

  it('a polygon containing no tile centre gives 0 tiles', () => {
    const corner = tileCentre(619, 320, 10);
    const tiny = [p(corner.lat + 0.01, corner.lng + 0.01), p(corner.lat + 0.02, corner.lng + 0.01), p(corner.lat + 0.01, corner.lng + 0.02)];
    expect(estimateTiles(bounds(tiny), 9, 13, tiny).total).toBe(0);
  });

  it.each([
    [100, false, 0, '100 тайлов', '~2.4 МБ', null],
    [100, true, 2, '100 тайлов', '~6.4 МБ', null],
    [50001, false, 0, '50 001 тайлов', '~1220.7 МБ', '#e07070'],
    [20481, false, 0, '20 481 тайлов', '~500.0 МБ', '#e07070'],
    [20480, false, 0, '20 480 тайлов', '~500.0 МБ', null],
    [60000, false, -2.5, '60 000 тайлов', null, '#e0a050'],
  ])('%d tiles, second layer %s, %d overlays', (total, second, overlays, tiles, size, color) => {
    const bytes = overlays < 0 ? 400 * 1024 * 1024 : estimateBytes(total, second, overlays);
    const text = estimateText(total, bytes);
    expect(text.tiles.replace(/\s/g, ' ')).toBe(tiles);
    if (size) expect(text.size).toBe(size);
    expect(text.warning?.color ?? null).toBe(color);
  });

  it('progress: percent, speed and remaining time', () => {
    const view = progressView(250, 1000, 5);
    expect({ ...view, status: view.status.replace(/\s/g, ' ') }).toEqual({ percent: 25, status: '250 / 1 000 тайлов (25%)', speed: '50 т/с · ~15 сек' });
    expect(progressView(0, 10, 0).speed).toBe('0 т/с · ~0 сек');
  });
});

describe('file name', () => {
  it.each([
    ['Спутник Google', 2, 9, 13, 'Спутник_Google+2ов_z9-13.sqlitedb'],
    ['OpenStreetMap', 0, 10, 12, 'OpenStreetMap_z10-12.sqlitedb'],
    ['ГГЦ  500м', 1, 5, 5, 'ГГЦ_500м+1ов_z5-5.sqlitedb'],
    ['OSM/Topo', 0, 1, 2, 'OSM_Topo_z1-2.sqlitedb'],
  ])('%s + %d overlays, z%d-%d', (label, overlays, lo, hi, name) => {
    expect(downloadFileName(label, overlays, lo, hi)).toBe(name);
  });

  it.each([
    ['', true, 'map.sqlitedb'],
    ['  a.sqlitedb ', true, 'a.sqlitedb'],
    ['dir/a.sqlitedb', false, '«/»'],
    ['..\\a.sqlitedb', false, '«/»'],
    ['a.txt', false, '.sqlitedb'],
    ['.sqlitedb', false, 'Недопустимое'],
  ])('%j', (raw, ok, part) => {
    const check = checkFileName(raw);
    expect(check.ok).toBe(ok);
    expect(check.ok ? check.name : check.message).toContain(part);
  });
});

describe('stored zoom and info row', () => {
  it.each([
    ['locus', 12, 5],
    ['locus', 10, 7],
    ['osmand', 12, 12],
  ] as const)('%s stores zoom %d as z %d', (format, z, stored) => {
    expect(storedZoom(format, z)).toBe(stored);
  });
  it('info holds the smallest and largest stored z', () => {
    expect(infoRow('locus', 10, 12)).toEqual({ minzoom: 5, maxzoom: 7 });
    expect(infoRow('osmand', 10, 12)).toEqual({ minzoom: 10, maxzoom: 12 });
  });
});

describe('composition', () => {
  const surface = (): ComposeSurface<string> & { drawn: string[] } => {
    const drawn: string[] = [];
    return {
      drawn,
      clear: () => drawn.splice(0),
      draw: (image, opacity) => drawn.push(`${image}@${opacity}`),
      encode: async () => new Uint8Array([0x89, 0x50, 0x4e, 0x47]),
    };
  };
  const layer = (image: string | null, opacity = 1) => ({ load: async () => image, opacity });

  it('all three layers failing is an error; only the overlay loading is saved', async () => {
    const s = surface();
    expect(await mergeTile([layer(null), layer(null, 0.5), layer(null, 0.7)], s)).toBeNull();
    expect(await mergeTile([layer(null), layer(null, 0.5), layer('overlay', 0.7)], s)).not.toBeNull();
    expect(s.drawn).toEqual(['overlay@0.7']);
    await mergeTile([layer('base'), layer('second', 0.5), layer('overlay', 0.7)], s);
    expect(s.drawn).toEqual(['base@1', 'second@0.5', 'overlay@0.7']);
  });

  it('a stop in the middle keeps no half composition', async () => {
    let stopped = false;
    const s = surface();
    const out = await mergeTile([{ load: async () => ((stopped = true), 'base'), opacity: 1 }, layer('overlay', 0.7)], s, () => stopped);
    expect(out).toBeNull();
  });
});

describe('download loop', () => {
  const tasks = (n: number) => Array.from({ length: n }, (_, i) => ({ x: i, y: 0, z: 10 }))[Symbol.iterator]();

  it('counts errors and keeps at most four positions in flight', async () => {
    let inFlight = 0;
    let peak = 0;
    const result = await runDownload({
      tasks: tasks(40),
      total: 40,
      signal: new AbortController().signal,
      process: async (t) => {
        peak = Math.max(peak, ++inFlight);
        await new Promise((r) => setTimeout(r, 1));
        inFlight--;
        return t.x % 2 ? 'error' : 'stored';
      },
    });
    expect(result).toEqual({ done: 40, errors: 20, saved: 20, stopped: false });
    expect(peak).toBe(4);
  });

  it('a stop during the first requests ends the workers without counting them', async () => {
    const controller = new AbortController();
    const result = await runDownload({
      tasks: tasks(1000),
      total: 1000,
      signal: controller.signal,
      process: (_t, signal) =>
        new Promise((resolve) => {
          signal.addEventListener('abort', () => resolve('stopped'));
          controller.abort();
        }),
    });
    expect(result).toEqual({ done: 0, errors: 0, saved: 0, stopped: true });
  });
});

describe('tile addresses', () => {
  const settings = readMapSettings({
    TILE_HOSTS: { osm: 'http://t/osm-{s}', topoMaps: 'http://t/topo', bing: 'http://t/bing', yandexSatellite: 'http://t/ysat', yandexRenderer: 'http://t/yr' },
    LIVE_API_BASE: 'http://live:9222',
  });
  const sources = (catalog: unknown = null) => ({
    catalog: catalog ? normalizeCatalog(catalog, 'http://live:9222') : null,
    builtinBase: builtinBaseLayers(settings),
    builtinOverlays: builtinOverlays(settings),
    random: () => 0.99,
  });

  it.each([
    ['OpenStreetMap', 'http://t/osm-c/12/2477/1281.png'],
    ['ГГЦ 500м', `http://t/topo/ggc500/12/2477/${4095 - 1281}`],
    ['Яндекс Гибрид', 'http://t/ysat/tiles?l=sat&x=2477&y=1281&z=12&scale=1&lang=ru_RU'],
    ['Спутник Bing', 'http://t/bing/tiles/a120310103031?g=14000'],
    ['Wikimapia', 'http://live:9222/tiles/wikimapia_hybrid/12/2477/1281'],
    ['custom:Моя', null],
  ])('built-in %s', (label, url) => {
    const out = getTileUrl(label, 2477, 1281, 12, sources());
    if (label === 'Спутник Bing') expect(out).toMatch(/^http:\/\/t\/bing\/tiles\/a\d{12}\?g=14000$/);
    else expect(out).toBe(url);
  });

  it('a catalogue entry comes first, with its subdomains and TMS rows', () => {
    const catalog = { base: [{ label: 'OpenStreetMap', url: 'http://c{s}/{z}/{x}/{y}.png', subdomains: 'ab', tms: true }], overlays: [] };
    expect(getTileUrl('OpenStreetMap', 1, 0, 1, sources(catalog))).toBe('http://cb/1/1/1.png');
  });
});

describe('tile bytes', () => {
  it.each([
    [[0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], true],
    [[0xff, 0xd8, 0xff, 0xe0], true],
    [[...Buffer.from('GIF89a')], true],
    [[...Buffer.from('<html>404</html>')], false],
    [[], false],
  ])('%j is an image: %s', (bytes, image) => {
    expect(isImageBytes(new Uint8Array(bytes))).toBe(image);
  });
});
