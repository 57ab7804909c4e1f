// @vitest-environment node
import { IDBFactory, IDBKeyRange } from 'fake-indexeddb';
import { describe, expect, it } from 'vitest';
import { GIB } from './settings';
import { ACCESS_FLUSH_CHUNK, CACHE_DB_NAME, TILE_STORE, TileCache, type TileRecord } from './store';

// The page has it as a global; the store uses it for its paged scan.
globalThis.IDBKeyRange ??= IDBKeyRange;

interface Rig {
  cache: TileCache;
  factory: IDBFactory;
  clock: { now: number };
  stored: { text: string | null };
  fetched: string[];
}

function rig(settings: string | null = null, factory = new IDBFactory()): Rig {
  const clock = { now: 1000 };
  const stored = { text: settings };
  const fetched: string[] = [];
  const cache = new TileCache({
    indexedDB: () => factory,
    now: () => clock.now,
    readSettings: () => stored.text,
    writeSettings: (t) => {
      stored.text = t;
    },
    fetchForPrefetch: async (url) => {
      fetched.push(url);
      return new Blob([url], { type: 'image/png' });
    },
    wait: () => Promise.resolve(),
  });
  return { cache, factory, clock, stored, fetched };
}

const tile = (text: string) => new Blob([text], { type: 'image/png' });

async function records(cache: TileCache): Promise<TileRecord[]> {
  const tx = cache.db!.transaction(TILE_STORE, 'readonly');
  const request = tx.objectStore(TILE_STORE).getAll();
  return new Promise((resolve) => {
    request.onsuccess = () => resolve(request.result as TileRecord[]);
  });
}

describe('opening', () => {
  it('creates the store with its indexes, reads the settings and counts what is there', async () => {
    const factory = new IDBFactory();
    const first = rig(null, factory);
    await first.cache.open();
    await first.cache.put('a', tile('aaaa'), 'OSM');
    await first.cache.put('b', tile('bb'), 'OSM');
    first.cache.db!.close();

    const second = rig('{"enabled":true,"maxSizeGB":5,"prefetch":true}', factory);
    await second.cache.open();
    expect([...second.cache.db!.transaction(TILE_STORE).objectStore(TILE_STORE).indexNames].sort()).toEqual(['by-access', 'by-layer']);
    expect(second.cache._tileCount).toBe(2);
    expect(second.cache._totalSize).toBe(6);
    expect(second.cache._maxBytes).toBe(5 * GIB);
    expect(second.cache._prefetch).toBe(true);
  });

  it('without IndexedDB carries on without a cache and keeps the default settings', async () => {
    const { cache } = rig('{"enabled":false}');
    (cache as unknown as { deps: { indexedDB: () => undefined } }).deps.indexedDB = () => undefined;
    await cache.open();
    expect(cache.db).toBeNull();
    expect(cache._enabled).toBe(true);
    expect(await cache.get('a')).toBeNull();
    await cache.put('a', tile('x'), 'L'); // nothing to do, no rejection
  });

  it('with enabled false reads and writes nothing', async () => {
    const { cache } = rig('{"enabled":false}');
    await cache.open();
    await cache.put('a', tile('x'), 'L');
    expect(cache._tileCount).toBe(0);
    expect(await cache.get('a')).toBeNull();
  });
});

