// Map pan benchmark: in chromium with a large viewport, 20 programmatic pans and zooms over the
// loopback tile server; for each, the time until the map has settled (no move or zoom animation,
// every tile image loaded) and the tiles requested, of which "wasted" are those that are not
// among the tiles shown once it has settled (aborted, superseded or off-screen requests).
//   node bench/map-pan/run.mjs [--delay MS] [--width W] [--height H] [--animate]
// Needs the built test profile (interface and velmora-server) like the browser suites.
import { chromium } from '@playwright/test';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { startMapServices } from '../../e2e/support/map-services.mjs';
import { defaultRoot, startStaticServer } from '../../e2e/support/static-server.mjs';

const { values } = parseArgs({
  options: {
    delay: { type: 'string', default: '25' },
    width: { type: 'string', default: '2560' },
    height: { type: 'string', default: '1440' },
    animate: { type: 'boolean', default: true },
    'no-animate': { type: 'boolean', default: false },
  },
});
const animate = values.animate && !values['no-animate'];
const delayMs = Number(values.delay);
const viewport = { width: Number(values.width), height: Number(values.height) };

// A tour around Moscow: pans of about half a screen, zooms in and out, a jump.
const MOVES = [
  [55.75, 37.8, 10], [55.85, 37.8, 10], [55.85, 37.55, 10], [55.85, 37.55, 11], [55.8, 37.55, 11],
  [55.8, 37.7, 11], [55.8, 37.7, 12], [55.77, 37.7, 12], [55.77, 37.62, 12], [55.77, 37.62, 13],
  [55.76, 37.6, 13], [55.76, 37.6, 12], [55.7, 37.6, 12], [55.7, 37.6, 11], [55.7, 37.3, 11],
  [55.7, 37.3, 10], [55.5, 37.3, 10], [55.5, 37.3, 9], [55.75, 37.62, 9], [55.75, 37.62, 10],
];

const chromiumPath = process.env.CHROMIUM_PATH ?? execFileSync('sh', ['-c', 'command -v chromium || echo /usr/bin/chromium'], { encoding: 'utf8' }).trim();
const services = await startMapServices({ tileDelayMs: delayMs, quiet: true });
const served = await startStaticServer(defaultRoot());
const browser = await chromium.launch({ executablePath: chromiumPath });
const context = await browser.newContext({ viewport });
const client = `bench-${process.pid}`;
await context.addCookies([{ name: 'vmd-client', value: client, domain: '127.0.0.1', path: '/' }]);
const page = await context.newPage();
await page.addInitScript(() => localStorage.setItem('vmd-onboarding-done', '1'));

const log = async () => (await (await fetch(`${services.addresses.tiles}/__log?client=${client}`)).json()).entries;

/** Resolves with the milliseconds until the map is still and every tile image has loaded. */
const settle = (move) =>
  page.evaluate(
    ([lat, lng, zoom, anim]) =>
      new Promise((resolve) => {
        const map = document.getElementById('map');
        const t0 = performance.now();
        window.app.setMapView(lat, lng, zoom, anim);
        let quiet = 0;
        const check = () => {
          const busy =
            map.classList.contains('leaflet-zoom-anim') ||
            map.querySelector('.leaflet-pan-anim') !== null ||
            [...map.querySelectorAll('.leaflet-tile-container img.leaflet-tile')].some((img) => !img.classList.contains('leaflet-tile-loaded'));
          quiet = busy ? 0 : quiet + 1;
          // Three still frames in a row: a frame alone can fall between a move end and the next tiles.
          if (quiet >= 3) resolve(performance.now() - t0);
          else requestAnimationFrame(check);
        };
        requestAnimationFrame(check);
      }),
    [...move, animate],
  );

/** z/x/y of the loaded tile images inside the viewport. */
const shownTiles = () =>
  page.evaluate(() => {
    const box = document.getElementById('map').getBoundingClientRect();
    const keys = [];
    for (const img of document.querySelectorAll('#map img.leaflet-tile.leaflet-tile-loaded')) {
      const r = img.getBoundingClientRect();
      if (r.right <= box.left || r.left >= box.right || r.bottom <= box.top || r.top >= box.bottom) continue;
      const m = new URL(img.src).pathname.match(/\/(\d+)\/(\d+)\/(\d+)\.png$/);
      if (m) keys.push(`${m[1]}/${m[2]}/${m[3]}`);
    }
    return keys;
  });

try {
  await page.goto(served.url);
  await page.waitForFunction(() => typeof window.app === 'object' && document.querySelectorAll('#map img.leaflet-tile-loaded').length > 0);
  await settle([55.75, 37.62, 10]);
  const rows = [];
  for (const move of MOVES) {
    const before = (await log()).length;
    const ms = await settle(move);
    await page.waitForTimeout(delayMs + 30); // requests already sent but not yet answered reach the log
    const requests = (await log()).slice(before).filter((e) => e.tile);
    const shown = new Set(await shownTiles());
    const keys = requests.map((e) => `${e.tile.z}/${e.tile.x}/${e.tile.y}`);
    const wasted = keys.filter((k) => !shown.has(k)).length;
    const duplicates = keys.length - new Set(keys).size;
    rows.push({ move: move.join(','), ms, requested: keys.length, wasted, duplicates });
  }
  const sum = (k) => rows.reduce((s, r) => s + r[k], 0);
  const sorted = rows.map((r) => r.ms).sort((a, b) => a - b);
  const pct = (p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
  console.log(`map-pan: viewport ${viewport.width}×${viewport.height}, tile latency ${delayMs} ms, ${animate ? 'animated' : 'instant'} moves`);
  console.log('move (lat,lng,zoom)        settle ms  requested  wasted  duplicates');
  for (const r of rows) console.log(`${r.move.padEnd(26)} ${r.ms.toFixed(0).padStart(9)} ${String(r.requested).padStart(10)} ${String(r.wasted).padStart(7)} ${String(r.duplicates).padStart(11)}`);
  console.log(`settle ms: median ${pct(50).toFixed(0)}, p90 ${pct(90).toFixed(0)}, total ${sum('ms').toFixed(0)}`);
  console.log(`tiles per settle: requested ${(sum('requested') / rows.length).toFixed(1)}, wasted ${(sum('wasted') / rows.length).toFixed(1)} (${((100 * sum('wasted')) / Math.max(1, sum('requested'))).toFixed(1)}% of ${sum('requested')})`);
} finally {
  await browser.close();
  await served.close();
  await services.stop();
}
process.exit(0);
