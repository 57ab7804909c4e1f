// Sync benches. Scenarios (all when none is named):
//   server   velmora-server on loopback with a state of 10,000 waypoints and 50 tracks of 10,000
//            points: push and pull time in one client (BENCH_RUNS, default 3; pulls as identity and
//            gzip), then wrk with 50 clients pulling for BENCH_SYNC_SECONDS (default 20) each way
//            (requests per second, p50/p99 latency), and the server's memory.
//   desktop  the same state through the sync window of the real host (under xvfb-run): push, pull into
//            the same installation and into a second one; time and peak memory (bench/sync/desktop.ts).
//   VELMORA_BUILD_DIR=build/test npx vite-node bench/sync/run.ts [scenario …]
import { desktopScenario } from './desktop';
import { benchPushBody, median, startBenchServer, timePull, timePush, wrkPull } from './server';

const RUNS = Math.max(1, Number(process.env.BENCH_RUNS ?? 3) || 3);
const WAYPOINTS = 10_000;
const TRACKS = 50;
const TRACK_POINTS = 10_000;
const CLIENTS = 50;
const WRK_SECONDS = Number(process.env.BENCH_SYNC_SECONDS ?? 20) || 20;

const mib = (bytes: number) => (bytes / 1024 / 1024).toFixed(1);

async function serverScenario(): Promise<void> {
  const body = benchPushBody(WAYPOINTS, TRACKS, TRACK_POINTS);
  const bytes = Buffer.byteLength(body);
  console.log(`sync server: state of ${WAYPOINTS} waypoints and ${TRACKS} tracks x ${TRACK_POINTS} points, push body ${mib(bytes)} MiB`);
  // 50 loopback clients share one address; the limit is per address.
  const server = await startBenchServer(['--connections-per-client', '64', '--max-body-mib', String(Math.max(64, Math.ceil(bytes / 2 ** 20) + 8))]);
  try {
    const idle = server.memory();
    const pushes: number[] = [];
    for (let i = 0; i < RUNS; i++) pushes.push(await timePush(server, body));
    const afterPush = server.memory();
    console.log(`  push: ${median(pushes).toFixed(0)} ms (median of ${RUNS}: ${pushes.map((v) => v.toFixed(0)).join(', ')})`);
    // The first pull after a push assembles the answer (and the first gzip one compresses it); later ones share it.
    const sent: Record<string, number> = {};
    for (const gzip of [false, true]) {
      const pulls: number[] = [];
      for (let i = 0; i < RUNS; i++) {
        const p = await timePull(server, gzip);
        pulls.push(p.ms);
        sent[String(gzip)] = p.bytes;
      }
      console.log(`  pull ${gzip ? 'gzip    ' : 'identity'}: ${pulls.map((v) => v.toFixed(0)).join(', ')} ms (first after the push, then shared), ${mib(sent[String(gzip)])} MiB sent`);
    }
    const afterPull = server.memory();
    for (const gzip of [false, true]) {
      const wrk = await wrkPull(server, CLIENTS, WRK_SECONDS, gzip);
      console.log(`  wrk ${gzip ? 'gzip    ' : 'identity'}, ${CLIENTS} clients pulling for ${WRK_SECONDS} s: ${wrk.requestsPerSecond.toFixed(1)} requests/s` +
        ` (${wrk.requests} requests, ${mib(wrk.requestsPerSecond * sent[String(gzip)])} MiB/s sent), latency p50 ${wrk.p50}, p99 ${wrk.p99}, errors: ${wrk.errors}`);
    }
    const afterWrk = server.memory();
    console.log(`  server memory: idle ${idle.rss.toFixed(0)} MiB; peak ${afterPush.peak.toFixed(0)} MiB after ${RUNS} pushes,` +
      ` ${afterPull.peak.toFixed(0)} MiB after the pulls, ${afterWrk.peak.toFixed(0)} MiB after wrk (resident now ${afterWrk.rss.toFixed(0)} MiB)`);
  } finally {
    await server.stop();
  }
}

const scenarios: Record<string, () => Promise<void>> = {
  server: serverScenario,
  desktop: () => desktopScenario(WAYPOINTS, TRACKS, TRACK_POINTS),
};

const wanted = process.argv.slice(2);
for (const name of wanted.length ? wanted : Object.keys(scenarios)) {
  const scenario = scenarios[name];
  if (!scenario) throw new Error(`unknown scenario ${name}; known: ${Object.keys(scenarios).join(', ')}`);
  await scenario();
}
