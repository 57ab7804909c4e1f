// The live server under load: 1,000 simulated devices reporting every 2 s and 200 desktop
// clients polling the device list every 4 s, for BENCH_LIVE_SERVER_SECONDS (default 60); then
// wrk on the device list while the devices keep reporting. Prints requests per second, median and
// p99 latency of reports and polls, and the server's peak resident memory.
//   VELMORA_BUILD_DIR=build/test node bench/live/server.mjs
import { spawn, execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { serverBinary } from '../../e2e/support/map-services.mjs';
import http from 'node:http';
import { httpRequest, registerAccount, startLiveSimulator } from '../../e2e/support/live-simulator.mjs';

const DEVICES = Number(process.env.BENCH_LIVE_DEVICES ?? 1000);
const CLIENTS = Number(process.env.BENCH_LIVE_CLIENTS ?? 200);
const SECONDS = Number(process.env.BENCH_LIVE_SERVER_SECONDS ?? 60);
const GOAL_P99_MS = 50;

const dir = mkdtempSync(path.join(tmpdir(), 'velmora-live-bench-'));
const server = spawn(serverBinary(), ['--web-port', '0', '--live-port', '0', '--data-dir', path.join(dir, 'data')], {
  stdio: ['ignore', 'ignore', 'pipe'],
});
const ports = await new Promise((resolve, reject) => {
  let text = '';
  server.stderr.on('data', (chunk) => {
    text += chunk;
    const m = /web on \S*?:(\d+), live on \S*?:(\d+)/.exec(text);
    if (m) resolve({ web: Number(m[1]), live: Number(m[2]) });
  });
  server.once('exit', (code) => reject(new Error(`velmora-server exited with ${code}`)));
});
server.stderr.resume(); // one log line per request; drained so the server never blocks on it
const web = `http://127.0.0.1:${ports.web}`;
const live = `http://127.0.0.1:${ports.live}`;

const percentile = (values, p) => {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))] : NaN;
};
const ms = (v) => `${v.toFixed(1)} ms`;
const peakRssMiB = () => Number(/VmHWM:\s+(\d+)/.exec(readFileSync(`/proc/${server.pid}/status`, 'utf8'))[1]) / 1024;

const key = await registerAccount(web, 'bench@crews.local', 'BENCH');
const sim = startLiveSimulator({ live, email: 'bench@crews.local', key, crews: DEVICES, intervalMs: 2000, speedKmh: 70, concurrency: 8 });
// The desktops share 16 connections: every client here has the same address, which may hold 32.
const pollAgent = new http.Agent({ keepAlive: true, maxSockets: 16 });
await sim.firstTick;

const pollLatencies = [];
let pollFailures = 0;
let listBytes = 0;
let running = true;
const pollers = Array.from({ length: CLIENTS }, async (_, i) => {
  await new Promise((r) => setTimeout(r, (i * 4000) / CLIENTS));
  while (running) {
    const t0 = performance.now();
    try {
      const res = await httpRequest(`${live}/api/live2/devices`, { agent: pollAgent });
      listBytes = Buffer.byteLength(res.text);
      if (res.status === 200) pollLatencies.push(performance.now() - t0);
      else pollFailures++;
    } catch {
      pollFailures++;
    }
    await new Promise((r) => setTimeout(r, 4000));
  }
});

const reportsBefore = sim.stats.sent;
const failedBefore = sim.stats.failed;
sim.stats.latenciesMs.length = 0;
const t0 = performance.now();
await new Promise((r) => setTimeout(r, SECONDS * 1000));
const elapsed = (performance.now() - t0) / 1000;
const reports = sim.stats.sent - reportsBefore;
const reportLatencies = sim.stats.latenciesMs.slice();
running = false;
await Promise.all(pollers);
pollAgent.destroy();

let wrk = null;
try {
  // Run beside this process's event loop, so the devices keep reporting meanwhile.
  const { stdout: out } = await promisify(execFile)('wrk', ['-t2', '-c20', '-d15s', '--latency', `${live}/api/live2/devices`], { encoding: 'utf8' });
  wrk = {
    rps: /Requests\/sec:\s+([\d.]+)/.exec(out)?.[1],
    p50: /\s50%\s+(\S+)/.exec(out)?.[1],
    p99: /\s99%\s+(\S+)/.exec(out)?.[1],
    refused: /Non-2xx or 3xx responses:\s+(\d+)/.exec(out)?.[1] ?? '0',
    socketErrors: /Socket errors:([^\n]*)/.exec(out)?.[1]?.trim() ?? 'none',
  };
} catch (error) {
  wrk = { error: String(error.message ?? error).split('\n')[0] };
}
await sim.stop();
const peak = peakRssMiB();
server.kill('SIGTERM');
await new Promise((r) => server.once('exit', r));
rmSync(dir, { recursive: true, force: true });

console.log(`live server: ${DEVICES} devices reporting every 2 s, ${CLIENTS} clients polling every 4 s, ${elapsed.toFixed(0)} s (client and server on the same machine)`);
console.log(`  reports: ${(reports / elapsed).toFixed(0)}/s (goal ${DEVICES / 2}/s), median ${ms(percentile(reportLatencies, 0.5))}, p99 ${ms(percentile(reportLatencies, 0.99))}, failed ${sim.stats.failed - failedBefore}`);
const pollP99 = percentile(pollLatencies, 0.99);
console.log(`  polls: ${(pollLatencies.length / elapsed).toFixed(1)}/s, list ${(listBytes / 1024).toFixed(0)} KiB, median ${ms(percentile(pollLatencies, 0.5))}, p99 ${ms(pollP99)} (goal ≤ ${GOAL_P99_MS} ms: ${(pollP99 / GOAL_P99_MS).toFixed(2)} of it), failed ${pollFailures}`);
console.log(`  wrk on the device list while the devices report (2 threads, 20 connections beside the reporting devices' 8, 15 s): ${wrk.error ?? `${wrk.rps} requests/s, median ${wrk.p50}, p99 ${wrk.p99}, non-2xx ${wrk.refused}, socket errors ${wrk.socketErrors}`}`);
console.log(`  server peak RSS: ${peak.toFixed(0)} MiB`);
