// velmora-server for the sync benches: started on free loopback ports with a temporary data folder,
// an account bound, a working state pushed, its pulls measured in one client and under wrk.
import { spawn, execFile, type ChildProcess } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
// @ts-expect-error plain ES module shared with the browser suites
import { serverBinary } from '../../e2e/support/map-services.mjs';
import { BENCH_STATE_SCRIPT } from '../support/session-state';

const run = promisify(execFile);

export interface BenchServer {
  origin: string;
  pid: number;
  email: string;
  syncKey: string;
  /** Resident and peak resident memory of the server process, MiB (VmRSS, VmHWM). */
  memory(): { rss: number; peak: number };
  stop(): Promise<void>;
}

/** Starts the server (web port picked by the system) and binds one account. */
export async function startBenchServer(extraArgs: string[] = []): Promise<BenchServer> {
  const dir = mkdtempSync(path.join(tmpdir(), 'velmora-sync-bench-'));
  const child: ChildProcess = spawn(
    serverBinary(),
    ['--web-port', '0', '--live-port', '0', '--data-dir', path.join(dir, 'data'), ...extraArgs],
    { stdio: ['ignore', 'ignore', 'pipe'] },
  );
  // The first line names the ports; every later one (a line per request) is read and dropped.
  const origin = await new Promise<string>((resolve, reject) => {
    let text = '';
    child.stderr!.on('data', (chunk: Buffer) => {
      if (text === null) return;
      text += chunk.toString();
      const m = /web on (https?:\/\/[\d.]+:\d+)/.exec(text);
      if (m) {
        resolve(m[1]);
        text = null as unknown as string;
      }
    });
    child.once('exit', (code) => reject(new Error(`velmora-server exited with ${code}: ${text}`)));
  });
  const email = 'bench@crew.example';
  const res = await fetch(`${origin}/api/email/register`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email, deviceId: 'bench-desktop', deviceType: 'desktop' }),
  });
  const bound = (await res.json()) as { ok: boolean; syncKey?: string; error?: string };
  if (!bound.ok || !bound.syncKey) throw new Error(`register failed: ${JSON.stringify(bound)}`);
  return {
    origin,
    pid: child.pid!,
    email,
    syncKey: bound.syncKey,
    memory() {
      const status = readFileSync(`/proc/${child.pid}/status`, 'utf8');
      const kib = (name: string) => Number(new RegExp(`${name}:\\s+(\\d+)`).exec(status)?.[1] ?? NaN);
      return { rss: kib('VmRSS') / 1024, peak: kib('VmHWM') / 1024 };
    },
    async stop() {
      if (child.exitCode === null) {
        const exited = new Promise((r) => child.once('exit', r));
        child.kill('SIGTERM');
        await exited;
      }
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

/** The push body the desktop sends for a state of the session benches (every kind chosen). */
export function benchPushBody(waypoints: number, tracks: number, points: number): string {
  const benchState = new Function(`${BENCH_STATE_SCRIPT}; return benchState;`)() as (
    w: number,
    t: number,
    p: number,
  ) => Record<string, unknown> & { waypoints: unknown[]; tracks: unknown[]; waypointSets: unknown[] };
  const state = benchState(waypoints, tracks, points);
  const updatedAt = new Date().toISOString();
  const counters = { wpCounter: waypoints, waypointSetIdCounter: 5, trackIdCounter: tracks, routeIdCounter: 0 };
  const data = {
    version: 1,
    settings: { settings: {}, map: { center: [55.5, 37.5], zoom: 10 }, counters, updatedAt },
    waypoints: { items: state.waypoints, waypointSets: state.waypointSets, activeSetId: 1,
      counters: { wpCounter: waypoints, waypointSetIdCounter: 5 }, replace: true, updatedAt },
    tracks: { items: state.tracks, counters: { trackIdCounter: tracks }, replace: true, updatedAt },
    routes: { items: [], counters: { routeIdCounter: 0 }, replace: true, updatedAt },
    gpx: { items: [], replace: true, updatedAt },
    gpxFiles: [],
  };
  return JSON.stringify({ data, deviceId: 'bench-desktop', deviceType: 'desktop', timestamp: updatedAt });
}

export function syncHeaders(server: BenchServer): Record<string, string> {
  return { 'X-Sync-Email': server.email, 'X-Sync-Key': server.syncKey };
}

/** Milliseconds of one push of `body` (its answer read). */
export async function timePush(server: BenchServer, body: string): Promise<number> {
  const started = performance.now();
  const res = await fetch(`${server.origin}/api/sync/push`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', ...syncHeaders(server) },
    body,
  });
  const answer = await res.text();
  if (res.status !== 200) throw new Error(`push failed: ${res.status} ${answer}`);
  return performance.now() - started;
}

/** Milliseconds of one pull (the whole body received and, for gzip, inflated), the bytes sent. */
export async function timePull(server: BenchServer, gzip: boolean): Promise<{ ms: number; bytes: number }> {
  const started = performance.now();
  const res = await fetch(`${server.origin}/api/sync/pull`, {
    headers: { ...syncHeaders(server), 'Accept-Encoding': gzip ? 'gzip' : 'identity' },
  });
  await res.arrayBuffer();
  if (res.status !== 200) throw new Error(`pull failed: ${res.status}`);
  if ((res.headers.get('content-encoding') === 'gzip') !== gzip) throw new Error('unexpected content coding');
  return { ms: performance.now() - started, bytes: Number(res.headers.get('content-length')) };
}

export interface WrkFigures {
  requestsPerSecond: number;
  p50: string;
  p99: string;
  requests: number;
  errors: string;
}

/** wrk with `connections` clients pulling for `seconds` (gzip answers or not); its summary figures. */
export async function wrkPull(server: BenchServer, connections: number, seconds: number, gzip: boolean): Promise<WrkFigures> {
  const args = ['-t', '2', '-c', String(connections), '-d', `${seconds}s`, '--timeout', '120s', '--latency'];
  const headers = { ...syncHeaders(server), 'Accept-Encoding': gzip ? 'gzip' : 'identity' };
  for (const [name, value] of Object.entries(headers)) args.push('-H', `${name}: ${value}`);
  args.push(`${server.origin}/api/sync/pull`);
  const { stdout } = await run('wrk', args, { maxBuffer: 1 << 20 });
  const pick = (re: RegExp) => re.exec(stdout)?.[1] ?? '?';
  const errors = [/Socket errors: ([^\n]+)/, /Non-2xx or 3xx responses: (\d+)/]
    .map((re) => re.exec(stdout)?.[0])
    .filter(Boolean)
    .join('; ');
  return {
    requestsPerSecond: Number(pick(/Requests\/sec:\s+([\d.]+)/)),
    p50: pick(/\n\s+50%\s+(\S+)/),
    p99: pick(/\n\s+99%\s+(\S+)/),
    requests: Number(pick(/(\d+) requests in/)),
    errors: errors || 'none',
  };
}

export function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}
