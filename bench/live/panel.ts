// The live panel in the real host with BENCH_LIVE_PANEL_DEVICES (default 2,000) simulated devices
// reporting every 2 s to the loopback velmora-server, polled by the panel every 4 s for
// BENCH_LIVE_PANEL_MINUTES (default 10): the time each poll takes to update the markers and the
// list (goal ≤ 50 ms) with its parts, the time until the frame showing it is drawn, per minute so
// growth shows, the resident memory of the host and its web process over time, and at the end how
// long a map move takes to be drawn.
//   VELMORA_BUILD_DIR=build/test npx vite-node bench/live/panel.ts   (under xvfb-run and dbus-run-session)
import { startApp } from '../../e2e/host/harness';
import { hostMemory } from '../support/host-memory';
// @ts-expect-error plain ES module without types
import { startMapServices } from '../../e2e/support/map-services.mjs';
// @ts-expect-error plain ES module without types
import { registerAccount, startLiveSimulator } from '../../e2e/support/live-simulator.mjs';

const DEVICES = Number(process.env.BENCH_LIVE_PANEL_DEVICES ?? 2000);
const MINUTES = Number(process.env.BENCH_LIVE_PANEL_MINUTES ?? 10);
const GOAL_MS = 50;

const memory = hostMemory;

const percentile = (values: number[], p: number) => {
  const s = values.slice().sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.floor(p * s.length))] : NaN;
};

const services = await startMapServices({ quiet: true });
const { web, live } = services.addresses;
const key = await registerAccount(web, 'crews@bench.local', 'BENCH-CREWS');
const sim = startLiveSimulator({ live, email: 'crews@bench.local', key, crews: DEVICES, intervalMs: 2000, speedKmh: 60, concurrency: 16 });
await sim.firstTick;
const app = await startApp();
try {
  await app.session.run(`app.openSyncModal(); document.getElementById('sync-email').value = 'navigator@bench.local'; document.getElementById('sync-register-btn').click();`);
  await app.session.run(
    `const line = () => document.getElementById('sync-register-status').textContent;
     for (let i = 0; i < 1200; i++) { if (/^✅/.test(line())) return; await new Promise((r) => setTimeout(r, 50)); }
     throw new Error('binding failed: ' + line());`,
  );
  await app.session.run(`app.closeModal('modal-sync'); await app.toggleLive();`);
  interface Timing { polls: number; lastProcessMs: number; parseMs: number; readMs: number; markersMs: number; listMs: number; frameMs: number; framePoll: number; markers: number; listed: number; rows: number }
  interface Poll { minute: number; processMs: number; parseMs: number; readMs: number; markersMs: number; listMs: number; frameMs?: number }
  const polls: Poll[] = [];
  const mem: { minute: number; host: number; web: number }[] = [{ minute: 0, ...memory() }];
  let seen = 0;
  let pending: Poll | null = null;
  let pendingPoll = 0;
  const end = Date.now() + MINUTES * 60000;
  const started = Date.now();
  while (Date.now() < end) {
    await new Promise((r) => setTimeout(r, 500));
    const t = await app.session.run<Timing>('return app.getLivePollTiming();');
    if (pending && t.framePoll === pendingPoll) pending.frameMs = t.frameMs;
    if (t.polls > seen) {
      seen = t.polls;
      const minute = Math.floor((Date.now() - started) / 60000);
      pending = { minute, processMs: t.lastProcessMs, parseMs: t.parseMs, readMs: t.readMs, markersMs: t.markersMs, listMs: t.listMs };
      pendingPoll = t.polls;
      if (t.framePoll === t.polls) pending.frameMs = t.frameMs;
      polls.push(pending);
    }
    const minute = Math.floor((Date.now() - started) / 60000);
    if (minute > mem[mem.length - 1].minute) mem.push({ minute, ...memory() });
  }
  mem.push({ minute: MINUTES, ...memory() });
  // Still usable: a map move redrawn (the markers follow it), five times.
  const moves = await app.session.run<number[]>(
    `const m = app.getMapStatus();
     const times = [];
     for (let i = 0; i < 5; i++) {
       const t0 = performance.now();
       app.setMapView(m.center.lat + (i % 2 ? 0.002 : -0.002), m.center.lng, m.zoom, false);
       await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
       times.push(performance.now() - t0);
     }
     return times;`,
  );
  const final = await app.session.run<Timing>('return app.getLivePollTiming();');
  const stats = (values: number[]) =>
    `median ${percentile(values, 0.5).toFixed(1)} ms, p99 ${percentile(values, 0.99).toFixed(1)} ms, max ${Math.max(...values).toFixed(1)} ms`;
  const of = (k: keyof Poll, list = polls) => list.map((p) => p[k]).filter((v): v is number => typeof v === 'number');
  const whole = polls.map((p) => p.parseMs + p.readMs + p.processMs);
  console.log(`live panel: ${DEVICES} devices, ${MINUTES} min, ${polls.length} polls processed, ${final.markers} markers, ${final.listed} listed and ${final.rows} list rows in the document at the end`);
  console.log(`  update per poll (markers and list): ${stats(of('processMs'))} (goal ≤ ${GOAL_MS} ms: median ${(percentile(of('processMs'), 0.5) / GOAL_MS).toFixed(2)} of it)`);
  console.log(`    of it markers ${stats(of('markersMs'))}; list ${stats(of('listMs'))}`);
  console.log(`  before it: JSON ${stats(of('parseMs'))}; device records ${stats(of('readMs'))}`);
  console.log(`  whole poll from the answer (JSON, records, markers, list): ${stats(whole)}`);
  console.log(`  from the update until its frame is drawn (style, layout, paint; includes the wait for the frame): ${stats(of('frameMs'))}`);
  for (let minute = 0; minute < MINUTES; minute++) {
    const list = polls.filter((p) => p.minute === minute);
    if (list.length) console.log(`  minute ${minute + 1}: update median ${percentile(of('processMs', list), 0.5).toFixed(1)} ms, max ${Math.max(...of('processMs', list)).toFixed(1)} ms; to the frame median ${percentile(of('frameMs', list), 0.5).toFixed(1)} ms; ${list.length} polls`);
  }
  console.log(`  a map move until drawn: median ${percentile(moves, 0.5).toFixed(1)} ms, max ${Math.max(...moves).toFixed(1)} ms over ${moves.length} moves`);
  console.log(`  memory (host / web process, MiB): ${mem.map((m) => `${m.minute} min ${m.host.toFixed(0)} / ${m.web.toFixed(0)}`).join(', ')}`);
} finally {
  await app.stop();
  await sim.stop();
  await services.stop();
}
