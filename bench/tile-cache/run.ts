// The tile cache in the real host: 20,000 tiles written into the cache's store, then a pan over
// them with the network dead (hit latency from Leaflet's tile start to the tile's load, median and
// p99); one eviction pass in a store of 100,000 records; requests to the tile service per displayed
// tile on misses, for a service with and without cross-origin permission (goal 1.0).
//   VELMORA_BUILD_DIR=build/test npx vite-node bench/tile-cache/run.ts   (under xvfb-run and dbus-run-session)
import { startApp, type RunningApp } from '../../e2e/host/harness';
import { startCountingTileServer } from '../../e2e/support/counting-tile-server';

const STORED = Number(process.env.BENCH_CACHE_TILES ?? 20000);
const EVICT_RECORDS = Number(process.env.BENCH_EVICT_RECORDS ?? 100000);
const ZOOM = 15;
// Which phases run (all by default): hits, misses, evict.
const PHASES = new Set((process.env.BENCH_PHASES ?? 'hits,misses,evict').split(','));
// The block of stored tiles: columns from X0, rows from Y0 (around 60° N, 30° E at zoom 15).
const X0 = 19100;
const Y0 = 9400;
const COLS = 200;

const server = await startCountingTileServer(18470);

const tileUrl = (x: number, y: number) => `${server.origin}/osm-${'abc'[Math.abs(x + y) % 3]}/${ZOOM}/${x}/${y}.png`;
const lng = (x: number, z: number) => (x / 2 ** z) * 360 - 180;
const lat = (y: number, z: number) => (Math.atan(Math.sinh(Math.PI * (1 - (2 * y) / 2 ** z))) * 180) / Math.PI;

const percentile = (sorted: number[], p: number) => sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];

/** Writes records of the cache's shape (bytes and type) straight into its store, in transactions of 500. */
async function fill(app: RunningApp, urls: string[], claimedSize: number | null): Promise<number> {
  let ms = 0;
  for (let i = 0; i < urls.length; i += 2000) ms += await fillPart(app, urls.slice(i, i + 2000), claimedSize, i);
  return ms;
}

async function fillPart(app: RunningApp, urls: string[], claimedSize: number | null, first: number): Promise<number> {
  return app.session.run<number>(
    `const [urls, claimed, first] = args;
     const png = new Uint8Array(await (await fetch(urls[0], { mode: 'cors' })).arrayBuffer());
     const db = await new Promise((res, rej) => { const r = indexedDB.open('vmd-tile-cache', 1); r.onsuccess = () => res(r.result); r.onerror = () => rej(r.error); });
     const t0 = performance.now();
     for (let i = 0; i < urls.length; i += 500) {
       await new Promise((res, rej) => {
         const tx = db.transaction('tiles', 'readwrite');
         const store = tx.objectStore('tiles');
         for (const [k, url] of urls.slice(i, i + 500).entries()) {
           store.put({ url, bytes: png.buffer.slice(0), type: 'image/png', size: claimed ?? png.byteLength, layerName: 'OpenStreetMap', lastAccess: first + i + k, accessCount: 1, createdAt: first + i + k });
         }
         tx.oncomplete = res; tx.onerror = () => rej(tx.error);
       });
     }
     const ms = performance.now() - t0;
     db.close();
     return ms;`,
    urls,
    claimedSize,
    first,
  );
}

/**
 * Views each place in turn; the time of every tile from its image joining the tile pane (right
 * after the layer made it) to Leaflet marking it loaded.
 */
async function pan(app: RunningApp, views: Array<[number, number]>, zoom: number): Promise<{ ms: number[]; loaded: number; failed: number }> {
  const all = { ms: [] as number[], loaded: 0, failed: 0 };
  for (let i = 0; i < views.length; i += 3) {
    const part = await panPart(app, views.slice(i, i + 3), zoom);
    all.ms.push(...part.ms);
    all.loaded += part.loaded;
    all.failed += part.failed;
  }
  return all;
}

async function panPart(app: RunningApp, views: Array<[number, number]>, zoom: number): Promise<{ ms: number[]; loaded: number; failed: number }> {
  return app.session.run(
    `const [views, zoom] = args;
     const pane = document.querySelector('.leaflet-tile-pane');
     const started = new Map(); const ms = []; let loaded = 0;
     const seen = new WeakSet();
     const observer = new MutationObserver((records) => {
       const now = performance.now();
       for (const r of records) {
         if (r.type === 'childList') for (const n of r.addedNodes) { if (n.tagName === 'IMG') started.set(n, now); }
         else if (r.target.tagName === 'IMG' && r.target.classList.contains('leaflet-tile-loaded') && !seen.has(r.target)) {
           seen.add(r.target); loaded++;
           const t = started.get(r.target); if (t !== undefined) ms.push(now - t);
         }
       }
     });
     observer.observe(pane, { childList: true, subtree: true, attributes: true, attributeFilter: ['class'] });
     let failed = 0;
     for (const [la, ln] of views) {
       app.setMapView(la, ln, zoom);
       for (let i = 0; i < 250; i++) {
         await new Promise((r) => setTimeout(r, 20));
         const imgs = [...document.querySelectorAll('.leaflet-tile-pane img.leaflet-tile')];
         const pending = imgs.filter((img) => !img.classList.contains('leaflet-tile-loaded') && !(img.complete && img.naturalWidth === 0 && img.style.opacity === '1'));
         if (imgs.length && !pending.length) { failed += imgs.filter((img) => !img.classList.contains('leaflet-tile-loaded')).length; break; }
       }
     }
     observer.disconnect();
     return { ms, loaded, failed };`,
    views,
    zoom,
  );
}

