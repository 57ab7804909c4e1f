// The area download through the real host: about 20,000 tile positions from a loopback tile server
// answering each tile after 20 ms, once from one layer and once composed (base + overlay). Prints
// tiles per second against the limit of 4 positions in flight ÷ latency, the memory of the host and
// its web and network processes while the download runs (it should stay flat), and the file's size
// against the sum of the tile bytes sent.
//   VELMORA_BUILD_DIR=build/test npx vite-node bench/area-download/run.ts   (under xvfb-run and dbus-run-session)
import { randomBytes } from 'node:crypto';
import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import http from 'node:http';
import path from 'node:path';
import { answerChooserWith } from '../../e2e/host/chooser';
import { startApp } from '../../e2e/host/harness';
import { solidPng } from '../../e2e/support/png';

const PORT = 18470; // the test profile's tile hosts
const LATENCY_MS = 20;
const TARGET_TILES = Number(process.env.BENCH_AREA_TILES ?? 20000);
const SINGLE_TILE_BYTES = 12 * 1024;
const IN_FLIGHT = 4;

let sentBytes = 0;
let sentTiles = 0;
const png = solidPng(256, 256, [120, 160, 90]);
const server = http.createServer((req, res) => {
  setTimeout(() => {
    const role = (req.url ?? '').split('/')[1] ?? '';
    // Single layer: a PNG signature and incompressible bytes, stored as sent. Composed: real images to decode.
    const body = role.startsWith('osmGps') || process.env.__COMPOSED === '1' ? png : Buffer.concat([png.subarray(0, 8), randomBytes(SINGLE_TILE_BYTES - 8)]);
    sentBytes += body.length;
    sentTiles++;
    res.writeHead(200, { 'content-type': 'image/png' }).end(body);
  }, LATENCY_MS);
});
await new Promise<void>((resolve, reject) => server.once('error', reject).listen(PORT, '127.0.0.1', resolve));

/** Resident memory (MiB) of the host and every process below it, in all and by process name. */
function treeRss(root: number): { total: number; byName: Record<string, number> } {
  const children = (pid: number): number[] => {
    const out: number[] = [];
    try {
      for (const task of readdirSync(`/proc/${pid}/task`)) {
        const text = readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').trim();
        if (text) out.push(...text.split(/\s+/).map(Number));
      }
    } catch {
      /* gone */
    }
    return out;
  };
  const byName: Record<string, number> = {};
  let total = 0;
  const stack = [root];
  while (stack.length) {
    const pid = stack.pop()!;
    try {
      const status = readFileSync(`/proc/${pid}/status`, 'utf8');
      const mib = Number((status.match(/^VmRSS:\s+(\d+)/m) ?? [])[1] ?? 0) / 1024;
      const name = (status.match(/^Name:\s+(.+)$/m) ?? [])[1] ?? String(pid);
      byName[name] = (byName[name] ?? 0) + mib;
      total += mib;
    } catch {
      continue;
    }
    stack.push(...children(pid));
  }
  return { total, byName };
}

function hostPid(home: string): number {
  for (const d of readdirSync('/proc').filter((x) => /^\d+$/.test(x))) {
    try {
      if (!readFileSync(`/proc/${d}/comm`, 'utf8').startsWith('velmora-deskto')) continue;
      if (readFileSync(`/proc/${d}/environ`, 'utf8').split('\0').includes(`HOME=${home}`)) return Number(d);
    } catch {
      /* gone */
    }
  }
  throw new Error('host process not found');
}

// The peer: curl with at most 4 transfers at once over the same server, what this machine gives at
// 4 in flight with that latency.
async function curlPeer(n: number): Promise<number> {
  const work = mkdtempSync(path.join(tmpdir(), 'velmora-bench-curl-'));
  const config = path.join(work, 'urls.cfg');
  writeFileSync(config, Array.from({ length: n }, (_, i) => `url = "http://127.0.0.1:${PORT}/osm-a/17/${i}/1.png"\noutput = "/dev/null"\n`).join(''));
  const t0 = Date.now();
  // Not a synchronous child: the tile server runs in this process and must go on answering.
  await new Promise<void>((resolve, reject) =>
    execFile('curl', ['--silent', '--parallel', '--parallel-max', String(IN_FLIGHT), '--config', config], (error) => (error ? reject(error) : resolve())),
  );
  const seconds = (Date.now() - t0) / 1000;
  rmSync(work, { recursive: true, force: true });
  return n / seconds;
}
const peerRate = await curlPeer(2000);
console.log(`peer: curl --parallel-max ${IN_FLIGHT}, 2000 tiles: ${peerRate.toFixed(1)} tiles/s`);

