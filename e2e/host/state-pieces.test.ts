// A large working state through the state file: saves that hand the host only what changed write
// the bytes of the whole text, and a restore that applies the tracks after the rest ends in the
// state that was saved, also across a restart.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { startApp, type RunningApp } from './harness';

let app: RunningApp;
let file: string;
// kept across the restart below
const home = mkdtempSync(path.join(tmpdir(), 'velmora-home-pieces-'));

const waitRestored = `for (let i = 0; i < 400 && !app.isStateRestored(); i++) await new Promise((r) => setTimeout(r, 50));`;

beforeAll(async () => {
  app = await startApp(home);
  await app.session.run(waitRestored);
  file = path.join(app.documents, 'Velmora', 'session.json');
  // tracks long enough for their point lists to be cached and for a restore in steps (some MB), with
  // text that is not ASCII in them
  await app.session.run(`
    const track = (id, n, lat) => {
      const points = [], pointsData = [];
      for (let i = 0; i < n; i++) {
        points.push({ lat: lat + i * 1e-4, lng: 37 + i * 1e-4 });
        pointsData.push(i % 100 ? { ele: i, time: new Date(Date.UTC(2025, 4, 1) + i * 1000).toISOString() } : { name: 'КП «' + i + '»' });
      }
      return { id, name: 'Трек ' + id + ' — «тест»', color: '#4adf7a', width: 3, pointSize: 3, visible: true, points, pointsData };
    };
    app.applyState({ version: 1, waypointSets: [{ id: 1, name: 'Основной', visible: true }], activeSetId: 1,
      waypoints: [{ id: 'wp-a', lat: 55.75, lng: 37.62, name: 'Брод', desc: '', icon: '🚩', color: '#df7a4a', radius: 30, num: 1, setId: 1 }],
      tracks: [track(1, 30000, 55), track(2, 20000, 56), track(5, 15000, 57)], counters: { trackIdCounter: 9 } });
    // what each pieced write hands the host
    window.__sent = [];
    const fetchBefore = window.fetch;
    window.fetch = (address, init) => {
      if (String(address).includes('form=pieces')) window.__sent.push(init.body.length);
      return fetchBefore(address, init);
    };`);
}, 60_000);
afterAll(async () => {
  await app?.stop();
  rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
});

/** Saves and answers the whole text as the page makes it, and what that write handed the host. */
async function save(): Promise<{ text: string; sent: number }> {
  return app.session.run(`
    window.__sent.length = 0;
    if (!(await app.saveStateToFile())) throw new Error('not saved');
    return { text: JSON.stringify(app.collectState(), null, 2), sent: window.__sent.reduce((a, b) => a + b, 0) };`);
}

it('pieced saves write the whole text byte for byte: unchanged, with a track added, after another writer', async () => {
  const first = await save();
  expect(readFileSync(file).equals(Buffer.from(first.text, 'utf8'))).toBe(true);
  expect(first.sent).toBeGreaterThan(first.text.length * 0.9);

  const again = await save();
  expect(readFileSync(file).equals(Buffer.from(again.text, 'utf8'))).toBe(true);
  expect(again.sent).toBeLessThan(again.text.length / 10);

  await app.session.run(`const points = []; for (let i = 0; i < 800; i++) points.push({ lat: 58 + i * 1e-4, lng: 38 });
    app.createTrackFromPoints(points, 'Новый', {}, points.map(() => ({ ele: 1 })));`);
  const added = await save();
  expect(readFileSync(file).equals(Buffer.from(added.text, 'utf8'))).toBe(true);
  expect(added.sent).toBeLessThan(added.text.length / 2);

  // another writer replaced the file: the host holds nothing of it, so everything goes again
  await app.session.run(`await window.__VELMORA__.files.writeTextFile(args[0], '{"version": 1}');`, file);
  const after = await save();
  expect(readFileSync(file).equals(Buffer.from(after.text, 'utf8'))).toBe(true);
}, 120_000);

it('a restore applies the tracks after the rest and ends in the saved state, also after a restart', async () => {
  const saved = readFileSync(file, 'utf8');
  const outcome = await app.session.run<{ restored: boolean; tracksAtFirst: number; waypointsAtFirst: number; text: string }>(`
    app.applyState({ version: 1 });
    const restored = await app.loadStateFromFile();
    const first = app.collectState();
    await app.whenStateComplete();
    return { restored, tracksAtFirst: first.tracks.length, waypointsAtFirst: first.waypoints.length, text: JSON.stringify(app.collectState(), null, 2) };`);
  expect(outcome).toMatchObject({ restored: true, tracksAtFirst: 0, waypointsAtFirst: 1 });
  expect(outcome.text).toBe(saved);

  await app.stop();
  app = await startApp(home);
  await app.session.run(waitRestored);
  const text = await app.session.run<string>(`return JSON.stringify(app.collectState(), null, 2);`);
  expect(JSON.parse(text)).toEqual({ ...JSON.parse(saved), map: JSON.parse(text).map });
}, 120_000);
