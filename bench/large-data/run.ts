// Large data in the real host (WebKitGTK under Xvfb), each scenario printed against its goal, the peer
// tool (GPSBabel) timed in the same run:
//   waypoints  a GPX of 5,000 waypoints dropped on the map: until the toast, the markers and the table
//              are shown, the longest time the page's event loop was blocked meanwhile, then the waypoint
//              canvas draw after pans at zoom 9 (all in view) and 12
//   track-pan  a 200,000-point track: pans at zoom 16 (median, p99) and zoom changes at zoom 12
//   session    10,000 waypoints and 50 tracks × 10,000 points: save to session.json (collect + file)
//              and the start-up restore (read + apply + drawn), also through a real restart
//   gpx-track  a GPX of one 100,000-point track (ele, time) dropped on the map, until its toast,
//              against GPSBabel's GPX → GPX on the same file
//   race       a 100,000-point race against 40 checkpoints: generate + render of the report
//   million    a 1,000,000-point track: import, draw, fit (F) and a race report must all work
//   VELMORA_BUILD_DIR=build/test npx vite-node bench/large-data/run.ts [scenario …]   (under xvfb-run, dbus-run-session)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startApp, type RunningApp } from '../../e2e/host/harness';
import { BENCH_STATE_SCRIPT } from '../support/session-state';

const ALL = ['waypoints', 'track-pan', 'session', 'gpx-track', 'race', 'million'];
const chosen = process.argv.slice(2).filter((a) => ALL.includes(a));
const scenarios = chosen.length ? chosen : ALL;
const work = mkdtempSync(path.join(tmpdir(), 'velmora-large-data-'));

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const pct = (xs: number[], p: number) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))];
};
const ms = (x: number) => `${x.toFixed(0)} ms`;
function row(label: string, now: string, goal: string, met: boolean): void {
  console.log(`  ${label.padEnd(46)} ${now.padEnd(34)} goal ${goal.padEnd(22)} ${met ? 'met' : 'NOT met'}`);
}

// ---- the files ----