describe('reading and storing', () => {
  it('a tile stored again keeps createdAt, counts one more access, and leaves the count as it was', async () => {
    const { cache, clock } = rig();
    await cache.open();
    await cache.put('t', tile('one'), 'OSM');
    clock.now = 2000;
    await cache.put('t', tile('longer'), 'OSM');
    const [r] = await records(cache);
    expect(r).toMatchObject({ url: 't', createdAt: 1000, lastAccess: 2000, accessCount: 2, size: 6, layerName: 'OSM' });
    expect(cache._tileCount).toBe(1);
    expect(cache._totalSize).toBe(6);
  });

  it('a hit refreshes the access data and counts; a miss only counts; has touches nothing', async () => {
    const { cache, clock } = rig();
    await cache.open();
    await cache.put('t', tile('abc'), '');
    clock.now = 5000;
    expect(await cache.has('t')).toBe(true);
    expect(await cache.has('u')).toBe(false);
    expect(cache._sessionHits + cache._sessionMisses).toBe(0);
    const blob = await cache.get('t');
    expect(await blob!.text()).toBe('abc');
    expect(await cache.get('u')).toBeNull();
    expect([cache._sessionHits, cache._sessionMisses]).toEqual([1, 1]);
    expect((await records(cache))[0].accessCount).toBe(1);
    await cache.flushAccess();
    const [r] = await records(cache);
    expect(r).toMatchObject({ lastAccess: 5000, accessCount: 2, layerName: 'unknown' });
  });

  it('repeated hits of a tile add up to one write, and more pending tiles than one write holds all land', async () => {
    const { cache, clock } = rig();
    await cache.open();
    const count = ACCESS_FLUSH_CHUNK * 2 + 3;
    for (let i = 0; i < count; i++) await cache.put(`t${i}`, tile('x'), 'L');
    clock.now = 7000;
    for (let i = 0; i < count; i++) await cache.get(`t${i}`);
    clock.now = 8000;
    await cache.get('t0');
    await cache.get('t0');
    await cache.flushAccess();
    const byUrl = new Map((await records(cache)).map((r) => [r.url, r]));
    expect(byUrl.get('t0')).toMatchObject({ lastAccess: 8000, accessCount: 4 });
    expect([...byUrl.values()].filter((r) => r.url !== 't0' && (r.lastAccess !== 7000 || r.accessCount !== 2))).toEqual([]);
  });

  it('keeps bytes, not blobs; a record of an older run that holds a blob is read and rewritten with its bytes', async () => {
    const { cache, clock } = rig();
    await cache.open();
    await cache.put('new', tile('fresh'), 'L');
    const tx = cache.db!.transaction(TILE_STORE, 'readwrite');
    tx.objectStore(TILE_STORE).put({ url: 'old', blob: tile('kept'), size: 4, layerName: 'L', lastAccess: 500, accessCount: 3, createdAt: 1 });
    await new Promise((r) => (tx.oncomplete = r));
    clock.now = 9000;
    const [fresh, kept] = [await cache.get('new'), await cache.get('old')];
    expect([await fresh!.text(), fresh!.type, await kept!.text(), kept!.type]).toEqual(['fresh', 'image/png', 'kept', 'image/png']);
    await cache.flushAccess();
    const byUrl = new Map((await records(cache)).map((r) => [r.url, r]));
    for (const url of ['new', 'old']) {
      const r = byUrl.get(url)!;
      expect(r.blob).toBeUndefined();
      expect(r.bytes).toBeInstanceOf(ArrayBuffer);
      expect(r.type).toBe('image/png');
      expect(r.lastAccess).toBe(9000);
    }
    expect(byUrl.get('old')).toMatchObject({ accessCount: 4, size: 4, createdAt: 1 });
    expect(new TextDecoder().decode(byUrl.get('old')!.bytes)).toBe('kept');
  });

  it('lists layers largest first and clears everything', async () => {
    const { cache } = rig();
    await cache.open();
    await cache.put('a1', tile('x'), 'A');
    await cache.put('b1', tile('xxxx'), 'B');
    await cache.put('b2', tile('xxxx'), 'B');
    // A record from elsewhere without a layer name.
    const tx = cache.db!.transaction(TILE_STORE, 'readwrite');
    tx.objectStore(TILE_STORE).put({ url: 'n', blob: tile('xx'), size: 2, lastAccess: 1 });
    await new Promise((r) => (tx.oncomplete = r));
    expect(await cache.getLayerStats()).toEqual([
      { name: 'B', count: 2, size: 8 },
      { name: '?', count: 1, size: 2 },
      { name: 'A', count: 1, size: 1 },
    ]);
    await cache.clearAll();
    expect([cache._tileCount, cache._totalSize]).toEqual([0, 0]);
    await cache.recount();
    expect(await cache.getLayerStats()).toEqual([]);
  });
});