const app = await startApp();
try {
  // Wait for the start-up view so that its tiles do not count below.
  await new Promise((r) => setTimeout(r, 1500));

  if (PHASES.has('hits')) {
    const urls: string[] = [];
    for (let i = 0; i < STORED; i++) urls.push(tileUrl(X0 + (i % COLS), Y0 + Math.floor(i / COLS)));
    const storeMs = await fill(app, urls, null);
    console.log(`tile cache: ${STORED} tiles stored in ${(storeMs / 1000).toFixed(1)} s (${((STORED / storeMs) * 1000).toFixed(0)} tiles/s)`);

    server.reset();
    server.set({ down: true });
    const views: Array<[number, number]> = [];
    for (let i = 0; i < 30; i++) views.push([lat(Y0 + 5 + ((i * 7) % 80), ZOOM), lng(X0 + 8 + ((i * 13) % 180), ZOOM)]);
    const hits = await pan(app, views, ZOOM);
    const sorted = [...hits.ms].sort((a, b) => a - b);
    console.log(
      `  hits with the network down: ${hits.loaded} tiles, ${hits.failed} failed, median ${percentile(sorted, 0.5).toFixed(1)} ms, p99 ${percentile(sorted, 0.99).toFixed(1)} ms; requests that reached the server: ${[...server.hits.values()].reduce((a, b) => a + b, 0)}`,
    );
  }

  // Misses: requests per displayed tile.
  server.set({ down: false });
  if (PHASES.has('misses')) {
    // Without permission first: the first tiles of a service the web view may not read.
    for (const cors of [false, true]) {
      server.reset();
      server.set({ cors });
      const missViews: Array<[number, number]> = [];
      for (let i = 0; i < 10; i++) missViews.push([lat(2000 + i * 40 + (cors ? 0 : 600), 13), lng(3000 + i * 40, 13)]);
      const misses = await pan(app, missViews, 13);
      const requests = [...server.hits.entries()].filter(([p]) => /\/\d+\/\d+\/\d+\.png$/.test(p)).reduce((a, [, n]) => a + n, 0);
      console.log(
        `  misses, ${cors ? 'with' : 'without'} cross-origin permission: ${misses.loaded} tiles shown, ${requests} requests, ${(requests / misses.loaded).toFixed(3)} requests per tile`,
      );
    }
  }

  if (PHASES.has('evict')) {
    // Eviction: 100,000 records that say 11 KiB each (1.05 GiB) under a 1 GiB limit; the next store starts the pass.
    server.set({ cors: true });
    await app.session.run('app.setCacheMaxSize(1);');
    const evictUrls = Array.from({ length: EVICT_RECORDS }, (_, i) => `${server.origin}/osm-a/18/${i % 1000}/${Math.floor(i / 1000)}.png`);
    await app.session.run(`const db = await new Promise((res) => { const r = indexedDB.open('vmd-tile-cache', 1); r.onsuccess = () => res(r.result); });
      await new Promise((res) => { const tx = db.transaction('tiles', 'readwrite'); tx.objectStore('tiles').clear(); tx.oncomplete = res; }); db.close();`);
    const fillMs = await fill(app, evictUrls, 11 * 1024);
    // The records went in past the cache, so its totals are counted afresh (the tab's full scan).
    const scanStart = performance.now();
    await app.session.run('void app.updateCacheUI();');
    for (let i = 0; i < 2400; i++) {
      await new Promise((r) => setTimeout(r, 500));
      if ((await app.session.run<{ tileCount: number }>('return app.getTileCacheStatus();')).tileCount >= EVICT_RECORDS) break;
    }
    const scanMs = performance.now() - scanStart;
    const before = await app.session.run<{ tileCount: number; maxBytes: number }>('return app.getTileCacheStatus();');
    const target = 0.85 * before.maxBytes;
    const t0 = performance.now();
    await app.session.run('app.setMapView(args[0], args[1], 16);', 10.5, 20.5);
    let now = await app.session.run<{ tileCount: number; totalSize: number }>('return app.getTileCacheStatus();');
    while (now.totalSize > target && performance.now() - t0 < 180_000) {
      await new Promise((r) => setTimeout(r, 200));
      now = await app.session.run('return app.getTileCacheStatus();');
    }
    const ms = performance.now() - t0;
    console.log(
      `  eviction: ${before.tileCount} records (written in ${(fillMs / 1000).toFixed(1)} s, counted by the tab's full scan in ${(scanMs / 1000).toFixed(1)} s), a pass down to 85 % of 1 GiB left ${now.tileCount}: ${now.totalSize <= target ? `${ms.toFixed(0)} ms` : `not done after ${ms.toFixed(0)} ms`} from the view change (a tile's fetch and store included, read every 200 ms)`,
    );
  }
} finally {
  await app.stop();
  await server.close();
}
