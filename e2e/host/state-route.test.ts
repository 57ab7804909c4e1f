// The state file through the app scheme's /state-file route: the same bytes as the files service
// writes for the same state, read back for the restore, and the path scope of the files service.
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { startApp, type RunningApp } from './harness';

let app: RunningApp;
let workdir: string;

beforeAll(async () => {
  app = await startApp();
  await app.session.run(`for (let i = 0; i < 200 && !app.isStateRestored(); i++) await new Promise((r) => setTimeout(r, 50));`);
  workdir = path.join(app.documents, 'Velmora');
}, 60_000);
afterAll(async () => app?.stop());

it('writes session.json byte for byte as the files service does, and restores from it', async () => {
  const outcome = await app.session.run<{ saved: boolean; restored: boolean; names: string[]; trackPoints: number }>(`
    app.applyState({ version: 1, waypointSets: [{ id: 1, name: 'Основной «набор»', visible: true }], activeSetId: 1,
      waypoints: [
        { id: 'wp-a', lat: 55.75, lng: 37.62, name: 'КП 1 — брод', desc: 'строка\\nвторая "в кавычках" \\\\ обратная', icon: '🚩', color: '#df7a4a', radius: 30, num: 1, setId: 1 },
        { id: 'wp-b', lat: 55.76, lng: 37.63, name: '日本語 é', desc: '', icon: 'Flag, Blue', color: '#4a8adf', radius: 0, num: 2, setId: 1 },
      ],
      tracks: [{ id: 1, name: 'Трек', color: '#4adf7a', width: 3, pointSize: 3, visible: true,
        points: [{ lat: 55.7, lng: 37.6 }, { lat: 55.71, lng: 37.61 }, { lat: 55.72, lng: 37.62 }],
        pointsData: [{ ele: 150.5, time: '2025-05-01T06:00:00.000Z' }, { ele: 151 }, {}] }],
      gpxFiles: [{ id: 'gpx-1', name: 'файл.gpx', content: '<gpx>\\t<name>Ё</name></gpx>', importedAt: '2025-05-01T06:00:00.000Z' }] });
    const saved = await app.saveStateToFile();
    const dir = await window.__VELMORA__.paths.documentDir();
    await window.__VELMORA__.files.writeTextFile(dir + '/Velmora/through-bridge.json', JSON.stringify(app.collectState(), null, 2));
    app.applyState({ version: 1 });
    const restored = await app.loadStateFromFile();
    const state = app.collectState();
    return { saved, restored, names: state.waypoints.map((w) => w.name), trackPoints: state.tracks[0]?.points.length ?? 0 };`);
  expect(outcome.saved).toBe(true);
  const viaRoute = readFileSync(path.join(workdir, 'session.json'));
  const viaBridge = readFileSync(path.join(workdir, 'through-bridge.json'));
  expect(viaRoute.toString('utf8')).toContain('КП 1 — брод');
  expect(viaRoute.equals(viaBridge)).toBe(true);
  expect(outcome).toMatchObject({ restored: true, names: ['КП 1 — брод', '日本語 é'], trackPoints: 3 });
}, 60_000);

it('refuses paths outside the scope and answers a missing file with 404', async () => {
  const outside = path.join(app.documents, '..', 'outside.json');
  const answers = await app.session.run<number[]>(`
    const send = (p, method) => fetch('/state-file' + (p === null ? '' : '?path=' + encodeURIComponent(p)),
      method === 'POST' ? { method, body: '{"version":1}' } : {}).then((r) => r.status);
    const dir = await window.__VELMORA__.paths.documentDir();
    return [await send(args[0], 'POST'), await send('relative/session.json', 'POST'), await send(null, 'POST'),
      await send(args[0], 'GET'), await send(dir + '/Velmora/none.json', 'GET'),
      await fetch('/state-file?path=' + encodeURIComponent(dir + '/Velmora/x.json'), { method: 'PUT', body: 'x' }).then((r) => r.status)];`, outside);
  expect(answers).toEqual([403, 403, 403, 403, 404, 405]);
  expect(existsSync(outside)).toBe(false);
}, 60_000);