function random(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** A GPX of one track of `n` points with ele and time, 2 s apart, about 10 m steps. */
function trackGpx(n: number): string {
  const rnd = random(5);
  const parts: string[] = ['<?xml version="1.0" encoding="UTF-8"?>\n<gpx version="1.1" creator="bench" xmlns="http://www.topografix.com/GPX/1/1">\n<trk><name>Бенч</name><trkseg>\n'];
  let lat = 55.6;
  let lng = 37.3;
  let heading = 0;
  const t0 = Date.UTC(2026, 5, 1, 6);
  for (let i = 0; i < n; i++) {
    heading += (rnd() - 0.5) * 0.3;
    lat += Math.cos(heading) * 0.00009;
    lng += Math.sin(heading) * 0.00015;
    parts.push(`<trkpt lat="${lat.toFixed(7)}" lon="${lng.toFixed(7)}"><ele>${(150 + 30 * Math.sin(i / 300)).toFixed(1)}</ele><time>${new Date(t0 + i * 2000).toISOString()}</time></trkpt>\n`);
  }
  parts.push('</trkseg></trk>\n</gpx>\n');
  return parts.join('');
}

function waypointsGpx(n: number): string {
  const parts: string[] = ['<?xml version="1.0" encoding="UTF-8"?>\n<gpx version="1.1" creator="bench" xmlns="http://www.topografix.com/GPX/1/1">\n'];
  for (let i = 0; i < n; i++) {
    const lat = 55 + (i % 100) * 0.01;
    const lng = 37 + Math.floor(i / 100) * 0.01;
    parts.push(`<wpt lat="${lat.toFixed(6)}" lon="${lng.toFixed(6)}"><name>КП ${i + 1}</name><desc>описание</desc><sym>Flag, Blue</sym><extensions><vmd:radius xmlns:vmd="https://velmora.ru/gpx/ext">30</vmd:radius></extensions></wpt>\n`);
  }
  parts.push('</gpx>\n');
  return parts.join('');
}

const timed = (fn: () => void) => {
  const t0 = performance.now();
  fn();
  return performance.now() - t0;
};

// ---- in the page ----

/**
 * Drops a file on the map and waits for its "✓" toast and two frames; also the longest blocked
 * stretch, and (with a tail) the longest one in that many ms after, where work put off lands.
 */
const DROP = `
  const [fileName, body, extraWait, tail] = args;
  const dt = new DataTransfer();
  dt.items.add(new File([body], fileName));
  const map = document.getElementById('map');
  const toast = document.getElementById('toast');
  toast.textContent = '';
  let last = performance.now(), probing = true;
  const stretches = [];
  const probe = () => { const now = performance.now(); stretches.push([last - t0, now - last]); last = now; if (probing) setTimeout(probe, 0); };
  setTimeout(probe, 0);
  const t0 = performance.now();
  map.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
  while (!toast.textContent.startsWith('✓')) await new Promise((r) => setTimeout(r, 2));
  const toastMs = performance.now() - t0;
  if (extraWait) await new Promise((r) => setTimeout(r, extraWait));
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const drawn = performance.now() - t0;
  const until = stretches.slice();
  const longest = until.reduce((m, s) => Math.max(m, s[1]), 0);
  if (tail) await new Promise((r) => setTimeout(r, tail));
  const after = stretches.slice(until.length).reduce((m, s) => Math.max(m, s[1]), 0);
  probing = false;
  // the three longest blocked stretches (start after the drop + length), to tell reading from adding and drawing
  const worst = until.sort((a, b) => b[1] - a[1]).slice(0, 3).map(([at, len]) => at.toFixed(0) + '+' + len.toFixed(0)).join(', ');
  return { toastMs, drawn, longest, after, worst, toast: toast.textContent,
    markers: document.querySelectorAll('.leaflet-marker-pane .wpt-marker-icon').length,
    onCanvas: app.getWaypointsStatus().canvas.drawn,
    rows: document.querySelectorAll('#wpt-table-body .wpt-row').length };`;

/** The waypoint canvas drawn after pans over the dropped waypoints: ms per draw, at zoom 9 (all in view) and 12. */
const WAYPOINT_DRAWS = `
  const out = {};
  for (const zoom of [9, 12]) {
    const times = [];
    for (let i = 0; i < 12; i++) {
      app.setMapView(55.5 + i * 0.01, 37.25 + i * 0.005, zoom);
      // a frame between draws: sprites made in one draw are ready for the next
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      const t0 = performance.now();
      app.getWaypointsStatus();
      times.push(performance.now() - t0);
    }
    out[zoom] = { times, drawn: app.getWaypointsStatus().canvas.drawn };
  }
  return out;`;

/** Runs a page script that may take longer than the driver's script time-out: started, then polled. */
async function runLong<T>(app: RunningApp, body: string, ...args: unknown[]): Promise<T> {
  await app.session.run(
    `window.__benchDone = null;
     (async () => { ${body} })().then((value) => (window.__benchDone = { value }), (e) => (window.__benchDone = { error: String(e && e.message || e) }));`,
    ...args,
  );
  for (let i = 0; i < 600; i++) {
    const done = await app.session.run<{ value?: T; error?: string } | null>(`return window.__benchDone;`);
    if (done) {
      if (done.error !== undefined) throw new Error(done.error);
      return done.value as T;
    }
    await new Promise((r) => setTimeout(r, 1000));
  }
  throw new Error('no answer within 10 minutes');
}

async function withApp<T>(fn: (app: RunningApp) => Promise<T>, reuseHome?: string): Promise<T> {
  const app = await startApp(reuseHome);
  try {
    await app.session.run(`for (let i = 0; i < 200 && !app.isStateRestored(); i++) await new Promise((r) => setTimeout(r, 50));`);
    return await fn(app);
  } finally {
    await app.stop();
  }
}

// ---- scenarios ----

async function waypointsScenario(): Promise<void> {
  const text = waypointsGpx(5000);
  type Draws = Record<string, { times: number[]; drawn: number }>;
  const runs: { toastMs: number; drawn: number; longest: number; after: number; worst: string; markers: number; onCanvas: number; rows: number; toast: string; draws: Draws }[] = [];
  for (let i = 0; i < 2; i++)
    runs.push(
      await withApp(async (app) => {
        const drop = await app.session.run<Omit<(typeof runs)[number], 'draws'>>(DROP, 'points.gpx', text, 0, 1000);
        return { ...drop, draws: await app.session.run<Draws>(WAYPOINT_DRAWS) };
      }),
    );
  const drawn = median(runs.map((r) => r.drawn));
  const longest = median(runs.map((r) => r.longest));
  console.log(`waypoints: a GPX of 5,000 waypoints (radius 30) dropped on the map, median of ${runs.length} host starts`);
  console.log(`  ${runs[0].toast}; ${runs[0].markers} markers in the marker pane, ${runs[0].onCanvas} drawn on the waypoint canvas, ${runs[0].rows} table rows in the document`);
  row('drop → markers and table shown', ms(drawn), '≤ 1000 ms', drawn <= 1000);
  row('longest blocked stretch meanwhile', ms(longest), '≤ 100 ms', longest <= 100);
  const after = median(runs.map((r) => r.after));
  row('longest blocked stretch in the 1 s after', ms(after), '≤ 100 ms', after <= 100);
  console.log(`  longest stretches per start (ms after the drop + ms blocked): ${runs.map((r) => r.worst).join(' | ')}`);
  for (const zoom of ['9', '12']) {
    // the first draw of a run makes the sprites: left out of the median
    const times = runs.flatMap((r) => r.draws[zoom].times.slice(1));
    console.log(`  waypoint canvas draw at zoom ${zoom} (${runs[0].draws[zoom].drawn} drawn): median ${ms(median(times))}, max ${ms(Math.max(...times))}; first draw ${runs.map((r) => ms(r.draws[zoom].times[0])).join(', ')}`);
  }
}

const MAKE_TRACK = `
  const [n, withTimes] = args;
  let seed = 12345;
  const rnd = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  const points = new Array(n), data = withTimes ? new Array(n) : undefined;
  let lat = 55.6, lng = 37.3, heading = 0;
  const t0 = Date.UTC(2026, 5, 1, 6);
  for (let i = 0; i < n; i++) {
    heading += (rnd() - 0.5) * 0.6;
    lat += Math.cos(heading) * 0.00009;
    lng += Math.sin(heading) * 0.00015;
    points[i] = { lat, lng };
    if (data) data[i] = { time: new Date(t0 + i * 2000).toISOString(), ele: 150 };
  }
  const id = app.createTrackFromPoints(points, 'Большой трек', { pointSize: 3 }, data);
  const along = [];
  for (let i = 0; i < n; i += Math.floor(n / 60)) along.push(points[i]);
  return { id, along };`;

// The move's own work (setView and its handlers) and the work of the frame that shows it: from that
// frame's start (its rAF timestamp) until a task posted from it runs, so its canvas draws, style,
// layout and paint. Their sum is what the user waits for; the idle wait for the frame is not work.
// The time to the second frame after the move, the earlier figure, waits for a frame more.
const MOVE = `
  const [lat, lng, zoom] = args;
  const t0 = performance.now();
  app.setMapView(lat, lng, zoom, false);
  const sync = performance.now() - t0;
  const frame = await new Promise((r) => requestAnimationFrame((start) => setTimeout(() => r(performance.now() - start), 0)));
  await new Promise((r) => requestAnimationFrame(r));
  return { sync, frame, total: performance.now() - t0 };`;

async function trackPanScenario(): Promise<void> {
  await withApp(async (app) => {
    await app.session.run(MOVE, 55.62, 37.35, 12);
    const { along } = await app.session.run<{ along: { lat: number; lng: number }[] }>(MAKE_TRACK, 200_000, false);
    // pans at zoom 16: half a screen at a time along the track (about 1,000 px at 1600 px width)
    type Move = { sync: number; frame: number; total: number };
    const pans: Move[] = [];
    await app.session.run(MOVE, along[10].lat, along[10].lng, 16);
    // the line's tiles drawn and reused (absent from a program that draws no tiles)
    type Tiles = { tilesDrawn: number; tilesReused: number } | null;
    const tiles = () => app.session.run<Tiles>(`return app.getTracksStatus().lineTiles ?? null;`);
    const tilesBefore = await tiles();
    for (let k = 0; k < 3; k++) {
      const base = along[10 + k * 15];
      for (let i = 0; i < 20; i++) {
        pans.push(await app.session.run<Move>(MOVE, base.lat + (i % 2) * 0.0015, base.lng + (i % 4 < 2 ? 0 : 0.0035), 16));
      }
    }
    const markers = await app.session.run<number>(`return app.getTracksStatus().tracks[0].markers;`);
    const tilesPanned = await tiles();
    // zoom changes at zoom 12: in to 12 from 11 and back
    const zooms: Move[] = [];
    for (let i = 0; i < 20; i++) {
      const p = along[(i * 3) % along.length];
      zooms.push(await app.session.run<Move>(MOVE, p.lat, p.lng, i % 2 ? 12 : 11));
    }
    const tilesZoomed = await tiles();
    const felt = (xs: Move[]) => xs.map((m) => m.sync + m.frame);
    const of = (xs: Move[], key: keyof Move) => xs.map((m) => m[key]);
    const f = (x: number) => `${x.toFixed(1)} ms`;
    console.log(`track-pan: a 200,000-point track of point size 3 in the host`);
    console.log(`  ${pans.length} pans at zoom 16 (${markers} markers on the map after them), 20 zoom changes 11 ↔ 12`);
    console.log(`  medians: the move's own work pan ${f(pct(of(pans, 'sync'), 50))}, zoom change ${f(pct(of(zooms, 'sync'), 50))}; the next frame's work pan ${f(pct(of(pans, 'frame'), 50))}, zoom change ${f(pct(of(zooms, 'frame'), 50))}`);
    console.log(`  to the second frame after the move (waits a frame more than it works): pan median ${f(pct(of(pans, 'total'), 50))}, p99 ${f(pct(of(pans, 'total'), 99))}; zoom change median ${f(pct(of(zooms, 'total'), 50))}`);
    const spent = (a: Tiles, b: Tiles) => (a && b ? `${b.tilesDrawn - a.tilesDrawn} drawn, ${b.tilesReused - a.tilesReused} reused` : 'none');
    console.log(`  line tiles: pans ${spent(tilesBefore, tilesPanned)}; zoom changes ${spent(tilesPanned, tilesZoomed)}`);
    console.log(`  the first zoom change to 11 and to 12 (nothing drawn at that zoom before): ${f(felt(zooms)[0])}, ${f(felt(zooms)[1])} (work + its frame)`);
    const slowest = felt(pans).map((ms, i) => [i, ms]).sort((a, b) => b[1] - a[1]).slice(0, 3);
    console.log(`  the three slowest pans (of 20 around each of 3 places): ${slowest.map(([i, ms]) => `#${i} ${f(ms)}`).join(', ')}`);
    row('pan at zoom 16 (work + its frame), median', f(pct(felt(pans), 50)), '≤ 16 ms', pct(felt(pans), 50) <= 16);
    row('pan at zoom 16 (work + its frame), p99', `${f(pct(felt(pans), 99))} (max ${Math.max(...felt(pans)).toFixed(0)})`, '≤ 50 ms', pct(felt(pans), 99) <= 50);
    row('zoom change at 12 (work + its frame), median', `${f(pct(felt(zooms), 50))} (max ${Math.max(...felt(zooms)).toFixed(0)})`, '≤ 30 ms', pct(felt(zooms), 50) <= 30);
  });
}

const SESSION_STATE = `${BENCH_STATE_SCRIPT}
  const [waypointCount, trackCount, pointCount] = args;
  app.applyState({ ...benchState(waypointCount, trackCount, pointCount),
    map: { center: { lat: 55.5, lng: 37.5 }, zoom: 10, layer: 'OpenStreetMap' } });
  return true;`;

async function sessionScenario(): Promise<void> {
  const home = mkdtempSync(path.join(tmpdir(), 'velmora-home-bench-'));
  try {
    const inPage = await withApp(async (app) => {
      await app.session.run(SESSION_STATE, 10_000, 50, 10_000);
      const saves: number[] = [];
      const restores: number[] = [];
      // the page's part of a save: the whole text written afresh, and by snapshotText (its first call fills the cache)
      const serialise = await app.session.run<{ stringify: number; first: number; cached: number; same: boolean }>(`
        let t0 = performance.now(); const plain = JSON.stringify(app.collectState(), null, 2); const stringify = performance.now() - t0;
        t0 = performance.now(); app.snapshotText('  '); const first = performance.now() - t0;
        t0 = performance.now(); const text = app.snapshotText('  '); const cached = performance.now() - t0;
        return { stringify, first, cached, same: text === plain };`);
      for (let i = 0; i < 3; i++) {
        saves.push(await app.session.run<number>(`const t0 = performance.now(); if (!(await app.saveStateToFile())) throw new Error('not saved'); return performance.now() - t0;`));
      }
      const completes: number[] = [];
      for (let i = 0; i < 2; i++) {
        const r = await app.session.run<{ usable: number; complete: number }>(`const t0 = performance.now(); if (!(await app.loadStateFromFile())) throw new Error('not restored');
            const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
            await frames(); const usable = performance.now() - t0;
            await app.whenStateComplete(); await frames(); return { usable, complete: performance.now() - t0 };`);
        restores.push(r.usable);
        completes.push(r.complete);
      }
      return { save: median(saves), saves, restore: median(restores), complete: median(completes), serialise };
    }, home);
    // a real restart on the file just written: from the document's ready mark to a restored, drawn map
    const startup = await withApp(
      (app) =>
        app.session.run<{ restored: number; complete: number; waypoints: number; tracks: number }>(`
          await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
          const ready = performance.getEntriesByName('vmd-ready')[0].startTime;
          const restored = performance.getEntriesByName('vmd-restored')[0];
          const complete = performance.getEntriesByName('vmd-restore-complete')[0];
          return { restored: restored ? restored.startTime - ready : -1, complete: complete ? complete.startTime - ready : -1,
            waypoints: app.collectState().waypoints.length, tracks: app.collectState().tracks.length };`),
      home,
    );
    console.log(`session: 10,000 waypoints and 50 tracks × 10,000 points (ele, time, speed) in the host, median of 3 saves and 2 restores`);
    const s = inPage.serialise;
    console.log(`  the text of a save: collect + JSON.stringify ${ms(s.stringify)}, snapshotText ${ms(s.first)} filling its cache, ${ms(s.cached)} from it (${s.same ? 'same bytes' : 'DIFFERENT bytes'})`);
    console.log(`  saves one after another (the first fills the caches): ${inPage.saves.map(ms).join(', ')}`);
    console.log(`  all tracks in place and drawn: restore ${ms(inPage.complete)}, restart ${startup.complete >= 0 ? ms(startup.complete) : 'no mark'} (${startup.tracks} tracks)`);
    row('save (collect + session.json)', ms(inPage.save), '≤ 1000 ms', inPage.save <= 1000);
    row('restore (read + apply + drawn: usable map)', ms(inPage.restore), '≤ 1500 ms', inPage.restore <= 1500);
    row(
      'restart: ready mark → restored',
      startup.restored >= 0 ? `${ms(startup.restored)} (${startup.waypoints} waypoints)` : 'no restore mark',
      '≤ 1500 ms',
      startup.restored >= 0 && startup.restored <= 1500,
    );
  } finally {
    rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  }
}

async function gpxTrackScenario(): Promise<void> {
  const text = trackGpx(100_000);
  const file = path.join(work, 'track.gpx');
  writeFileSync(file, text);
  const babel = median([0, 1, 2].map(() => timed(() => execFileSync('gpsbabel', ['-t', '-i', 'gpx', '-f', file, '-o', 'gpx', '-F', path.join(work, 'babel.gpx')]))));
  const runs: { toastMs: number; drawn: number; longest: number; toast: string }[] = [];
  for (let i = 0; i < 2; i++) runs.push(await withApp((app) => app.session.run(DROP, 'track.gpx', text, 0)));
  const toast = median(runs.map((r) => r.toastMs));
  console.log(`gpx-track: a GPX of one 100,000-point track (ele, time), ${(text.length / 2 ** 20).toFixed(1)} MiB, dropped on the map, median of ${runs.length} host starts`);
  console.log(`  ${runs[0].toast}; drawn after ${ms(median(runs.map((r) => r.drawn)))}`);
  console.log(`  GPSBabel GPX → GPX on the same file: ${ms(babel)}`);
  row('drop → toast', ms(toast), `≤ GPSBabel (${ms(babel)})`, toast <= babel);
}

const RACE = `
  const [track, route] = args;
  app.applyState({ version: 1, tracks: [track], routes: [route] });
  app.openRaceReport();
  await new Promise((r) => setTimeout(r, 50));
  const t0 = performance.now();
  app.rrGenerate();
  const generate = performance.now() - t0;
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const drawn = performance.now() - t0;
  const t1 = performance.now();
  app.rrRender();
  const render = performance.now() - t1;
  return { generate, drawn, render, status: app.getRaceReportStatus() };`;

function raceInputs(n: number, checkpoints: number) {
  const rnd = random(9);
  const M_LAT = 180 / (Math.PI * 6_371_000);
  const points: { lat: number; lng: number }[] = [];
  const pointsData: { time: string; ele: number }[] = [];
  let lat = 55.75;
  let lng = 37.6;
  let heading = 0.3;
  let speed = 8;
  let standing = 0;
  const t0 = Date.UTC(2024, 5, 1, 6);
  for (let i = 0; i < n; i++) {
    points.push({ lat, lng });
    pointsData.push({ time: new Date(t0 + i * 2000).toISOString(), ele: 150 });
    if (standing > 0) {
      standing--;
      continue;
    }
    if (rnd() < 0.002) standing = 15 + Math.floor(rnd() * 150);
    heading += (rnd() - 0.5) * 0.2;
    speed = Math.min(25, Math.max(1, speed + (rnd() - 0.5) * 1.5));
    lat += Math.cos(heading) * speed * 2 * M_LAT;
    lng += (Math.sin(heading) * speed * 2 * M_LAT) / Math.cos((lat * Math.PI) / 180);
  }
  const rp = [];
  const labels = [];
  for (let k = 0; k < checkpoints; k++) {
    rp.push(points[Math.floor(((k + 0.5) * n) / checkpoints)]);
    labels.push(`КП${k + 1}`);
  }
  return {
    track: { id: 1, name: 'Гонка', points, pointsData },
    route: { id: 1, name: 'Маршрут', points: rp, labels, pointRadii: rp.map(() => 50), pointWaypointIds: rp.map(() => null) },
  };
}

async function raceScenario(): Promise<void> {
  const { track, route } = raceInputs(100_000, 40);
  const out = await withApp((app) =>
    app.session.run<{ generate: number; drawn: number; render: number; status: { open: boolean; overlays: number; charts: number } }>(RACE, track, route),
  );
  if (!out.status.open) throw new Error('no race report');
  console.log(`race: a 100,000-point race against 40 checkpoints in the host (${out.status.overlays} map overlays, ${out.status.charts} charts)`);
  console.log(`  generate (rrGenerate) ${ms(out.generate)}, to the second frame ${ms(out.drawn)}; a re-render (rrRender) ${ms(out.render)}`);
  row('generate + render to the second frame', ms(out.drawn), '≤ 200 ms', out.drawn <= 200);
}

async function millionScenario(): Promise<void> {
  const text = trackGpx(1_000_000);
  const { route } = raceInputs(1000, 10);
  await withApp(async (app) => {
    const drop = await runLong<{ toastMs: number; drawn: number; toast: string }>(app, DROP, 'million.gpx', text, 0);
    const rest = await runLong<{ fit: number; zoom: number; report: boolean; overlays: number; error: string }>(
      app,
      `const [route] = args;
       const out = { fit: 0, zoom: 0, report: false, overlays: 0, error: '' };
       try {
         const t0 = performance.now();
         document.dispatchEvent(new KeyboardEvent('keydown', { key: 'f', code: 'KeyF', bubbles: true }));
         await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
         out.fit = performance.now() - t0;
         out.zoom = app.getMapStatus().zoom;
         const state = app.collectState();
         const track = state.tracks[0];
         // a route along the imported track itself, so the report has legs
         const step = Math.floor(track.points.length / route.points.length);
         const rp = route.points.map((_, k) => track.points[k * step + Math.floor(step / 2)]);
         app.applyState({ ...state, routes: [{ ...route, points: rp }] });
         app.openRaceReport();
         await new Promise((r) => setTimeout(r, 50));
         app.rrGenerate();
         const s = app.getRaceReportStatus();
         out.report = s.open; out.overlays = s.overlays;
       } catch (e) { out.error = String(e && e.message || e); }
       return out;`,
      route,
    );
    console.log(`million: a GPX of one 1,000,000-point track (${(text.length / 2 ** 20).toFixed(0)} MiB) in the host`);
    console.log(`  drop → toast ${ms(drop.toastMs)} (${drop.toast}); fit with F ${ms(rest.fit)} (zoom ${rest.zoom}); race report ${rest.report ? `open, ${rest.overlays} overlays` : 'NOT made'}${rest.error ? ' — ' + rest.error : ''}`);
    row('import, draw, fit and race report', rest.report && drop.toast.startsWith('✓ GPX: 0 точек, 1 треков') ? 'all work' : 'failed', 'all work', rest.report);
  });
}

const table: Record<string, () => Promise<void>> = {
  waypoints: waypointsScenario,
  'track-pan': trackPanScenario,
  session: sessionScenario,
  'gpx-track': gpxTrackScenario,
  race: raceScenario,
  million: millionScenario,
};
try {
  for (const name of scenarios) {
    try {
      await table[name]();
    } catch (error) {
      console.log(`${name}: failed — ${error instanceof Error ? error.message : String(error)}`);
    }
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
