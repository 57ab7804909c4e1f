// A live event on loopback in one command: the map services of the test profile (tile server
// and velmora-server with a fresh data folder) and simulated crews reporting to it; with --app
// also the desktop program of the test build, whose addresses point at these services.
//   node e2e/support/live-demo.mjs [--crews N] [--speed KMH] [--interval MS] [--gpx FILE]... [--app]
import { spawn } from 'node:child_process';
import path from 'node:path';
import { repoRoot } from '../../interface/build/settings.mjs';
import { startMapServices } from './map-services.mjs';
import { runFromCommandLine } from './live-simulator.mjs';

const args = process.argv.slice(2);
const withApp = args.includes('--app');
const services = await startMapServices({ quiet: true });
const { web, live } = services.addresses;
const sim = await runFromCommandLine(args.filter((a) => a !== '--app'), { web, live });
process.stderr.write(
  `live demo: web ${web}, live ${live}. In the program: "☁ Синхр." → bind any e-mail, then "📡 Live". Ctrl+C stops.\n`,
);
let app = null;
if (withApp) {
  const build = path.resolve(process.env.VELMORA_BUILD_DIR ?? path.join(repoRoot, 'build/test'));
  app = spawn(path.join(build, 'cmake/host/velmora-desktop'), [], { stdio: 'inherit' });
  app.on('exit', () => stop());
}
let stopping = false;
async function stop() {
  if (stopping) return;
  stopping = true;
  app?.kill('SIGTERM');
  await sim.stop();
  await services.stop();
  process.exit(0);
}
process.on('SIGINT', stop);
process.on('SIGTERM', stop);
