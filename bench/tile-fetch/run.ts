// Tile fetching through the host: 2,000 tiles fetched at once from the page against a loopback tile
// server that answers each tile after 20 ms, through the `fetch_tile_bytes` command (bytes as a JSON
// array) and through the scheme route `/tile-bytes` the page uses (bytes as the response body), versus
// `curl --parallel` on the same addresses in the same run; tiles per second, ratios (goal for the
// route: at least 0.95 of curl), and the host's peak RSS.
//   VELMORA_BUILD_DIR=build/test npx vite-node bench/tile-fetch/run.ts   (under xvfb-run and dbus-run-session)
import { spawn } from 'node:child_process';
import { cpus } from 'node:os';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startApp } from '../../e2e/host/harness';
import { startTileStub } from '../../e2e/support/tile-stub';

const TILES = Number(process.env.BENCH_TILES ?? 2000);
const LATENCY_MS = 20;
const TILE_BYTES = Number(process.env.BENCH_TILE_BYTES ?? 16 * 1024);
// The host's worker pool: twice the cores, 8 to 32 threads. curl gets the same number of transfers.
const PARALLEL = Math.min(32, Math.max(8, 2 * cpus().length));

function hostPid(home: string): number | null {
  for (const d of readdirSync('/proc').filter((x) => /^\d+$/.test(x))) {
    try {
      if (!readFileSync(`/proc/${d}/comm`, 'utf8').startsWith('velmora-deskto')) continue;
      if (readFileSync(`/proc/${d}/environ`, 'utf8').split('\0').includes(`HOME=${home}`)) return Number(d);
    } catch {
      /* gone */
    }
  }
  return null;
}

const peakRssMiB = (pid: number) =>
  Number((readFileSync(`/proc/${pid}/status`, 'utf8').match(/^VmHWM:\s+(\d+)/m) ?? [])[1] ?? 0) / 1024;

const stub = await startTileStub();
const urls = Array.from({ length: TILES }, (_, i) => `${stub.origin}/tiles/${i}.png?delay=${LATENCY_MS}&size=${TILE_BYTES}&png=1`);

// curl: the same addresses, the same parallelism, bodies discarded.
const work = mkdtempSync(path.join(tmpdir(), 'velmora-bench-curl-'));
const config = path.join(work, 'urls.cfg');
writeFileSync(config, urls.map((u) => `url = "${u}"\noutput = "/dev/null"\n`).join(''));
const curlStart = process.hrtime.bigint();
// Asynchronous: the tile server answers from this process's event loop.
await new Promise<void>((resolve, reject) => {
  const curl = spawn('curl', ['--parallel', '--parallel-max', String(PARALLEL), '--parallel-immediate', '--no-progress-meter', '-K', config], {
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  curl.once('error', reject);
  curl.once('exit', (code) => (code === 0 ? resolve() : reject(new Error(`curl exited with ${code}`))));
});
const curlSeconds = Number(process.hrtime.bigint() - curlStart) / 1e9;
rmSync(work, { recursive: true, force: true });

const app = await startApp();
try {
  const pid = hostPid(app.home);
  const result = await app.session.run<{ ms: number; ok: number; bytes: number; failed: string[] }>(
    `const urls = args[0];
     const t0 = performance.now();
     const answers = await Promise.allSettled(urls.map((url) => app.hostInvoke('fetch_tile_bytes', { url })));
     const ms = performance.now() - t0;
     let ok = 0, bytes = 0; const failed = [];
     for (const a of answers) {
       if (a.status === 'fulfilled' && Array.isArray(a.value)) { ok++; bytes += a.value.length; }
       else if (failed.length < 3) failed.push(String(a.reason));
     }
     return { ms, ok, bytes, failed };`,
    urls,
  );
  const route = await app.session.run<{ ms: number; ok: number; bytes: number; failed: string[] }>(
    `const urls = args[0];
     const t0 = performance.now();
     const answers = await Promise.allSettled(urls.map(async (url) => {
       const response = await fetch('/tile-bytes?url=' + encodeURIComponent(url));
       if (!response.ok) throw new Error(await response.text());
       return (await response.blob()).size;
     }));
     const ms = performance.now() - t0;
     let ok = 0, bytes = 0; const failed = [];
     for (const a of answers) {
       if (a.status === 'fulfilled') { ok++; bytes += a.value; }
       else if (failed.length < 3) failed.push(String(a.reason));
     }
     return { ms, ok, bytes, failed };`,
    urls.map((u) => u.replace('/tiles/', '/tiles/r')),
  );
  const hostSeconds = result.ms / 1000;
  const hostRate = result.ok / hostSeconds;
  const curlRate = TILES / curlSeconds;
  console.log(`tile fetch: ${TILES} tiles of ${TILE_BYTES} bytes, ${LATENCY_MS} ms server latency, ${PARALLEL} in parallel`);
  console.log(`  host (fetch_tile_bytes through the bridge): ${hostSeconds.toFixed(2)} s, ${hostRate.toFixed(0)} tiles/s, ${result.ok} ok, ${result.bytes} bytes`);
  if (result.failed.length) console.log(`  host failures: ${result.failed.join(' | ')}`);
  const routeRate = route.ok / (route.ms / 1000);
  console.log(`  host (/tile-bytes scheme route, the page's path): ${(route.ms / 1000).toFixed(2)} s, ${routeRate.toFixed(0)} tiles/s, ${route.ok} ok, ${route.bytes} bytes`);
  if (route.failed.length) console.log(`  route failures: ${route.failed.join(' | ')}`);
  console.log(`  curl --parallel:                           ${curlSeconds.toFixed(2)} s, ${curlRate.toFixed(0)} tiles/s`);
  console.log(`  ratio command/curl: ${(hostRate / curlRate).toFixed(2)}; route/curl: ${(routeRate / curlRate).toFixed(2)} (goal ≥ 0.95)`);
  console.log(`  host peak RSS: ${pid ? peakRssMiB(pid).toFixed(0) + ' MiB' : 'host process not found'}`);
} finally {
  await app.stop();
  await stub.close();
}
