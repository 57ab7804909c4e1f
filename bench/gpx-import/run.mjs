// GPX import: one track of 100,000 points (with ele and time) and one file of 5,000 waypoints.
// Prints the parse time and the model time (Node), the time from dropping the file on the map to the
// first frame drawn after the import, and the peak JS heap during it (Debian chromium, the built test
// document), and GPSBabel's time to convert the same track to PLT as the peer figure (with the ratio).
//   VELMORA_BUILD_DIR=build/test node bench/gpx-import/run.mjs
import { chromium } from '@playwright/test';
import { build } from 'esbuild';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { startMapServices } from '../../e2e/support/map-services.mjs';
import { defaultRoot, startStaticServer } from '../../e2e/support/static-server.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const work = mkdtempSync(path.join(tmpdir(), 'velmora-gpx-bench-'));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const timed = (fn) => {
  const t0 = performance.now();
  const value = fn();
  return { ms: performance.now() - t0, value };
};

// The readers, writers and model, bundled for Node.
const entry = path.join(work, 'entry.ts');
writeFileSync(entry, `export * from ${JSON.stringify(path.join(root, 'interface/formats/index.ts'))};
export { makeTrackRecord, addWaypointRecord, appendTrack } from ${JSON.stringify(path.join(root, 'interface/model/index.ts'))};`);
const out = await build({
  entryPoints: [entry], bundle: true, format: 'esm', platform: 'neutral', target: 'es2020', write: false, logLevel: 'error',
  define: { __VMD_BUILD__: JSON.stringify({ settings: { GPX_EXTENSION_HOST: 'velmora.ru' }, libraries: {}, version: '', product: '', appIdentifier: '', profile: 'test' }) },
});
writeFileSync(path.join(work, 'lib.mjs'), out.outputFiles[0].text);
const lib = await import(pathToFileURL(path.join(work, 'lib.mjs')).href);

// The two files, written by this program's own writers.
const points = [];
const pointsData = [];
const start = Date.parse('2026-06-01T06:00:00.000Z');
for (let i = 0; i < 100_000; i++) {
  points.push({ lat: 55 + Math.sin(i / 5000) * 0.5 + i * 1e-6, lng: 37 + Math.cos(i / 7000) * 0.5 + i * 1e-6 });
  pointsData.push({ ele: 150 + 30 * Math.sin(i / 300), time: new Date(start + i * 2000).toISOString() });
}
const track = Object.assign(lib.makeTrackRecord(points, 'Бенч'), { pointsData });
const trackGpx = lib.buildTracksGPX([track]);
const waypointsData = [];
for (let i = 0; i < 5000; i++) {
  waypointsData.push({ id: `wp-${i}`, num: i + 1, name: `КП ${i + 1}`, desc: 'описание', icon: '⬤', color: '#df7a4a', radius: 30,
    lat: 55 + (i % 100) * 0.01, lng: 37 + Math.floor(i / 100) * 0.01,
    createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-01T00:00:00.000Z', source: 'desktop', syncedAt: null });
}
const waypointGpx = lib.buildWaypointsGPX(waypointsData);
const trackFile = path.join(work, 'track.gpx');
writeFileSync(trackFile, trackGpx);

// Node: parse and model.
const parseTrack = median([0, 1, 2].map(() => timed(() => lib.parseGpx(trackGpx)).ms));
const parseWpts = median([0, 1, 2].map(() => timed(() => lib.parseGpx(waypointGpx)).ms));
const parsedTrack = lib.parseGpx(trackGpx).tracks[0];
const parsedWpts = lib.parseGpx(waypointGpx).waypoints;
const modelTrack = timed(() => lib.appendTrack(Object.assign(lib.makeTrackRecord(parsedTrack.points, parsedTrack.name), { pointsData: parsedTrack.pointsData }))).ms;
const modelWpts = timed(() => { for (const w of parsedWpts) lib.addWaypointRecord({ lat: w.lat, lng: w.lng }, w.name, { desc: w.desc }); }).ms;

// GPSBabel, the peer: the same track to PLT.
const babel = median([0, 1, 2].map(() => timed(() => execFileSync('gpsbabel', ['-t', '-i', 'gpx', '-f', trackFile, '-o', 'ozi', '-F', path.join(work, 'babel.wpt')])).ms));

// Chromium: drop each file on the map of the built document.
const chromiumPath = process.env.CHROMIUM_PATH ?? execFileSync('sh', ['-c', 'command -v chromium || echo /usr/bin/chromium'], { encoding: 'utf8' }).trim();
const services = await startMapServices({ quiet: true });
const served = await startStaticServer(defaultRoot());
const browser = await chromium.launch({ executablePath: chromiumPath });
const figures = {};
try {
  for (const [label, name, text] of [['track', 'track.gpx', trackGpx], ['waypoints', 'points.gpx', waypointGpx]]) {
    const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
    await page.addInitScript(() => localStorage.setItem('vmd-onboarding-done', '1'));
    await page.goto(served.url);
    await page.waitForFunction(() => typeof window.app === 'object');
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('HeapProfiler.collectGarbage');
    const before = (await cdp.send('Runtime.getHeapUsage')).usedSize;
    let peak = before;
    let sampling = true;
    const sampler = (async () => {
      while (sampling) {
        peak = Math.max(peak, (await cdp.send('Runtime.getHeapUsage')).usedSize);
        await new Promise((r) => setTimeout(r, 20));
      }
    })();
    const ms = await page.evaluate(async ([fileName, body]) => {
      const dt = new DataTransfer();
      dt.items.add(new File([body], fileName));
      const map = document.getElementById('map');
      const toast = document.getElementById('toast');
      toast.textContent = '';
      const t0 = performance.now();
      map.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
      while (!toast.textContent.startsWith('✓')) await new Promise((r) => setTimeout(r, 5));
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      return performance.now() - t0;
    }, [name, text]);
    sampling = false;
    await sampler;
    figures[label] = { ms, heapMiB: (peak - before) / 2 ** 20, peakMiB: peak / 2 ** 20 };
    await page.close();
  }
} finally {
  await browser.close();
  await served.close();
  await services.stop();
  rmSync(work, { recursive: true, force: true });
}

const f = (x) => x.toFixed(0).padStart(6);
console.log('gpx-import (100,000-point track with ele and time; 5,000 waypoints)');
console.log(`  parse (Node):            track ${f(parseTrack)} ms   waypoints ${f(parseWpts)} ms`);
console.log(`  model (Node):            track ${f(modelTrack)} ms   waypoints ${f(modelWpts)} ms`);
console.log(`  drop → drawn (chromium): track ${f(figures.track.ms)} ms   waypoints ${f(figures.waypoints.ms)} ms`);
console.log(`  peak JS heap growth:     track ${f(figures.track.heapMiB)} MiB  waypoints ${f(figures.waypoints.heapMiB)} MiB`);
console.log(`  GPSBabel GPX → PLT (track): ${babel.toFixed(0)} ms; our parse / GPSBabel = ${(parseTrack / babel).toFixed(2)}`);
