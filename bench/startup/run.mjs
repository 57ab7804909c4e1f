// Start-up benchmark: wall time from exec to the document's ready mark, and the peak
// resident memory of the host and of its web and network processes. Median of N runs.
//   node bench/startup/run.mjs <velmora-desktop binary> [runs]
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

const binary = path.resolve(process.argv[2] ?? 'build/test/cmake/host/velmora-desktop');
const runs = Number(process.argv[3] ?? 5);

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

function procStatus(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/status`, 'utf8');
    const field = (name) => Number((text.match(new RegExp(`^${name}:\\s+(\\d+)`, 'm')) ?? [])[1] ?? 0);
    return { name: (text.match(/^Name:\s+(.*)$/m) ?? [])[1], ppid: field('PPid'), hwmKiB: field('VmHWM') };
  } catch {
    return null;
  }
}

function descendants(root) {
  const all = readdirSync('/proc').filter((d) => /^\d+$/.test(d)).map(Number);
  const found = [];
  const frontier = [root];
  while (frontier.length) {
    const parent = frontier.pop();
    for (const pid of all) {
      const st = procStatus(pid);
      if (st && st.ppid === parent) {
        found.push({ pid, ...st });
        frontier.push(pid);
      }
    }
  }
  return found;
}

async function oneRun() {
  const home = mkdtempSync(path.join(tmpdir(), 'velmora-bench-'));
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: `${home}/data`, XDG_CACHE_HOME: `${home}/cache`, XDG_CONFIG_HOME: `${home}/config` };
  const started = process.hrtime.bigint();
  const child = spawn(binary, ['--report-ready'], { env, stdio: ['ignore', 'pipe', 'inherit'] });
  const readyMs = await new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error('no ready line within 30 s')), 30_000);
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = out.match(/velmora: ready (\d+(?:\.\d+)?)/);
      if (m) {
        clearTimeout(timer);
        resolve({ wallMs: Number(process.hrtime.bigint() - started) / 1e6, hostMs: Number(m[1]) });
      }
    });
    child.once('exit', (code) => reject(new Error(`host exited with ${code} before ready`)));
  });
  // Let the first paint and the start-up timers settle before reading the peaks.
  await new Promise((r) => setTimeout(r, 1500));
  const memory = { hostKiB: procStatus(child.pid)?.hwmKiB ?? 0, webKiB: 0, networkKiB: 0 };
  for (const p of descendants(child.pid)) {
    if (/WebKitWebProc/i.test(p.name)) memory.webKiB = Math.max(memory.webKiB, p.hwmKiB);
    if (/WebKitNetwork/i.test(p.name)) memory.networkKiB = Math.max(memory.networkKiB, p.hwmKiB);
  }
  child.kill('SIGTERM');
  await new Promise((r) => child.once('exit', r));
  rmSync(home, { recursive: true, force: true });
  return { ...readyMs, ...memory };
}

const results = [];
for (let i = 0; i < runs; i++) results.push(await oneRun());
const mib = (kib) => (kib / 1024).toFixed(1);
console.log(`startup over ${runs} runs (median)`);
const fig = (key) => median(results.map((r) => r[key]));
console.log(`  exec → ready mark (wall):        ${fig('wallMs').toFixed(0)} ms`);
console.log(`  process start → ready (by host): ${fig('hostMs').toFixed(0)} ms`);
console.log(`  peak RSS host:                   ${mib(fig('hostKiB'))} MiB`);
console.log(`  peak RSS web process:            ${mib(fig('webKiB'))} MiB`);
console.log(`  peak RSS network process:        ${mib(fig('networkKiB'))} MiB`);
