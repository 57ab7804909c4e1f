// The desktop's side of sync in the real host: a state of the session benches pushed through the
// sync window to velmora-server on the test profile's loopback address, pulled back into the same
// installation (every entity meets its own copy in the merge) and into a second, empty one; time
// from the button to the status line, its parts, and the peak resident memory of the host with
// its web and network processes while each runs.
import { readdirSync, readFileSync, readlinkSync, realpathSync } from 'node:fs';
import { startApp, hostBinary, type RunningApp } from '../../e2e/host/harness';
import { startPrivateBus } from '../../e2e/host/private-bus';
import { startSyncServer } from '../../e2e/support/sync-server';
import { BENCH_STATE_SCRIPT } from '../support/session-state';

const EMAIL = 'bench@crew.example';

function rssOf(pid: string): number {
  try {
    return Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0) / 1024;
  } catch {
    return 0;
  }
}

/** Resident memory (MiB) of the one running host and its WebKit children. */
function hostMemory(): number {
  const binary = realpathSync(hostBinary);
  const pids = readdirSync('/proc').filter((p) => /^\d+$/.test(p));
  const host = pids.find((pid) => {
    try {
      return readlinkSync(`/proc/${pid}/exe`) === binary;
    } catch {
      return false;
    }
  });
  if (!host) return 0;
  let total = rssOf(host);
  for (const pid of pids) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      if (stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1] === host) total += rssOf(pid);
    } catch {
      /* gone */
    }
  }
  return total;
}

/** Runs `work` while sampling the memory every 50 ms; answers its value and the peak. */
async function withPeak<T>(work: () => Promise<T>): Promise<{ value: T; before: number; peak: number }> {
  const before = hostMemory();
  let peak = before;
  const timer = setInterval(() => (peak = Math.max(peak, hostMemory())), 50);
  try {
    const value = await work();
    peak = Math.max(peak, hostMemory());
    return { value, before, peak };
  } finally {
    clearInterval(timer);
  }
}

const waitStatus = `
  for (let i = 0; i < 6000; i++) {
    const t = document.getElementById('sync-status-text').textContent;
    if (t && !t.endsWith('...')) return t;
    await new Promise((r) => setTimeout(r, 20));
  }
  throw new Error('no end of the operation');`;

async function bind(app: RunningApp): Promise<string> {
  return app.session.run<string>(`
    app.openSyncModal();
    document.getElementById('sync-email').value = ${JSON.stringify(EMAIL)};
    document.getElementById('sync-register-status').textContent = '';
    document.getElementById('sync-register-btn').click();
    for (let i = 0; i < 600; i++) {
      const t = document.getElementById('sync-register-status').textContent;
      if (t && t !== 'Регистрация...') return t;
      await new Promise((r) => setTimeout(r, 20));
    }
    throw new Error('no answer to the binding');`);
}

interface Timed {
  status: string;
  ms: number;
  /** From the button to the pull answer's whole text in the page. */
  transfer: number | null;
  waypoints: number;
  tracks: number;
}

/** Presses push or pull (answering the question) and times it to the status line. */
async function timed(app: RunningApp, button: 'sync-push-btn' | 'sync-pull-btn'): Promise<Timed> {
  return app.session.run<Timed>(`
    document.getElementById('sync-status-text').textContent = '';
    // When the answer's text has arrived: the rest of a pull is the page's own work.
    const text = Response.prototype.text;
    let answered = 0;
    Response.prototype.text = async function () {
      const value = await text.call(this);
      if (this.url.endsWith('/api/sync/pull')) answered = performance.now();
      return value;
    };
    const t0 = performance.now();
    document.getElementById('${button}').click();
    if ('${button}' === 'sync-pull-btn') {
      for (let i = 0; i < 200 && !document.getElementById('modal-dialog').classList.contains('open'); i++) await new Promise((r) => setTimeout(r, 5));
      document.getElementById('modal-dialog-ok').click();
    }
    const status = await (async () => { ${waitStatus} })();
    const ms = performance.now() - t0;
    Response.prototype.text = text;
    const s = app.collectState();
    return { status, ms, transfer: answered ? answered - t0 : null, waypoints: s.waypoints.length, tracks: s.tracks.length };`);
}

/** The parts of a push the page does before the request: snapshot and body text. */
async function pushParts(app: RunningApp): Promise<{ collect: number; stringify: number; bytes: number }> {
  return app.session.run(`
    let t = performance.now();
    const state = app.collectState();
    const collect = performance.now() - t;
    t = performance.now();
    const text = JSON.stringify({ data: state });
    const stringify = performance.now() - t;
    return { collect, stringify, bytes: text.length };`);
}

export async function desktopScenario(waypoints: number, tracks: number, points: number): Promise<void> {
  const server = await startSyncServer(['--max-body-mib', '1024']);
  const bus = await startPrivateBus({ keyring: true });
  const busB = await startPrivateBus({ keyring: true });
  const env = { DBUS_SESSION_BUS_ADDRESS: bus.address, NO_AT_BRIDGE: '1' };
  const line = (label: string, r: { value: Timed; before: number; peak: number }) =>
    console.log(`  ${label}: ${r.value.ms.toFixed(0)} ms to "${r.value.status}"` +
      (r.value.transfer === null ? '' : ` (answer read after ${r.value.transfer.toFixed(0)} ms)`) +
      ` (${r.value.waypoints} waypoints, ${r.value.tracks} tracks after),` +
      ` host with its processes ${r.before.toFixed(0)} MiB before, peak ${r.peak.toFixed(0)} MiB`);
  try {
    console.log(`sync desktop: ${waypoints} waypoints, ${tracks} tracks of ${points} points, through the sync window of the real host`);
    let a = await startApp(undefined, { env });
    try {
      await a.session.run(`${BENCH_STATE_SCRIPT}; app.applyState(benchState(...args));`, waypoints, tracks, points);
      const bound = await bind(a);
      if (!bound.startsWith('✅')) throw new Error(`binding failed: ${bound}`);
      const parts = await pushParts(a);
      console.log(`  push body ~${(parts.bytes / 2 ** 20).toFixed(0)} MiB; collectState ${parts.collect.toFixed(0)} ms, JSON.stringify ${parts.stringify.toFixed(0)} ms`);
      line('push (button to status)', await withPeak(() => timed(a, 'sync-push-btn')));
      // The server assembles its answer at the first pull after a push; the second pull gets the shared one.
      line('pull into the same installation (every entity merged with its copy)', await withPeak(() => timed(a, 'sync-pull-btn')));
      line('the same pull again', await withPeak(() => timed(a, 'sync-pull-btn')));
    } finally {
      await a.stop();
    }
    // A second installation has its own keyring.
    a = await startApp(undefined, { env: { ...env, DBUS_SESSION_BUS_ADDRESS: busB.address } });
    try {
      await bind(a);
      server.approve(EMAIL, await a.session.run<string>(`return localStorage.getItem('vmd-device-id');`));
      const bound = await bind(a);
      if (!bound.startsWith('✅')) throw new Error(`second binding failed: ${bound}`);
      line('pull into a second, empty installation', await withPeak(() => timed(a, 'sync-pull-btn')));
    } finally {
      await a.stop();
    }
    const serverStatus = readFileSync(`/proc/${server.pid}/status`, 'utf8');
    console.log(`  server peak RSS ${(Number(/VmHWM:\s+(\d+)/.exec(serverStatus)?.[1] ?? 0) / 1024).toFixed(0)} MiB`);
  } finally {
    await bus.stop();
    await busB.stop();
    await server.stop();
  }
}
