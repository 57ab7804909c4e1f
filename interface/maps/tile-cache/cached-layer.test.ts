// The tile lifecycle of the cache-backed layer in Leaflet: one fetch per miss, the same blob shown
// and stored, hits without a fetch, dropped tiles aborted, object URLs released, done called once.
import * as Leaflet from 'leaflet';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FetchedTile } from './tile-fetch';

const fetchTile = vi.fn<(url: string, signal?: AbortSignal) => Promise<FetchedTile>>();
vi.mock('./tile-fetch', () => ({ fetchTileBlobForCache: (url: string, signal?: AbortSignal) => fetchTile(url, signal) }));

const { makeCachedTileLayer } = await import('./cached-layer');
import type { TileCache } from './store';

const live = new Set<string>();
let made = 0;

beforeAll(() => {
  (globalThis as { L?: unknown }).L = Leaflet;
  URL.createObjectURL = () => {
    const u = `blob:tile/${++made}`;
    live.add(u);
    return u;
  };
  URL.revokeObjectURL = (u: string) => void live.delete(u);
});

interface FakeCache {
  stored: Map<string, Blob>;
  puts: Array<[string, Blob, string]>;
  queued: string[];
  cache: TileCache;
}

function fakeCache(prefetch = false): FakeCache {
  const stored = new Map<string, Blob>();
  const puts: Array<[string, Blob, string]> = [];
  const queued: string[] = [];
  const cache = {
    active: true,
    _prefetch: prefetch,
    ready: () => Promise.resolve(),
    get: async (url: string) => stored.get(url) ?? null,
    put: async (url: string, blob: Blob, name: string) => void puts.push([url, blob, name]),
    queuePrefetch: (url: string) => void queued.push(url),
  } as unknown as TileCache;
  return { stored, puts, queued, cache };
}

const settle = () => new Promise((r) => setTimeout(r, 0));
const coords = (x: number, y: number, z: number) => Object.assign(Leaflet.point(x, y), { z }) as Leaflet.Coords;

interface TestLayer {
  createTile(coords: Leaflet.Coords, done: Leaflet.DoneCallback): HTMLElement;
  fire(type: string, data: object): void;
}

function layerOf(c: FakeCache): TestLayer {
  const layer = makeCachedTileLayer('http://t.test/{z}/{x}/{y}.png', {}, 'OSM', c.cache);
  (layer as unknown as { _tileZoom: number })._tileZoom = 5;
  return layer as unknown as TestLayer;
}

beforeEach(() => {
  fetchTile.mockReset();
  live.clear();
});
afterEach(() => expect(live.size).toBe(0));

describe('a miss', () => {
  it('fetches once, shows the blob, then stores that blob and queues the eight neighbours', async () => {
    const c = fakeCache(true);
    const blob = new Blob(['png'], { type: 'image/png' });
    fetchTile.mockResolvedValue({ blob, source: 'web' });
    const done = vi.fn();
    const img = layerOf(c).createTile(coords(10, 12, 5), done) as HTMLImageElement;
    await settle();
    expect(fetchTile).toHaveBeenCalledTimes(1);
    expect(fetchTile.mock.calls[0][0]).toBe('http://t.test/5/10/12.png');
    expect(img.getAttribute('src')).toMatch(/^blob:tile\//);
    expect(c.puts).toEqual([]);
    img.dispatchEvent(new Event('load'));
    img.dispatchEvent(new Event('load'));
    expect(done).toHaveBeenCalledTimes(1);
    expect(done.mock.calls[0][0]).toBeUndefined();
    expect(c.puts).toEqual([['http://t.test/5/10/12.png', blob, 'OSM']]);
    expect(c.queued).toEqual([
      'http://t.test/5/9/11.png', 'http://t.test/5/9/12.png', 'http://t.test/5/9/13.png',
      'http://t.test/5/10/11.png', 'http://t.test/5/10/13.png',
      'http://t.test/5/11/11.png', 'http://t.test/5/11/12.png', 'http://t.test/5/11/13.png',
    ]);
  });

  it('whose bytes are no image fails the tile and stores nothing', async () => {
    const c = fakeCache();
    fetchTile.mockResolvedValue({ blob: new Blob(['<html>'], { type: 'image/png' }), source: 'host' });
    const done = vi.fn();
    const img = layerOf(c).createTile(coords(1, 1, 5), done) as HTMLImageElement;
    await settle();
    img.dispatchEvent(new Event('error'));
    expect(done).toHaveBeenCalledTimes(1);
    expect(done.mock.calls[0][0]).toBeInstanceOf(Error);
    expect(c.puts).toEqual([]);
  });

  it('that cannot be read is shown from its address and not stored; an error status fails it', async () => {
    const c = fakeCache();
    fetchTile.mockResolvedValueOnce({ blob: null, reason: 'refused' });
    const done = vi.fn();
    const img = layerOf(c).createTile(coords(1, 1, 5), done) as HTMLImageElement;
    await settle();
    expect(img.getAttribute('src')).toBe('http://t.test/5/1/1.png');
    img.dispatchEvent(new Event('load'));
    expect(done).toHaveBeenCalledTimes(1);
    expect(c.puts).toEqual([]);

    fetchTile.mockResolvedValueOnce({ blob: null, reason: 'status' });
    const failed = vi.fn();
    const other = layerOf(c).createTile(coords(2, 1, 5), failed) as HTMLImageElement;
    await settle();
    expect(other.getAttribute('src')).toBeNull();
    expect(failed.mock.calls[0][0]).toBeInstanceOf(Error);
  });
});

it('a hit shows the stored blob without a fetch and stores nothing', async () => {
  const c = fakeCache(true);
  c.stored.set('http://t.test/5/3/4.png', new Blob(['cached']));
  const done = vi.fn();
  const img = layerOf(c).createTile(coords(3, 4, 5), done) as HTMLImageElement;
  await settle();
  expect(img.getAttribute('src')).toMatch(/^blob:/);
  img.dispatchEvent(new Event('load'));
  expect(done).toHaveBeenCalledTimes(1);
  expect(fetchTile).not.toHaveBeenCalled();
  expect([c.puts, c.queued]).toEqual([[], []]);
});

it('a tile Leaflet drops while its bytes are on the way aborts the fetch and never reports', async () => {
  const c = fakeCache();
  let signal: AbortSignal | undefined;
  let answer: (t: FetchedTile) => void = () => {};
  fetchTile.mockImplementation((_url, s) => {
    signal = s;
    return new Promise((r) => (answer = r));
  });
  const layer = layerOf(c);
  const done = vi.fn();
  const img = layer.createTile(coords(1, 2, 5), done) as HTMLImageElement;
  await settle();
  layer.fire('tileunload', { tile: img, coords: coords(1, 2, 5) });
  expect(signal?.aborted).toBe(true);
  answer({ blob: null, reason: 'aborted' });
  await settle();
  expect(done).not.toHaveBeenCalled();
  expect(img.getAttribute('src')).toBeNull();
});

it('a tile dropped while its blob decodes releases the object URL', async () => {
  const c = fakeCache();
  fetchTile.mockResolvedValue({ blob: new Blob(['png']), source: 'web' });
  const layer = layerOf(c);
  const done = vi.fn();
  const img = layer.createTile(coords(1, 2, 5), done) as HTMLImageElement;
  await settle();
  expect(live.size).toBe(1);
  layer.fire('tileabort', { tile: img, coords: coords(1, 2, 5) });
  expect(live.size).toBe(0);
  img.dispatchEvent(new Event('load'));
  expect(done).not.toHaveBeenCalled();
  expect(c.puts).toEqual([]);
});
