// Large-track benchmark: a 200,000-point track on the map in Debian chromium. Prints the time to
// create and first draw it, then for 20 instant pans and zooms at zoom 12 and at zoom 16 the time
// from the move until two frames later (the move-end work, the viewport markers and the canvas
// redraw), and the page's JS heap before and after.
//   node bench/large-track/run.mjs [--points N] [--point-size PX] [--width W] [--height H]
// (--point-size 0 measures the line alone, without viewport markers)
// Needs the built test profile (interface and velmora-server) like the browser suites.
import { chromium } from '@playwright/test';
import { execFileSync } from 'node:child_process';
import { parseArgs } from 'node:util';
import { startMapServices } from '../../e2e/support/map-services.mjs';
import { defaultRoot, startStaticServer } from '../../e2e/support/static-server.mjs';

const { values } = parseArgs({
  options: {
    points: { type: 'string', default: '200000' },
    'point-size': { type: 'string', default: '3' },
    width: { type: 'string', default: '1600' },
    height: { type: 'string', default: '1000' },
  },
});
const count = Number(values.points);
const pointSize = Number(values['point-size']);
const viewport = { width: Number(values.width), height: Number(values.height) };

const chromiumPath = process.env.CHROMIUM_PATH ?? execFileSync('sh', ['-c', 'command -v chromium || echo /usr/bin/chromium'], { encoding: 'utf8' }).trim();
// The tiles only fill the background; when the loopback services already run (a browser suite
// at the same time), the page uses those.
let services = null;
try {
  services = await startMapServices({ tileDelayMs: 0, quiet: true });
} catch (error) {
  if (error?.code !== 'EADDRINUSE') throw error;
}
const served = await startStaticServer(defaultRoot());
const browser = await chromium.launch({ executablePath: chromiumPath });
const page = await browser.newPage({ viewport });
await page.addInitScript(() => localStorage.setItem('vmd-onboarding-done', '1'));
const cdp = await page.context().newCDPSession(page);

async function heapMb() {
  await cdp.send('HeapProfiler.collectGarbage');
  const { usedSize } = await cdp.send('Runtime.getHeapUsage');
  return usedSize / 1048576;
}

/** A winding track around Moscow: a seeded random walk of about 10 m steps. */
const createAndDraw = (n, pointSize) =>
  page.evaluate(
    ([n, pointSize]) =>
      new Promise((resolve) => {
        let seed = 12345;
        const rnd = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
        const points = new Array(n);
        let lat = 55.6;
        let lng = 37.3;
        let heading = 0;
        for (let i = 0; i < n; i++) {
          heading += (rnd() - 0.5) * 0.6;
          lat += Math.cos(heading) * 0.00009;
          lng += Math.sin(heading) * 0.00015;
          points[i] = { lat, lng };
        }
        const t0 = performance.now();
        const id = window.app.createTrackFromPoints(points, 'Большой трек', { pointSize });
        const created = performance.now() - t0;
        requestAnimationFrame(() => requestAnimationFrame(() => resolve({ id, created, drawn: performance.now() - t0 })));
      }),
    [n, pointSize],
  );

/** Milliseconds from an instant move until two frames have been produced after it. */
const move = (lat, lng, zoom) =>
  page.evaluate(
    ([lat, lng, zoom]) =>
      new Promise((resolve) => {
        const t0 = performance.now();
        window.app.setMapView(lat, lng, zoom, false);
        const sync = performance.now() - t0;
        requestAnimationFrame(() => requestAnimationFrame(() => resolve({ sync, total: performance.now() - t0 })));
      }),
    [lat, lng, zoom],
  );

/** 20 moves at one zoom: half-screen pans along the track, with a zoom out and back in between. */
async function tour(zoom, around) {
  const rows = [];
  for (let i = 0; i < 20; i++) {
    const p = around[Math.floor((i * around.length) / 20)];
    const z = i % 5 === 4 ? zoom - 1 : zoom;
    rows.push(await move(p.lat, p.lng, z));
  }
  const m = await page.evaluate(() => window.app.getTracksStatus().tracks[0].markers);
  return { rows, markers: m };
}

function summary(label, rows) {
  const totals = rows.map((r) => r.total).sort((a, b) => a - b);
  const syncs = rows.map((r) => r.sync).sort((a, b) => a - b);
  const pct = (list, p) => list[Math.min(list.length - 1, Math.floor((p / 100) * list.length))];
  const over = rows.filter((r) => r.sync > 16).length;
  console.log(
    `${label.padEnd(9)} move work ms: median ${pct(syncs, 50).toFixed(1)}, p90 ${pct(syncs, 90).toFixed(1)}, max ${syncs[syncs.length - 1].toFixed(1)}; ` +
      `to second frame: median ${pct(totals, 50).toFixed(1)}, max ${totals[totals.length - 1].toFixed(1)}; over 16 ms: ${over}/20`,
  );
}

try {
  await page.goto(served.url);
  await page.waitForFunction(() => typeof window.app === 'object');
  await move(55.62, 37.35, 12);
  const heapBefore = await heapMb();
  const made = await createAndDraw(count, pointSize);
  const heapAfter = await heapMb();
  // positions along the track to pan over
  const along = await page.evaluate((id) => {
    const s = window.app.collectState().tracks.find((t) => t.id === id);
    const out = [];
    for (let i = 0; i < s.points.length; i += Math.max(1, Math.floor(s.points.length / 40))) out.push(s.points[i]);
    return out;
  }, made.id);
  const z12 = await tour(12, along);
  const z16 = await tour(16, along);
  const heapEnd = await heapMb();
  console.log(`large-track: ${count.toLocaleString('en-US')} points of size ${pointSize}, viewport ${viewport.width}×${viewport.height}`);
  console.log(`create ${made.created.toFixed(0)} ms, create and first draw ${made.drawn.toFixed(0)} ms`);
  summary('zoom 12', z12.rows);
  summary('zoom 16', z16.rows);
  console.log(`markers on the map after the zoom 12 tour ${z12.markers}, after the zoom 16 tour ${z16.markers}`);
  console.log(`JS heap MB: before ${heapBefore.toFixed(1)}, with the track ${heapAfter.toFixed(1)}, after the tours ${heapEnd.toFixed(1)}`);
} finally {
  await browser.close();
  await served.close();
  await services?.stop();
}
process.exit(0);
