// Drawing and the race report in the real host's engine: the double click that finishes a track
// adds one point and does not zoom; the report's start time fields and timeline labels fit.
import { afterAll, beforeAll, expect, it } from 'vitest';
import { startApp, type RunningApp } from './harness';

let app: RunningApp;
beforeAll(async () => {
  app = await startApp();
});
afterAll(async () => {
  await app?.stop();
});

/** Viewport position of a point `dx`, `dy` pixels from the map's top-left corner. */
async function onMap(dx: number, dy: number): Promise<{ x: number; y: number }> {
  const r = await app.session.run<{ x: number; y: number }>(`const r = document.getElementById('map').getBoundingClientRect(); return { x: r.left, y: r.top };`);
  return { x: r.x + dx, y: r.y + dy };
}

it('a finishing double click adds only its first point and leaves the zoom alone', async () => {
  await app.session.run(`app.startNewTrack();`);
  for (const [dx, dy] of [
    [300, 300],
    [500, 300],
    [600, 420],
  ]) {
    const p = await onMap(dx, dy);
    await app.session.clickAt(p.x, p.y);
  }
  const zoom = await app.session.run<number>(`return app.getMapStatus().zoom;`);
  const p = await onMap(700, 450);
  await app.session.doubleClickAt(p.x, p.y);
  // a double-click zoom would have asked for its animation frame before this one
  const after = await app.session.run<{ zoom: number; zooming: boolean; mode: string; points: number[] }>(`
    await new Promise((r) => requestAnimationFrame(r));
    const s = app.getTracksStatus();
    return {
      zoom: app.getMapStatus().zoom,
      zooming: document.querySelector('.leaflet-map-pane').classList.contains('leaflet-zoom-anim'),
      mode: s.mode,
      points: s.tracks.map((t) => t.points),
    };`);
  expect(after).toEqual({ zoom, zooming: false, mode: 'hand', points: [4] });
});

it('the start time fields show two digits unclipped, and the timeline labels stay inside the bar', async () => {
  const out = await app.session.run<{ fields: [string, number, number][]; labels: { text: string; inside: boolean }[] }>(`
    const dpm = 180 / (Math.PI * 6371000);
    const t0 = Date.UTC(2024, 5, 1, 8);
    const points = [], pointsData = [];
    for (let i = 0; i <= 30; i++) {
      points.push({ lat: 55.75 + i * 100 * dpm, lng: 37.6 });
      pointsData.push({ time: new Date(t0 + i * 20000).toISOString() });
    }
    app.applyState({
      version: 1,
      tracks: [{ id: 1, name: 'Т', points, pointsData }],
      routes: [{ id: 1, name: 'Р', points: [0, 1500, 3000].map((n) => ({ lat: 55.75 + n * dpm, lng: 37.6 })), labels: ['СТАРТ', 'КП 2', 'ФИНИШ'] }],
    });
    app.openRaceReport();
    const fields = ['rr-start-h', 'rr-start-m', 'rr-start-s'].map((id) => {
      const e = document.getElementById(id);
      return [e.value, e.scrollWidth, e.clientWidth];
    });
    document.getElementById('rr-generate').click();
    app.rrSwitchTab('timeline');
    const bar = document.querySelector('#race-report-panel .rr-tl-labels').getBoundingClientRect();
    const labels = [...document.querySelectorAll('#race-report-panel .rr-tl-label')].map((l) => {
      const r = l.getBoundingClientRect();
      return { text: l.textContent, inside: r.left >= bar.left - 0.5 && r.right <= bar.right + 0.5 && r.width > 0 };
    });
    return { fields, labels };`);
  expect(out.fields.map((f) => f[0])).toEqual(['10', '00', '00']);
  for (const [, scroll, client] of out.fields) {
    expect(client).toBeGreaterThan(0);
    expect(scroll).toBeLessThanOrEqual(client);
  }
  expect(out.labels).toEqual([
    { text: 'СТАРТ', inside: true },
    { text: 'КП 2', inside: true },
    { text: 'ФИНИШ', inside: true },
  ]);
});
