// Race analysis benchmark: a 100,000-point timed track against a 40-checkpoint route; then the
// panel (cards, table, timeline, charts, map overlays) rendered in chromium.
// Prints the time of a whole report (reading the point times, matching, the legs and the
// overall slice) and of its parts, median of N runs after one warm-up run.
//   node bench/race/run.mjs [runs]
import { build } from 'esbuild';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const runs = Math.max(1, Number(process.argv[2] ?? process.env.BENCH_RUNS ?? 7) || 7);
const POINTS = 100_000;
const CHECKPOINTS = 40;
const MISSED = [13, 29]; // checkpoints put 600 m off the track, so the search runs to its end

async function loadRace() {
  const out = await build({
    entryPoints: [path.join(root, 'interface/race/index.ts')],
    bundle: true,
    format: 'esm',
    platform: 'neutral',
    target: 'es2020',
    write: false,
    logLevel: 'error',
  });
  const dir = mkdtempSync(path.join(tmpdir(), 'velmora-race-bench-'));
  const file = path.join(dir, 'race.mjs');
  writeFileSync(file, out.outputFiles[0].text);
  try {
    return await import(pathToFileURL(file).href);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// small deterministic generator (mulberry32), so every run measures the same track
function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const M_LAT = 180 / (Math.PI * 6_371_000);

function makeTrack() {
  const rnd = random(9);
  const points = [];
  const pointsData = [];
  let lat = 55.75;
  let lng = 37.6;
  let heading = 0.3;
  let speed = 8;
  let ele = 150;
  let standing = 0;
  const t0 = Date.UTC(2024, 5, 1, 6, 0, 0);
  for (let i = 0; i < POINTS; i++) {
    points.push({ lat, lng });
    // GPX-style record: ISO time every 2 s, elevation, no stored speed
    pointsData.push({ time: new Date(t0 + i * 2000).toISOString(), ele: Math.round(ele * 10) / 10 });
    if (standing > 0) {
      standing--;
      continue;
    }
    if (rnd() < 0.002) standing = 15 + Math.floor(rnd() * 150); // 30 s to 5 min
    heading += (rnd() - 0.5) * 0.2;
    speed = Math.min(25, Math.max(1, speed + (rnd() - 0.5) * 1.5));
    ele += (rnd() - 0.5) * 2;
    const step = speed * 2;
    lat += Math.cos(heading) * step * M_LAT;
    lng += (Math.sin(heading) * step * M_LAT) / Math.cos((lat * Math.PI) / 180);
  }
  return { id: 1, name: 'Бенчмарк', points, pointsData };
}

function makeRoute(track) {
  const rnd = random(17);
  const points = [];
  const labels = [];
  const pointRadii = [];
  for (let k = 0; k < CHECKPOINTS; k++) {
    const p = track.points[Math.floor(((k + 0.5) * POINTS) / CHECKPOINTS)];
    const off = MISSED.includes(k) ? 600 : rnd() * 15;
    points.push({ lat: p.lat + off * M_LAT, lng: p.lng });
    labels.push(`КП${k + 1}`);
    pointRadii.push(k % 5 === 0 ? 50 : 0);
  }
  return { id: 1, name: 'Маршрут', points, labels, pointRadii, pointWaypointIds: points.map(() => null) };
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const ms = (start) => Number(process.hrtime.bigint() - start) / 1e6;

const race = await loadRace();
const track = makeTrack();
const route = makeRoute(track);
const input = { track, route, waypoints: [], defaultRadius: 30, startMode: 'auto' };

const figures = { report: [], times: [], match: [], slices: [] };
let data = null;
for (let r = 0; r <= runs; r++) {
  let t = process.hrtime.bigint();
  const result = race.rrBuildReport(input);
  const report = ms(t);
  if (!result.ok) throw new Error(`no report: ${result.message}`);
  data = result.data;

  t = process.hrtime.bigint();
  const times = race.rrTrackTimes(track);
  const timesMs = ms(t);
  t = process.hrtime.bigint();
  const hits = race.rrMatchTrackToRoute(track, route, 30, [], { times });
  const match = ms(t);
  t = process.hrtime.bigint();
  const taken = hits.filter((h) => h.hit);
  for (let k = 1; k < taken.length; k++) race.rrAnalyzeSlice(track, taken[k - 1].trackIdx, taken[k].trackIdx, { times });
  race.rrAnalyzeSlice(track, taken[0].trackIdx, taken[taken.length - 1].trackIdx, { times });
  const slices = ms(t);

  if (r === 0) continue; // warm-up
  figures.report.push(report);
  figures.times.push(timesMs);
  figures.match.push(match);
  figures.slices.push(slices);
}

const f = (xs) => `${median(xs).toFixed(1)} ms`;
console.log(`race analysis: ${POINTS.toLocaleString('en')} timed points, ${CHECKPOINTS} checkpoints (${MISSED.length} off the track), median of ${runs} runs`);
console.log(`  report (match + analysis, rrBuildReport): ${f(figures.report)}`);
console.log(`    reading point times:                   ${f(figures.times)}`);
console.log(`    matching (rrMatchTrackToRoute):        ${f(figures.match)}`);
console.log(`    legs + overall (rrAnalyzeSlice):       ${f(figures.slices)}`);
console.log(
  `  result: ${data.hitCPs.length}/${data.cpHits.length} КП, ${data.segments.length} legs, ` +
    `${race.rrFmtDist(data.overall.dist)} km, race time ${race.rrFmtTime(data.raceTimeSec)}, ` +
    `${data.overall.stops.length} stops (${race.rrFmtTime(data.overall.stopTime)}), missed ${data.missedCPs.join(', ') || '—'}`,
);

// The panel in a real page (Playwright chromium, the built test document served on loopback):
// generation through the dialog, then re-rendering the panel, cards, table, timeline, both
// charts and the map overlays. Skipped when the document has not been built.
const { defaultRoot, startStaticServer } = await import(pathToFileURL(path.join(root, 'e2e/support/static-server.mjs')).href);
const { existsSync } = await import('node:fs');
if (!existsSync(path.join(defaultRoot(), 'index.html'))) {
  console.log(`  panel render: skipped (${defaultRoot()}/index.html missing: build the test profile first)`);
} else {
  const { chromium } = await import('@playwright/test');
  const served = await startStaticServer(defaultRoot());
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium' });
  try {
    const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
    await page.addInitScript(() => localStorage.setItem('vmd-onboarding-done', '1'));
    await page.goto(served.url);
    await page.waitForFunction(() => typeof window.app === 'object' && typeof window.Chart === 'function');
    const out = await page.evaluate(
      ([t, r, n]) => {
        window.app.applyState({ version: 1, tracks: [t], routes: [r] });
        window.app.openRaceReport();
        let s = performance.now();
        window.app.rrGenerate();
        const generate = performance.now() - s;
        const status = window.app.getRaceReportStatus();
        const renders = [];
        for (let i = 0; i < n; i++) {
          s = performance.now();
          window.app.rrRender();
          renders.push(performance.now() - s);
        }
        return { generate, renders, status };
      },
      [track, route, runs],
    );
    if (!out.status.open) throw new Error('the page made no report');
    console.log(`  panel (chromium, ${out.status.charts} charts, ${out.status.overlays} map overlays):`);
    console.log(`    generate + first render (rrGenerate):  ${out.generate.toFixed(1)} ms`);
    console.log(`    render (rrRender), median of ${runs}:     ${f(out.renders)}`);
  } finally {
    await browser.close();
    await served.close();
  }
}