it('with a limit of 1 GiB and 1.1 GiB stored, the next store deletes the oldest tiles until at most 0.85 GiB remain', async () => {
  const { cache } = rig('{"maxSizeGB":1}');
  await cache.open();
  // Eleven records that say they are 0.1 GiB each, accessed in the order of their number.
  const tx = cache.db!.transaction(TILE_STORE, 'readwrite');
  const order = [4, 0, 9, 2, 7, 1, 10, 5, 3, 8, 6];
  for (const i of order) tx.objectStore(TILE_STORE).put({ url: `t${i}`, blob: tile('x'), size: 0.1 * GIB, layerName: 'L', lastAccess: 100 + i, accessCount: 1, createdAt: 1 });
  await new Promise((r) => (tx.oncomplete = r));
  await cache.recount();
  expect(cache._totalSize).toBeCloseTo(1.1 * GIB);

  await cache.put('new', tile('fresh'), 'L');
  for (let i = 0; i < 50 && cache._evicting; i++) await new Promise((r) => setTimeout(r, 5));
  const left = (await records(cache)).map((r) => r.url).sort();
  expect(left).toEqual(['new', 't10', 't3', 't4', 't5', 't6', 't7', 't8', 't9'].sort());
  expect(cache._totalSize).toBeLessThanOrEqual(0.85 * GIB);
  await cache.recount();
  expect(cache._totalSize).toBeCloseTo(0.8 * GIB + 5);
});

it('a large store is counted and evicted in short transactions, and tiles need not wait for the count', async () => {
  const factory = new IDBFactory();
  const first = rig('{"maxSizeGB":1}', factory);
  await first.cache.open();
  // 2,000 records that say 600 KiB each (1.14 GiB): more than one transaction of the scan or the pass holds.
  const claimed = 600 * 1024;
  const tx = first.cache.db!.transaction(TILE_STORE, 'readwrite');
  for (let i = 0; i < 2000; i++) {
    tx.objectStore(TILE_STORE).put({ url: `t${String(i).padStart(4, '0')}`, blob: tile('x'), size: claimed, layerName: 'L', lastAccess: 10_000 - i, accessCount: 1, createdAt: 1 });
  }
  await new Promise((r) => (tx.oncomplete = r));
  first.cache.db!.close();

  const { cache } = rig('{"maxSizeGB":1}', factory);
  const opened = cache.open();
  await cache.ready();
  expect(cache.active).toBe(true);
  expect(cache._tileCount).toBeLessThan(2000);
  await opened;
  expect([cache._tileCount, cache._totalSize]).toEqual([2000, 2000 * claimed]);

  await cache.put('new', tile('fresh'), 'L');
  for (let i = 0; i < 200 && cache._evicting; i++) await new Promise((r) => setTimeout(r, 5));
  const left = (await records(cache)).filter((r) => r.url !== 'new');
  const kept = Math.floor((0.85 * GIB - 5) / claimed);
  expect(left).toHaveLength(kept);
  // The oldest go first: what is left are the records read last (the lowest numbers).
  expect(left.map((r) => r.url).sort()[kept - 1]).toBe(`t${String(kept - 1).padStart(4, '0')}`);
  const counted = cache._totalSize;
  await cache.recount();
  expect(cache._totalSize).toBe(counted);
});

describe('prefetch', () => {
  it('is ignored while off; when on, fetches the newest entry first and skips stored tiles', async () => {
    const { cache, fetched } = rig();
    await cache.open();
    cache.queuePrefetch('p1', 'L');
    expect(cache._prefetchQueue.length).toBe(0);
    cache._prefetch = true;
    await cache.put('p2', tile('already'), 'L');
    cache.queuePrefetch('p1', 'L');
    cache.queuePrefetch('p2', 'L');
    cache.queuePrefetch('p3', 'L');
    for (let i = 0; i < 100 && cache._prefetching; i++) await new Promise((r) => setTimeout(r, 2));
    // p1 was taken by the worker at once; then the newest (p3); p2 was stored already.
    expect(fetched).toEqual(['p1', 'p3']);
    expect(await cache.has('p3')).toBe(true);
  });

  it('clearPrefetchQueue empties the queue', async () => {
    const { cache } = rig('{"prefetch":true}');
    await cache.open();
    for (let i = 0; i < 8; i++) cache.queuePrefetch(`n${i}`, 'L');
    cache.clearPrefetchQueue();
    expect(cache._prefetchQueue.length).toBe(0);
  });
});

it('names its database as the other parts expect', () => expect(CACHE_DB_NAME).toBe('vmd-tile-cache'));
