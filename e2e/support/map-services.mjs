// The loopback services of the map suites and the map benchmark, on the ports of the test profile:
// the tile server (TEST_TILE_SERVER) and velmora-server (web API on SYNC_SERVER's port, live API
// with its tile proxy on LIVE_API_BASE's port), serving the fixture catalogue.
//   node e2e/support/map-services.mjs     runs both until SIGINT/SIGTERM
// The server binary is $VELMORA_SERVER_BIN, else <build>/cmake/server/velmora-server with <build>
// from $VELMORA_BUILD_DIR (default build/test).
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { loadBuildInfo, repoRoot } from '../../interface/build/settings.mjs';
import { startTileServer } from './tile-server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

export function testProfileAddresses() {
  const s = loadBuildInfo('test').settings;
  const port = (url) => Number(new URL(url).port);
  return {
    tiles: s.TEST_TILE_SERVER,
    web: s.SYNC_SERVER,
    live: s.LIVE_API_BASE,
    tilePort: port(s.TEST_TILE_SERVER),
    webPort: port(s.SYNC_SERVER),
    livePort: port(s.LIVE_API_BASE),
  };
}

export function serverBinary() {
  if (process.env.VELMORA_SERVER_BIN) return process.env.VELMORA_SERVER_BIN;
  const build = path.resolve(process.env.VELMORA_BUILD_DIR ?? path.join(repoRoot, 'build/test'));
  return path.join(build, 'cmake/server/velmora-server');
}

/** A fixture with {{TILES}} replaced by the tile server's address, written to `dir`. */
function expandFixture(name, dir, tiles) {
  const text = readFileSync(path.join(here, 'fixtures', name), 'utf8').replaceAll('{{TILES}}', tiles);
  const out = path.join(dir, name);
  writeFileSync(out, text);
  return out;
}

async function waitFor(url, child, timeoutMs = 10000) {
  const until = Date.now() + timeoutMs;
  while (Date.now() < until) {
    if (child.exitCode !== null) throw new Error(`velmora-server exited with ${child.exitCode}`);
    try {
      const res = await fetch(url);
      if (res.status < 500) return;
    } catch {
      /* not listening yet */
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`${url} did not answer within ${timeoutMs} ms`);
}

export async function startMapServices({ tileDelayMs = 0, quiet = false } = {}) {
  const a = testProfileAddresses();
  const binary = serverBinary();
  if (!existsSync(binary)) throw new Error(`${binary} is missing: build the test profile first (make build-test)`);
  const tiles = await startTileServer({ port: a.tilePort, delayMs: tileDelayMs });
  const dir = mkdtempSync(path.join(tmpdir(), 'velmora-map-services-'));
  const child = spawn(
    binary,
    [
      '--web-port', String(a.webPort),
      '--live-port', String(a.livePort),
      '--catalog', expandFixture('tiles-catalog.json', dir, a.tiles),
      '--upstreams', expandFixture('tile-upstreams.json', dir, a.tiles),
      '--data-dir', path.join(dir, 'data'),
    ],
    { stdio: ['ignore', 'inherit', quiet ? 'ignore' : 'inherit'] },
  );
  try {
    await waitFor(`${a.web}/api/tiles-catalog.json`, child);
  } catch (error) {
    child.kill('SIGTERM');
    await tiles.close();
    rmSync(dir, { recursive: true, force: true });
    throw error;
  }
  return {
    addresses: a,
    tiles,
    binary,
    /** velmora-server's data folder (for its operator commands). */
    dataDir: path.join(dir, 'data'),
    async stop() {
      if (child.exitCode === null) {
        const exited = new Promise((r) => child.once('exit', r));
        child.kill('SIGTERM');
        await exited;
      }
      await tiles.close();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const services = await startMapServices({ quiet: true });
  process.stderr.write(`map services: tiles ${services.addresses.tiles}, web ${services.addresses.web}, live ${services.addresses.live}\n`);
  const stop = () => services.stop().then(() => process.exit(0));
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}
