// Starts the real host binary under WebKitWebDriver with a throw-away home directory.
import { mkdtempSync, mkdirSync, rmSync } from 'node:fs';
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
  stop(): Promise<void>;
}

/**
 * Starts the host in a new home directory, or in `reuseHome` (then `stop` leaves it in place, so a
 * second start sees what the first one stored).
 */
export async function startApp(reuseHome?: string): Promise<RunningApp> {
  if (!process.env.DISPLAY) throw new Error('no DISPLAY: run the host suites under xvfb-run');
  const home = reuseHome ?? mkdtempSync(path.join(tmpdir(), 'velmora-home-'));
  const removeHome = () => {
    if (!reuseHome) rmSync(home, { recursive: true, force: true });
  };
  const env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_DATA_HOME: path.join(home, '.local/share'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
  };
  mkdirSync(env.XDG_CONFIG_HOME, { recursive: true });
  const driver = await Driver.start(env);
  let session: Session;
  try {
    session = await driver.newSession(hostBinary, ['--automation']);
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
    async stop() {
      await session.close();
      await driver.stop();
      removeHome();
    },
  };
}
