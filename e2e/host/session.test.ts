// The working state in the real host: the working directory, session.json written by its minute
// timer, a kill of the host at any moment, restore from the file (preferred over local storage,
// also when local storage could not take a large document), and the remembered map view.
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, expect, it } from 'vitest';
import { startApp, type RunningApp } from './harness';

const home = mkdtempSync(path.join(tmpdir(), 'velmora-session-'));
afterAll(() => rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 }));

const workdir = path.join(home, 'Documents', 'Velmora');
const sessionFile = path.join(workdir, 'session.json');
// Larger than the engine's local-storage quota for the origin.
const BIG_GPX_CHARS = 6_000_000;

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

interface Status {
  waypoints: Array<{ name: string; setId: number | null; onMap: boolean }>;
  sets: Array<{ name: string; visible: boolean; nums: number[] }>;
}

/** Clicks the map `dx` pixels right of its centre with the real pointer, in waypoint mode. */
async function addWaypointByClick(app: RunningApp, dx: number): Promise<void> {
  const box = await app.session.run<{ x: number; y: number }>(`
    app.setMode('waypoint');
    const r = document.getElementById('map').getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`);
  await app.session.clickAt(box.x + dx, box.y + 40);
}

/** Start-up goes on after the ready mark (the host is asked for the folder first): wait for the restore. */
async function started(app: RunningApp): Promise<RunningApp> {
  try {
    await app.session.run(`
      for (let i = 0; i < 200 && !app.isStateRestored(); i++) await new Promise((r) => setTimeout(r, 50));
      if (!app.isStateRestored()) throw new Error('the start-up restore did not finish');`);
  } catch (error) {
    await app.stop();
    throw error;
  }
  return app;
}

const waypointsStatus = (app: RunningApp) => app.session.run<Status>('return app.getWaypointsStatus();');

/** What the running program holds besides the waypoints, read from its own snapshot. */
const held = (app: RunningApp) =>
  app.session.run<{ tracks: string[]; trackPoints: number[]; routes: string[]; gpx: Array<[string, number]>; sources: string[] }>(`
    const s = app.collectState();
    return {
      tracks: s.tracks.map((t) => t.name),
      trackPoints: s.tracks.map((t) => t.points.length),
      routes: s.routes.map((r) => r.name),
      gpx: s.gpxFiles.map((g) => [g.name, g.content.length]),
      sources: s.loadedSourceFiles.map((f) => f.key),
    };`);

const toastText = (app: RunningApp) => app.session.run<string>(`return document.getElementById('toast').textContent;`);

function readSession(): { waypoints: Array<{ name: string }>; gpxFiles: Array<{ content: string }>; map: unknown } | null {
  try {
    return JSON.parse(readFileSync(sessionFile, 'utf8'));
  } catch {
    return null;
  }
}