const app = await startApp();
const pid = hostPid(app.home);
const maps = path.join(app.documents, 'Velmora', 'maps');
try {
  // An area picked by clicks at zoom 10, then the zoom range widened until it holds the target count.
  await app.session.run(`app.setMapView(55.75, 37.62, 10, false); return true;`);
  await app.session.pressKey('d');
  const rect = await app.session.run<{ x: number; y: number; w: number; h: number }>(
    `const r = document.getElementById('map').getBoundingClientRect(); return { x: r.left, y: r.top, w: r.width, h: r.height };`,
  );
  const cx = rect.x + rect.w / 2;
  const cy = rect.y + rect.h / 2;
  for (const [dx, dy] of [[-300, -200], [300, -200], [300, 200], [-300, 200]]) await app.session.clickAt(cx + dx, cy + dy);
  await app.session.run(`app.finishPolygon(); return true;`);

  const setRange = (zMin: number, zMax: number, overlay: boolean) =>
    app.session.run<number>(
      `const [zMin, zMax, overlay] = args;
       const set = (id, v, kind) => { const e = document.getElementById(id); e.value = String(v); e.dispatchEvent(new Event(kind, { bubbles: true })); };
       set('dl-zoom-max', zMax, 'input'); set('dl-zoom-min', zMin, 'input'); set('dl-format', 'locus', 'change');
       for (const box of document.querySelectorAll('#dl-overlay-checks input[type=checkbox]')) {
         const want = overlay && box.value === 'OSM GPS треки';
         if (box.checked !== want) { box.checked = want; box.dispatchEvent(new Event('change', { bubbles: true })); }
       }
       return Number(document.getElementById('dl-est-tiles').textContent.replace(/\\D/g, ''));`,
      zMin,
      zMax,
      overlay,
    );

  // The zoom range whose count is nearest the target.
  let zMin = 10;
  let zMax = 10;
  let best = Infinity;
  for (let lo = 10; lo <= 18; lo++) {
    for (let hi = lo; hi <= 18; hi++) {
      const n = await setRange(lo, hi, false);
      if (Math.abs(n - TARGET_TILES) < best) [best, zMin, zMax] = [Math.abs(n - TARGET_TILES), lo, hi];
      if (n > 4 * TARGET_TILES) break;
    }
  }

  const modes = (process.env.BENCH_AREA_MODES ?? 'single,composed').split(',');
  for (const composed of [false, true].filter((c) => modes.includes(c ? 'composed' : 'single'))) {
    process.env.__COMPOSED = composed ? '1' : '0';
    const count = await setRange(zMin, zMax, composed);
    const name = composed ? 'bench-composed.sqlitedb' : 'bench-single.sqlitedb';
    sentBytes = 0;
    sentTiles = 0;
    const samples: { done: number; rss: number; byName: Record<string, number> }[] = [];
    let started = 0;
    await answerChooserWith(app.session, `setTimeout(() => app.downloadTiles(), 0); return true;`, path.join(maps, name));
    let last: { saved: number; errors: number; path?: string } = { saved: 0, errors: 0 };
    for (const end = Date.now() + 600_000; Date.now() < end; ) {
      const s = await app.session.run<{ running: boolean; last: typeof last | null; done: number }>(
        `const s = app.getAreaDownloadStatus(); return { running: s.running, last: s.last, done: Number((document.getElementById('dl-prog-status').textContent.match(/^[\\d\\s\\u00a0]+/) ?? ['0'])[0].replace(/\\D/g, '')) };`,
      );
      if (s.running && !started) started = Date.now();
      const mem = treeRss(pid);
      samples.push({ done: s.done, rss: mem.total, byName: mem.byName });
      if (!s.running && s.last?.path?.endsWith(name)) {
        last = s.last;
        break;
      }
      await new Promise((r) => setTimeout(r, 250));
    }
    const seconds = (Date.now() - started) / 1000;
    const limit = IN_FLIGHT / (LATENCY_MS / 1000);
    const rate = last.saved / seconds;
    const sampleAt = (fraction: number) => samples.find((x) => x.done >= count * fraction) ?? samples[samples.length - 1];
    const at = (fraction: number) => sampleAt(fraction).rss;
    const byProcess = (fraction: number) =>
      Object.entries(sampleAt(fraction).byName)
        .map(([n, v]) => `${n} ${v.toFixed(0)}`)
        .join(', ');
    const peak = Math.max(...samples.map((x) => x.rss));
    const fileBytes = statSync(path.join(maps, composed ? 'bench-composed.sqlitedb' : 'bench-single.sqlitedb')).size;
    console.log(`${composed ? 'composed (base + overlay)' : 'single layer'}: z${zMin}-${zMax}, ${count} positions, ${last.saved} saved, ${last.errors} errors`);
    console.log(`  time ${seconds.toFixed(1)} s (from the first running sample), ${rate.toFixed(1)} tiles/s, limit ${limit} tiles/s, ratio ${(rate / limit).toFixed(2)} (curl at 4 in flight: ${(rate / peerRate).toFixed(2)} of it)`);
    console.log(`  memory of all processes (MiB): at 10% ${at(0.1).toFixed(0)}, 50% ${at(0.5).toFixed(0)}, 90% ${at(0.9).toFixed(0)}, peak ${peak.toFixed(0)}`);
    console.log(`  by process at 10%: ${byProcess(0.1)}; at 90%: ${byProcess(0.9)}`);
    const web = (fraction: number) => (sampleAt(fraction).byName['WebKitWebProces'] ?? 0).toFixed(0);
    console.log(`  web process over the download (MiB, every 10%): ${[0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1].map(web).join(' ')}`);
    console.log(`  tile requests ${sentTiles}, bytes sent ${(sentBytes / 1048576).toFixed(1)} MiB, file ${(fileBytes / 1048576).toFixed(1)} MiB (${(fileBytes / sentBytes).toFixed(3)} of the bytes sent)`);
  }
} finally {
  await app.stop();
  server.close();
}
