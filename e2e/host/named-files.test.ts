// Files named on the command line: the first start imports them as a drop would, and a second start
// hands its files to the running instance and ends at once, without a window of its own.
import { execFileSync, spawnSync } from 'node:child_process';
import { createServer } from 'node:http';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { waitFor } from './chooser';
import { hostBinary, startApp, type RunningApp } from './harness';
import { solidPng } from '../support/png';

let app: RunningApp;
let dir = '';

const GPX = `<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
  <wpt lat="55.70" lon="37.50"><name>Брод</name></wpt>
  <trk><name>Заезд</name><trkseg>
    <trkpt lat="55.70" lon="37.50"/><trkpt lat="55.71" lon="37.52"/><trkpt lat="55.72" lon="37.55"/>
  </trkseg></trk>
</gpx>`;
const WPT = ['OziExplorer Waypoint File Version 1.1', 'WGS 84', 'Reserved 2', 'garmin',
  '1,Lager,55.750000,37.600000,45444.5,0,1,3,0,65535,,0,0,0,-777,6,0,17', ''].join('\r\n');

interface Seen { waypoints: string[]; tracks: number; sources: string[]; toasts: string[] }
const seen = () => app.session.run<Seen>(`
  const s = app.collectState();
  return { waypoints: s.waypoints.map((w) => w.name), tracks: s.tracks.length,
           sources: s.loadedSourceFiles.map((f) => f.path), toasts: window.__toasts.splice(0) };`);

/** Polls the page until `done` holds of what it shows; the toasts of every poll are kept. */
async function until(what: string, done: (s: Seen, toasts: string[]) => boolean): Promise<Seen & { all: string[] }> {
  const toasts: string[] = [];
  let last: Seen | undefined;
  await waitFor(what, async () => {
    last = await seen();
    toasts.push(...last.toasts);
    return done(last, toasts);
  });
  return { ...last!, all: toasts };
}

/** A second start of the program with these arguments, in `dir`, as a file manager would make it. */
function secondStart(args: string[]) {
  return spawnSync(hostBinary, args, { cwd: dir, env: app.env, timeout: 30_000, encoding: 'utf8' });
}

beforeAll(async () => {
  dir = mkdtempSync(path.join(tmpdir(), 'velmora-named-'));
  writeFileSync(path.join(dir, 'track.gpx'), GPX);
  writeFileSync(path.join(dir, 'camp.wpt'), WPT);
  writeFileSync(path.join(dir, 'notes.txt'), 'not a track');
  const tile = solidPng(256, 256, [20, 160, 60]).toString('hex');
  execFileSync('sqlite3', [path.join(dir, 'relief.sqlitedb')], {
    input: ['CREATE TABLE tiles (x int, y int, z int, s int, image blob, time long, PRIMARY KEY (x,y,z,s));',
      "CREATE TABLE info (minzoom Int, maxzoom Int, tilenumbering TEXT, ellipsoid Int, url TEXT);",
      `INSERT INTO tiles VALUES (619, 320, 10, 0, X'${tile}', 0);`,
      "INSERT INTO info VALUES (10, 10, 'simple', 0, '');"].join('\n'),
  });
  app = await startApp(undefined, { args: ['--single-instance', path.join(dir, 'track.gpx')] });
  await app.session.run(`
    window.__toasts = [];
    new MutationObserver(() => { const t = document.getElementById('toast'); if (!t.hidden) window.__toasts.push(t.textContent); })
      .observe(document.getElementById('toast'), { childList: true, characterData: true, subtree: true, attributes: true });`);
});

afterAll(async () => {
  await app?.stop();
  rmSync(dir, { recursive: true, force: true });
});

describe('files named on the command line', () => {
  it('the first start imports its file once the page is ready', async () => {
    const s = await until('the GPX of the command line', (s) => s.waypoints.includes('Брод'));
    expect(s.tracks).toBe(1);
    expect(s.sources).toEqual([path.join(dir, 'track.gpx')]);
  });

  it('a second start hands a track file and a map to the running instance and ends', async () => {
    // A relative name is the second start's own: resolved in its working folder.
    const second = secondStart(['camp.wpt', path.join(dir, 'relief.sqlitedb')]);
    expect({ status: second.status, signal: second.signal, error: second.error }).toEqual({ status: 0, signal: null, error: undefined });
    const s = await until('the waypoints and the map of the second start',
      (s, toasts) => s.waypoints.includes('Lager') && toasts.includes('✓ Карта добавлена: relief.sqlitedb'));
    expect(s.waypoints).toEqual(['Брод', 'Lager']);
    expect(s.sources).toEqual([path.join(dir, 'track.gpx'), path.join(dir, 'camp.wpt')]);
    expect(existsSync(path.join(app.documents, 'Velmora', 'maps', 'relief.sqlitedb'))).toBe(true);
    expect(await app.session.run(`return document.getElementById('modal-offline').classList.contains('open');`)).toBe(true);
  });

  it('a file of another kind and a missing file end in their toasts and change nothing', async () => {
    const second = secondStart(['notes.txt', 'gone.gpx']);
    expect(second.status).toBe(0);
    const s = await until('the two refusals', (_s, toasts) => toasts.some((t) => t.startsWith('❌ Не удалось открыть файл gone.gpx')));
    expect(s.all).toContain('Формат не поддерживается: .txt');
    expect(s.waypoints).toEqual(['Брод', 'Lager']);
    expect(s.tracks).toBe(1);
  });

  it('with the main window closed and the map window open, a second start makes a new main window', async () => {
    // The test profile's external map addresses are on this port.
    const site = createServer((_req, res) => res.writeHead(200, { 'content-type': 'text/html' }).end('<title>map</title>'));
    await new Promise<void>((resolve) => site.listen(18481, '127.0.0.1', () => resolve()));
    try {
      await app.session.run(`await app.hostInvoke('open_map_viewer', { url: 'http://127.0.0.1:18481/map', title: 'Карта' });`);
      const xdotool = (...args: string[]) => spawnSync('xdotool', args, { env: app.env, encoding: 'utf8', timeout: 20_000 });
      const mainWindows = () => xdotool('search', '--onlyvisible', '--name', '^🧭 Velmora Desktop').stdout.trim().split('\n').filter(Boolean);
      expect(mainWindows()).toHaveLength(1);
      // The page closes its window (as the user would); the map window keeps the process.
      await app.session.run(`setTimeout(() => window.close(), 50);`);
      await waitFor('the main window to close', () => mainWindows().length === 0);
      expect(secondStart([]).status).toBe(0);
      await waitFor('a new main window', () => mainWindows().length === 1);
    } finally {
      site.closeAllConnections();
      await new Promise((resolve) => site.close(resolve));
    }
  });
});
