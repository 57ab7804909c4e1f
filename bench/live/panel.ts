// The live panel in the real host with BENCH_LIVE_PANEL_DEVICES (default 2,000) simulated devices
// reporting every 2 s to the loopback velmora-server, polled by the panel every 4 s for
// BENCH_LIVE_PANEL_MINUTES (default 10): the time each poll takes to update the markers and the
// list (goal ≤ 50 ms), per minute so growth shows, and the resident memory of the host and its
// web process over time.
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
  const perMinute: number[][] = [];
  const mem: { minute: number; host: number; web: number }[] = [{ minute: 0, ...memory() }];
  let seen = 0;
  const end = Date.now() + MINUTES * 60000;
  const started = Date.now();
  while (Date.now() < end) {
    await new Promise((r) => setTimeout(r, 1000));
    const t = await app.session.run<{ polls: number; lastProcessMs: number; markers: number }>('return app.getLivePollTiming();');
    if (t.polls > seen) {
      seen = t.polls;
      const minute = Math.floor((Date.now() - started) / 60000);
      (perMinute[minute] ??= []).push(t.lastProcessMs);
    }
    const minute = Math.floor((Date.now() - started) / 60000);
    if (minute > mem[mem.length - 1].minute) mem.push({ minute, ...memory() });
  }
  mem.push({ minute: MINUTES, ...memory() });
  const all = perMinute.flat();
  const final = await app.session.run<{ markers: number; rows: number }>('return app.getLivePollTiming();');
  console.log(`live panel: ${DEVICES} devices, ${MINUTES} min, ${all.length} polls processed, ${final.markers} markers and ${final.rows} list rows at the end`);
  console.log(`  update per poll: median ${percentile(all, 0.5).toFixed(1)} ms, p99 ${percentile(all, 0.99).toFixed(1)} ms, max ${Math.max(...all).toFixed(1)} ms (goal ≤ ${GOAL_MS} ms: median ${(percentile(all, 0.5) / GOAL_MS).toFixed(2)} of it)`);
  perMinute.forEach((values, minute) => {
    if (values?.length) console.log(`  minute ${minute + 1}: median ${percentile(values, 0.5).toFixed(1)} ms, max ${Math.max(...values).toFixed(1)} ms over ${values.length} polls`);
  });
  console.log(`  memory (host / web process, MiB): ${mem.map((m) => `${m.minute} min ${m.host.toFixed(0)} / ${m.web.toFixed(0)}`).join(', ')}`);
} finally {
  await app.stop();
  await sim.stop();
  await services.stop();
}
