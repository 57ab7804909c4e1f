// Starts the real host binary under WebKitWebDriver with a throw-away home directory.
import { chmodSync, mkdtempSync, mkdirSync, readdirSync, readFileSync, readlinkSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { Driver, type Session } from './webdriver';

export const buildDir = process.env.VELMORA_BUILD_DIR ?? path.resolve('build/test');
export const hostBinary = path.join(buildDir, 'cmake/host/velmora-desktop');
export const testOutput = process.env.VELMORA_TEST_OUTPUT ?? path.join(buildDir, 'test-output');

export interface RunningApp {
  session: Session;
  home: string;
  documents: string;
  /** The environment the host runs in (its home, its XDG folders). */
  env: NodeJS.ProcessEnv;
  stop(): Promise<void>;
  /** Kills the host with SIGKILL (no unload, no clean exit), then stops the driver; the home is kept or removed as by `stop`. */
  kill(): Promise<void>;
}

/** The host process the driver started: a child of that WebKitWebDriver running the host binary. */
function hostChildOf(driverPid: number | undefined, program: string): number | null {
  if (!driverPid) return null;
  const children: number[] = [];
  for (const task of readdirSync(`/proc/${driverPid}/task`)) {
    const text = readFileSync(`/proc/${driverPid}/task/${task}/children`, 'utf8').trim();
    if (text) children.push(...text.split(/\s+/).map(Number));
  }
  const binary = realpathSync(program);
  for (const pid of children) {
    try {
      if (readlinkSync(`/proc/${pid}/exe`) === binary) return pid;
    } catch {
      /* gone */
    }
  }
  return null;
}

/** Gone, or a zombie (a killed child stays one of the driver until the driver goes). */
function hasEnded(pid: number): boolean {
  try {
    return /^State:\s+Z/m.test(readFileSync(`/proc/${pid}/status`, 'utf8'));
  } catch {
    return true;
  }
}

/** Gives a host 5 s to end on its own after its session, then kills it. */
async function endProcess(pid: number): Promise<void> {
  for (let i = 0; i < 100 && !hasEnded(pid); i++) await new Promise((r) => setTimeout(r, 50));
  if (hasEnded(pid)) return;
  process.kill(pid, 'SIGKILL');
  await waitForExit(pid);
}

async function waitForExit(pid: number): Promise<void> {
  for (let i = 0; i < 100; i++) {
    if (hasEnded(pid)) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`host process ${pid} did not end after SIGKILL`);
}

export interface StartOptions {
  /**
   * A file-size limit (bytes) on the host and the processes it starts, with SIGXFSZ ignored: a write
   * past it fails with EFBIG, as on a full disk.
   */
  fileSizeLimit?: number;
  /** Another build of the program (an installed package's, the next release) instead of the test build. */
  binary?: string;
  /** Arguments after `--automation`. */
  args?: string[];
  /** Variables set (or, with undefined, removed) in the host's environment, e.g. its session bus. */
  env?: Record<string, string | undefined>;
}

/** The host binary, or a wrapper that starts it under the options' limits (exec, so the pid stays). */
function launcher(home: string, options: StartOptions): string {
  const binary = options.binary ?? hostBinary;
  if (options.fileSizeLimit === undefined) return binary;
  const wrapper = path.join(home, 'velmora-limited.sh');
  writeFileSync(
    wrapper,
    `#!/bin/sh\ntrap '' XFSZ\nexec prlimit --fsize=${options.fileSizeLimit} -- '${binary}' "$@"\n`,
  );
  chmodSync(wrapper, 0o755);
  return wrapper;
}

/**
 * Starts the host in a new home directory, or in `reuseHome` (then `stop` leaves it in place, so a
 * second start sees what the first one stored).
 */
export async function startApp(reuseHome?: string, options: StartOptions = {}): Promise<RunningApp> {
  if (!process.env.DISPLAY) throw new Error('no DISPLAY: run the host suites under xvfb-run');
  const home = reuseHome ?? mkdtempSync(path.join(tmpdir(), 'velmora-home-'));
  // The web and network processes may still write into the home for a moment after the session
  // ends, so a removal that races them is retried.
  // A folder still being written after that is left to a later try (and to the system's temp cleanup):
  // it is no result of the suite.
  const removeHome = () => {
    if (reuseHome) return;
    try {
      rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    } catch (error) {
      console.warn(`the test home ${home} is still being written; removing it later:`, error);
      setTimeout(() => {
        try {
          rmSync(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
        } catch {
          // left to the system's temp cleanup
        }
      }, 5000).unref();
    }
  };
  const env: NodeJS.ProcessEnv = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_DATA_HOME: path.join(home, '.local/share'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    ...options.env,
  };
  for (const [name, value] of Object.entries(env)) if (value === undefined) delete env[name];
  mkdirSync(env.XDG_CONFIG_HOME!, { recursive: true });
  const program = options.binary ?? hostBinary;
  const driver = await Driver.start(env);
  let session: Session;
  try {
    session = await driver.newSession(launcher(home, options), ['--automation', ...(options.args ?? [])]);
    await session.run(`
      for (let i = 0; i < 200; i++) {
        if (performance.getEntriesByName('vmd-ready').length) return;
        await new Promise((r) => setTimeout(r, 50));
      }
      throw new Error('the document never reached its ready mark');`);
  } catch (e) {
    await driver.stop();
    removeHome();
    throw e;
  }
  return {
    session,
    home,
    documents: path.join(home, 'Documents'),
    env,
    async stop() {
      // A window the session does not own (the external map window) keeps the host running after
      // the session ends; the home must not be removed under a live host.
      const pid = hostChildOf(driver.pid, program);
      await session.close();
      await driver.stop();
      if (pid !== null) await endProcess(pid);
      removeHome();
    },
    async kill() {
      const pid = hostChildOf(driver.pid, program);
      if (pid === null) throw new Error('the host process was not found');
      process.kill(pid, 'SIGKILL');
      await waitForExit(pid);
      await driver.stop();
      removeHome();
    },
  };
}
