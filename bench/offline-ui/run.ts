// Offline maps through the window of the real host, with a map of BENCH_OFFLINE_UI_MIB (default 1024)
// MiB: adding it by the file dialog (the host streams the copy; `cp` of the same file beside it),
// switching it on (click to toast, and to the first tile shown; the sqlite3 shell reading the same
// tile beside it), and the resident memory of the host and of the web process before, during and after.
//   VELMORA_BUILD_DIR=build/test npx vite-node bench/offline-ui/run.ts   (under xvfb-run and dbus-run-session)
import { execFileSync } from 'node:child_process';
import { mkdirSync, rmSync } from 'node:fs';
import path from 'node:path';
import { answerChooser, waitFor } from '../../e2e/host/chooser';
import { startApp } from '../../e2e/host/harness';
import { hostMemory } from '../support/host-memory';
import { solidPng } from '../../e2e/support/png';

const MIB = Math.max(16, Number(process.env.BENCH_OFFLINE_UI_MIB ?? 1024) || 1024);
const Z = 10;
const X = 619;
const Y = 320;

/** An RMaps file with one tile at (Z, X, Y) and random padding rows up to the size. */
function makeMap(file: string): void {
  const rows = Math.ceil(MIB / 64);
  const statements = [
    'PRAGMA journal_mode=OFF;',
    'CREATE TABLE tiles (x int, y int, z int, s int, image blob, PRIMARY KEY (x,y,z,s));',
    'CREATE TABLE info (maxzoom Int, minzoom Int);',
    `INSERT INTO info VALUES (${17 - Z}, ${17 - Z});`,
    `INSERT INTO tiles VALUES (${X}, ${Y}, ${17 - Z}, 0, X'${solidPng(256, 256, [20, 160, 60]).toString('hex')}');`,
    'CREATE TABLE padding (b blob);',
    ...Array.from({ length: rows }, () => `INSERT INTO padding VALUES (randomblob(${64 << 20}));`),
  ];
  execFileSync('sqlite3', [file], { input: statements.join('\n') });
}

const memory = hostMemory;
const ms = (start: bigint) => Number(process.hrtime.bigint() - start) / 1e6;

async function main(): Promise<void> {
  const app = await startApp();
  try {
    const incoming = path.join(app.documents, 'incoming');
    mkdirSync(incoming, { recursive: true });
    const source = path.join(incoming, 'region.sqlitedb');
    let start = process.hrtime.bigint();
    makeMap(source);
    console.log(`map: ${MIB} MiB made by sqlite3 in ${ms(start).toFixed(0)} ms`);

    start = process.hrtime.bigint();
    // The host's copy ends with an fsync (atomic replace), so cp is timed with one too.
    execFileSync('cp', [source, path.join(incoming, 'cp-copy.sqlitedb')]);
    execFileSync('sync', [path.join(incoming, 'cp-copy.sqlitedb')]);
    const cpMs = ms(start);
    rmSync(path.join(incoming, 'cp-copy.sqlitedb'));

    await app.session.run(`app.setMapView(55.6775, 37.793, ${Z}); app.openModal('modal-offline');`);
    const before = memory();
    let peak = { ...before };
    const sampler = setInterval(() => {
      const now = memory();
      peak = { host: Math.max(peak.host, now.host), web: Math.max(peak.web, now.web) };
    }, 100);
    await answerChooser(app, `window.__import = app.importOfflineMapFile(); return true;`, source, ['ctrl+l']);
    start = process.hrtime.bigint();
    await waitFor('the copy', async () => (await app.session.run<{ listed: string[] }>(`return app.getOfflineMapsStatus();`)).listed.includes('region.sqlitedb'), 600_000);
    const copyMs = ms(start);
    clearInterval(sampler);
    const afterCopy = memory();

    start = process.hrtime.bigint();
    const shown = await app.session.run<{ toast: number; tile: number }>(`
      const t0 = performance.now();
      const card = document.querySelector('.offline-card[data-map="region.sqlitedb"] .offline-card-switch');
      card.click();
      let toast = 0;
      for (;;) {
        if (!toast && document.getElementById('toast').textContent.includes('подключена')) toast = performance.now() - t0;
        const img = app.getOfflineTileImage('region.sqlitedb', ${Z}, ${X}, ${Y});
        if (toast && img && img.complete && img.naturalWidth === 256) return { toast, tile: performance.now() - t0 };
        await new Promise((r) => setTimeout(r, 5));
      }`);
    const afterOn = memory();

    start = process.hrtime.bigint();
    execFileSync('sqlite3', [path.join(app.documents, 'Velmora', 'maps', 'region.sqlitedb'), `SELECT length(image) FROM tiles WHERE x=${X} AND y=${Y} AND z=${17 - Z};`]);
    const peerMs = ms(start);

    console.log(`copy by the dialog: ${(copyMs / 1000).toFixed(2)} s (from the answer to the listed card, polled every 150 ms); cp + sync: ${(cpMs / 1000).toFixed(2)} s`);
    console.log(`switch on: toast after ${shown.toast.toFixed(0)} ms, first tile shown after ${shown.tile.toFixed(0)} ms; sqlite3 shell reading the tile: ${peerMs.toFixed(0)} ms (process start included)`);
    console.log(`resident MiB  host / web process: before ${before.host.toFixed(0)} / ${before.web.toFixed(0)}, peak during the copy ${peak.host.toFixed(0)} / ${peak.web.toFixed(0)}, after the copy ${afterCopy.host.toFixed(0)} / ${afterCopy.web.toFixed(0)}, map on ${afterOn.host.toFixed(0)} / ${afterOn.web.toFixed(0)}`);
  } finally {
    await app.stop();
  }
}

await main();
