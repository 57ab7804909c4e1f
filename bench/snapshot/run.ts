// The state snapshot in the real host with 10,000 waypoints and 50 tracks of 10,000 points:
// applyState (the model and the map drawing the markers), collectState, JSON for local storage
// and for session.json, the local-storage write, the file write through the bridge (atomic
// replace) and reading the file back; milliseconds (median of BENCH_RUNS, default 3) and sizes.
//   VELMORA_BUILD_DIR=build/test npx vite-node bench/snapshot/run.ts   (under xvfb-run and dbus-run-session)
import path from 'node:path';
import { startApp } from '../../e2e/host/harness';
import { BENCH_STATE_SCRIPT } from '../support/session-state';

const RUNS = Math.max(1, Number(process.env.BENCH_RUNS ?? 3) || 3);
const WAYPOINTS = 10_000;
const TRACKS = 50;
const TRACK_POINTS = 10_000;

interface Figures {
  generate: number;
  apply: number;
  collect: number;
  compact: number;
  compactBytes: number;
  localStorage: number;
  localStored: boolean;
  indented: number;
  indentedBytes: number;
  fileWrite: number;
  fileRead: number;
  parse: number;
}

// Runs in the page: builds the snapshot (deterministic), then times each step.
const measure = `${BENCH_STATE_SCRIPT}
  const [file, waypointCount, trackCount, pointCount] = args;
  const t = () => performance.now();
  let s = t();
  const state = benchState(waypointCount, trackCount, pointCount);
  const generate = t() - s;

  s = t(); app.applyState(state); const apply = t() - s;
  s = t(); const collected = app.collectState(); const collect = t() - s;
  s = t(); const compactText = JSON.stringify(collected); const compact = t() - s;
  let localStored = true;
  s = t();
  try { localStorage.setItem('vmd-state', compactText); } catch (e) { localStored = false; }
  const localStorageMs = t() - s;
  s = t(); const indentedText = JSON.stringify(collected, null, 2); const indented = t() - s;
  const files = window.__VELMORA__.files;
  s = t(); await files.writeTextFile(file, indentedText); const fileWrite = t() - s;
  s = t(); const back = await files.readTextFile(file); const fileRead = t() - s;
  s = t(); const parsed = JSON.parse(back); const parse = t() - s;
  if (parsed.waypoints.length !== waypointCount || parsed.tracks.length !== trackCount) throw new Error('the file did not hold the state');
  const bytes = (text) => new TextEncoder().encode(text).length;
  return { generate, apply, collect, compact, compactBytes: bytes(compactText), localStorage: localStorageMs, localStored,
    indented, indentedBytes: bytes(indentedText), fileWrite, fileRead, parse };`;

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const runs: Figures[] = [];
for (let i = 0; i < RUNS; i++) {
  const app = await startApp();
  try {
    const file = path.join(app.documents, 'Velmora', 'session.json');
    // the working directory is made during start-up, after the ready mark
    await app.session.run(`for (let i = 0; i < 200 && !app.isStateRestored(); i++) await new Promise((r) => setTimeout(r, 50));`);
    runs.push(await app.session.run<Figures>(measure, file, WAYPOINTS, TRACKS, TRACK_POINTS));
  } finally {
    await app.stop();
  }
}

const ms = (key: keyof Figures) => `${median(runs.map((r) => r[key] as number)).toFixed(0)} ms`;
const mb = (bytes: number) => `${(bytes / 1024 / 1024).toFixed(1)} MiB`;
const last = runs[runs.length - 1];
console.log(`snapshot: ${WAYPOINTS} waypoints, ${TRACKS} tracks of ${TRACK_POINTS} points (with elevation, time and speed), median of ${RUNS} runs in the host`);
console.log(`  applyState (model and markers on the map):   ${ms('apply')}`);
console.log(`  collectState:                                ${ms('collect')}`);
console.log(`  JSON for local storage (compact):            ${ms('compact')}, ${mb(last.compactBytes)}`);
console.log(`  local storage write:                         ${ms('localStorage')}${last.localStored ? '' : ' (refused: over the quota, skipped as in saveState)'}`);
console.log(`  JSON for session.json (two-space indent):    ${ms('indented')}, ${mb(last.indentedBytes)}`);
console.log(`  session.json write through the bridge:       ${ms('fileWrite')}`);
console.log(`  save to file in all (collect + JSON + write): ${median(runs.map((r) => r.collect + r.indented + r.fileWrite)).toFixed(0)} ms`);
console.log(`  session.json read through the bridge:        ${ms('fileRead')}, JSON.parse ${ms('parse')}`);
