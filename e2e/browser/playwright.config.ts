// Browser end-to-end suite: the built interface document in Debian's chromium, served from loopback
// by e2e/support/static-server.mjs (one server per worker). No browser is ever downloaded.
import { defineConfig } from '@playwright/test';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
// @ts-expect-error plain ES module without type declarations
import { testProfileAddresses } from '../support/map-services.mjs';
// @ts-expect-error plain ES module without type declarations
import { geoServerPort } from '../support/geo-server.mjs';

function chromiumPath(): string {
  if (process.env.CHROMIUM_PATH) return process.env.CHROMIUM_PATH;
  try {
    const found = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
    if (found) return found;
  } catch {
    /* not on PATH */
  }
  if (existsSync('/usr/bin/chromium')) return '/usr/bin/chromium';
  throw new Error('Debian chromium not found: install the "chromium" package or set CHROMIUM_PATH');
}

const repo = path.resolve(import.meta.dirname, '../..');
const testOutput = process.env.VELMORA_TEST_OUTPUT ?? path.join(repo, 'build/test/test-output');

export default defineConfig({
  testDir: '.',
  testMatch: '*.spec.ts',
  outputDir: path.join(testOutput, 'playwright'),
  fullyParallel: true,
  workers: process.env.CI ? 2 : 4,
  retries: 0,
  timeout: 30_000,
  reporter: [['list']],
  // The map suites' tile server and velmora-server, on the fixed loopback ports of the test profile.
  webServer: [
    {
      command: 'node e2e/support/map-services.mjs',
      cwd: repo,
      url: `${testProfileAddresses().web}/api/tiles-catalog.json`,
      reuseExistingServer: !process.env.CI,
      timeout: 20_000,
      gracefulShutdown: { signal: 'SIGTERM', timeout: 5_000 },
    },
    // The place search and road routing services (TEST_GEO_SERVER).
    {
      command: 'node e2e/support/geo-server.mjs',
      cwd: repo,
      url: `http://127.0.0.1:${geoServerPort()}/__log`,
      reuseExistingServer: !process.env.CI,
      timeout: 20_000,
      gracefulShutdown: { signal: 'SIGTERM', timeout: 5_000 },
    },
  ],
  use: {
    browserName: 'chromium',
    viewport: { width: 1280, height: 800 },
    locale: 'ru-RU',
    launchOptions: { executablePath: chromiumPath() },
    trace: 'off',
  },
});