it(
  'survives kills: session.json from the minute timer, preferred at start, and the remembered map view on top',
  async () => {
    // ---- first run: data, the big document, the file save, kill ----
    const first = await started(await startApp(home));
    try {
      for (const sub of ['', 'waypoints', 'tracks', 'routes', 'maps', 'gpx', 'backup']) {
        expect(statSync(path.join(workdir, sub)).isDirectory()).toBe(true);
      }
      expect(
        await first.session.run(`app.openModal('modal-settings'); const t = document.getElementById('setting-workdir-path').textContent; app.closeModal('modal-settings'); return t;`),
      ).toBe(workdir);

      // Tracks, routes, stored documents and the registry have no window yet: they come in as a sync pull would bring them.
      await first.session.run(
        `const big = '<gpx>' + 'x'.repeat(args[0] - 11) + '</gpx>';
         app.applyState({
           version: 1,
           waypointSets: [{ id: 1, name: 'Разведка', visible: true }],
           activeSetId: 1,
           tracks: [{ id: 1, name: 'Утренний', points: [{ lat: 55.7, lng: 37.5 }, { lat: 55.71, lng: 37.52 }, { lat: 55.72, lng: 37.55 }] }],
           routes: [{ id: 1, name: 'Этап 1', points: [{ lat: 55.7, lng: 37.5 }, { lat: 55.8, lng: 37.7 }], pointRadii: [50, 80] }],
           gpxFiles: [{ id: 'gpx-big', name: 'большой.gpx', content: big, importedAt: '2025-05-01T10:00:00Z' }],
           loadedSourceFiles: [{ name: 'большой.gpx', path: '/data/большой.gpx', format: 'gpx', entityIds: { gpxFiles: ['gpx-big'] } }],
         });`,
        BIG_GPX_CHARS,
      );
      for (const dx of [-150, 0, 150]) await addWaypointByClick(first, dx);
      expect((await waypointsStatus(first)).waypoints.map((w) => w.name)).toEqual(['wp1', 'wp2', 'wp3']);

      // "Сохранить": local storage cannot take the big document, the save is skipped
      const warnings = await first.session.run<string[]>(`
        const seen = [];
        const warn = console.warn;
        console.warn = (...parts) => { seen.push(String(parts[0])); warn(...parts); };
        try { app.saveSettingsWindow(); } finally { console.warn = warn; }
        return seen;`);
      expect(warnings).toEqual(['Save state failed:']);
      const local = await first.session.run<number>(`return (localStorage.getItem('vmd-state') || '').length;`);
      expect(local).toBeLessThan(BIG_GPX_CHARS);

      // the minute timer writes the file
      let saved = readSession();
      for (let i = 0; i < 80 && saved?.waypoints?.length !== 3; i++) {
        await sleep(1000);
        saved = readSession();
      }
      expect(saved?.waypoints.map((w) => w.name)).toEqual(['wp1', 'wp2', 'wp3']);
      expect(saved?.gpxFiles[0].content.length).toBe(BIG_GPX_CHARS);
      expect(readFileSync(sessionFile, 'utf8').startsWith('{\n  "version": 1,\n  "map": {')).toBe(true);
    } catch (error) {
      await first.stop();
      throw error;
    }
    await first.kill();

    // ---- second run: restored from the file; make the local copy differ; move the map; kill ----
    const second = await started(await startApp(home));
    try {
      const status = await waypointsStatus(second);
      expect(status.waypoints.map((w) => [w.name, w.onMap])).toEqual([['wp1', true], ['wp2', true], ['wp3', true]]);
      expect(status.sets.map((s) => s.name)).toEqual(['Разведка']);
      expect(await held(second)).toEqual({
        tracks: ['Утренний'],
        trackPoints: [3],
        routes: ['Этап 1'],
        gpx: [['большой.gpx', BIG_GPX_CHARS]],
        sources: ['gpx::/data/большой.gpx'],
      });
      expect(await toastText(second)).toBe('✓ Сессия восстановлена');

      // the clear-data window takes the big document away, so local storage can hold the state again
      await second.session.run(`
        app.showClearConfirm();
        app.setClearConfirmChecks(false);
        document.querySelector('#clear-confirm-list input[data-key="gpx:gpx-big"]').click();
        app.clearSelectedDataConfirmed();`);
      expect(await toastText(second)).toBe('🗑 Удалено: 1');
      await addWaypointByClick(second, 300);
      await second.session.run(`app.saveSettingsWindow();`);
      const local = await second.session.run<{ waypoints: number; gpx: number }>(
        `const s = JSON.parse(localStorage.getItem('vmd-state')); return { waypoints: s.waypoints.length, gpx: s.gpxFiles.length };`,
      );
      expect(local).toEqual({ waypoints: 4, gpx: 0 });

      await second.session.run(`app.setMapView(48.85, 2.35, 9);`);
      const remembered = await second.session.run<unknown>(`
        for (let i = 0; i < 50 && !localStorage.getItem('vmd-map-view'); i++) await new Promise((r) => setTimeout(r, 50));
        return JSON.parse(localStorage.getItem('vmd-map-view'));`);
      expect(remembered).toMatchObject({ zoom: 9 });
      // the file still holds the first run's state (its timer has not come round yet)
      expect(readSession()?.waypoints).toHaveLength(3);
      // give the web process time to hand local storage to the storage process before the kill
      await sleep(2000);
    } catch (error) {
      await second.stop();
      throw error;
    }
    await second.kill();
    expect(readSession()?.waypoints).toHaveLength(3);

    // ---- third run: only the file is applied, then the remembered view moves the map ----
    const third = await started(await startApp(home));
    try {
      expect((await waypointsStatus(third)).waypoints.map((w) => w.name)).toEqual(['wp1', 'wp2', 'wp3']);
      expect((await held(third)).gpx).toEqual([['большой.gpx', BIG_GPX_CHARS]]);
      expect(await toastText(third)).toBe('✓ Сессия восстановлена');
      const view = await third.session.run<{ center: { lat: number; lng: number }; zoom: number }>(`return app.getMapStatus();`);
      expect(view.zoom).toBe(9);
      expect(view.center.lat).toBeCloseTo(48.85, 2);
      expect(view.center.lng).toBeCloseTo(2.35, 2);
      // a local copy was there, and it was not the one applied
      expect(await third.session.run<number>(`return JSON.parse(localStorage.getItem('vmd-state')).waypoints.length;`)).toBe(4);
    } finally {
      await third.stop();
    }
    expect(existsSync(sessionFile)).toBe(true);
  },
  240_000,
);
