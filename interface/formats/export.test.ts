// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest';

type Model = typeof import('../model');
type Formats = typeof import('./index');
let m: Model;
let f: Formats;

beforeEach(async () => {
  vi.resetModules();
  m = await import('../model');
  f = await import('./index');
});

const P = (lat: number, lng = 37) => ({ lat, lng });

function addTrack(points = [P(55), P(56)], name = 'T') {
  const t = m.makeTrackRecord(points, name);
  m.appendTrack(t);
  return t;
}

describe('export of an empty working set', () => {
  it.each([
    ['waypoints GPX', () => f.exportWaypointsGPX(), 'Нет точек для сохранения'],
    ['waypoints WPT', () => f.exportWaypointsWPT(), 'Нет точек для сохранения'],
    ['tracks GPX', () => f.exportTracksGPX(), 'Нет треков для сохранения'],
    ['tracks PLT', () => f.exportTracksPLT(), 'Нет треков для сохранения'],
    ['routes GPX', () => f.exportRoutesGPX(), 'Нет маршрутов для сохранения'],
    ['routes RTE', () => f.exportRoutesRTE(), 'Нет маршрутов для сохранения'],
  ])('%s offers no file and gives its toast', (_label, run, toast) => {
    expect(run()).toEqual({ ok: false, toast });
  });

  it('the selective export dialog has nothing to offer', () => {
    m.createWaypointSet('Пустой');
    expect(f.saveGpxChoices()).toEqual({ toast: 'Нет данных для сохранения' });
  });

  it('PLT refuses tracks without 2 usable points', () => {
    addTrack([P(0, 0), P(55)]);
    expect(f.exportTracksPLT()).toEqual({ ok: false, toast: 'Нет корректных треков для сохранения' });
  });
});

describe('export of the working set', () => {
  it('waypoints come from the active set, named after it', () => {
    m.createWaypointSet('Точки/1');
    m.addWaypointRecord(P(55), 'a');
    m.createWaypointSet('Другой');
    m.addWaypointRecord(P(56), 'b');
    m.setActiveSet(m.waypointSets[0].id);
    const gpx = f.exportWaypointsGPX();
    expect(gpx).toMatchObject({ ok: true, fileName: 'Точки_1.gpx', mimeType: 'application/gpx+xml' });
    expect(gpx.ok && f.parseGpx(gpx.text).waypoints.map((w) => w.name)).toEqual(['a']);
    const wpt = f.exportWaypointsWPT();
    expect(wpt).toMatchObject({ ok: true, fileName: 'Точки_1.wpt', mimeType: 'text/plain' });
    expect(wpt.ok && f.parseWpt(wpt.text).waypoints.map((w) => w.name)).toEqual(['a']);
  });

  it('tracks and routes go to fixed file names', () => {
    addTrack();
    m.appendRoute(m.makeRouteRecord([P(55), P(56)], 'R'));
    expect([f.exportTracksGPX(), f.exportTracksPLT(), f.exportRoutesGPX(), f.exportRoutesRTE()].map((r) => r.ok && [r.fileName, r.mimeType])).toEqual([
      ['tracks.gpx', 'application/gpx+xml'],
      ['tracks.plt', 'text/plain'],
      ['routes.gpx', 'application/gpx+xml'],
      ['routes.rte', 'text/plain'],
    ]);
  });

  it('the selective export offers sets by their waypoints and writes only what is chosen', () => {
    const full = m.createWaypointSet('Полный');
    m.addWaypointRecord(P(55), 'a');
    m.addWaypointRecord(P(55.1), 'b');
    const empty = m.createWaypointSet('Пустой');
    const t1 = addTrack([P(55), P(56), P(57)], 'T1');
    const t2 = addTrack([P(58), P(59)], 'T2');
    const r = m.makeRouteRecord([P(55), P(56)], 'R1');
    m.appendRoute(r);

    const choices = f.saveGpxChoices();
    expect(choices).toEqual({
      sets: [
        { id: full.id, name: 'Полный', count: 2, checked: true, disabled: false },
        { id: empty.id, name: 'Пустой', count: 0, checked: false, disabled: true },
      ],
      tracks: [
        { id: t1.id, name: 'T1', color: t1.color, pointCount: 3 },
        { id: t2.id, name: 'T2', color: t2.color, pointCount: 2 },
      ],
      routes: [{ id: r.id, name: 'R1', color: r.color, pointCount: 2 }],
    });

    expect(f.exportSelectedGPX({})).toEqual({ ok: false, toast: 'Выберите хотя бы один объект' });
    expect(f.exportSelectedGPX({ setIds: [empty.id] })).toEqual({ ok: false, toast: 'Выберите хотя бы один объект' });
    const out = f.exportSelectedGPX({ setIds: [full.id], trackIds: [t2.id], routeIds: [r.id] });
    expect(out.ok && out.fileName).toBe('vmd-export.gpx');
    const read = out.ok ? f.parseGpx(out.text) : null;
    expect([read?.waypoints.map((w) => w.name), read?.tracks.map((t) => t.name), read?.routes.map((x) => x.name)]).toEqual([['a', 'b'], ['T2'], ['R1']]);
  });
});
