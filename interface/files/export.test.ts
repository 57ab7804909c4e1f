// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest';

type Model = typeof import('../model');
type Formats = typeof import('../formats');
type Files = typeof import('./index');
let model: Model;
let formats: Formats;
let files: Files;

beforeEach(async () => {
  vi.resetModules();
  model = await import('../model');
  formats = await import('../formats');
  files = await import('./index');
});

const P = (lat: number, lng = 37) => ({ lat, lng });

function addTrack(points = [P(55), P(56)], name = 'T') {
  const t = model.makeTrackRecord(points, name);
  model.appendTrack(t);
  return t;
}

describe('export of an empty working set', () => {
  it.each([
    ['waypoints GPX', () => files.exportWaypointsGPX(), 'Нет точек для сохранения'],
    ['waypoints WPT', () => files.exportWaypointsWPT(), 'Нет точек для сохранения'],
    ['tracks GPX', () => files.exportTracksGPX(), 'Нет треков для сохранения'],
    ['tracks PLT', () => files.exportTracksPLT(), 'Нет треков для сохранения'],
    ['routes GPX', () => files.exportRoutesGPX(), 'Нет маршрутов для сохранения'],
    ['routes RTE', () => files.exportRoutesRTE(), 'Нет маршрутов для сохранения'],
  ])('%s offers no file and gives its toast', (_label, run, toast) => {
    expect(run()).toEqual({ ok: false, toast });
  });

  it('the selective export dialog has nothing to offer', () => {
    model.createWaypointSet('Пустой');
    expect(files.saveGpxChoices()).toEqual({ toast: 'Нет данных для сохранения' });
  });

  it('PLT refuses tracks without 2 usable points', () => {
    addTrack([P(0, 0), P(55)]);
    expect(files.exportTracksPLT()).toEqual({ ok: false, toast: 'Нет корректных треков для сохранения' });
  });
});

describe('export of the working set', () => {
  it('waypoints come from the active set, named after it', () => {
    model.createWaypointSet('Точки/1');
    model.addWaypointRecord(P(55), 'a');
    model.createWaypointSet('Другой');
    model.addWaypointRecord(P(56), 'b');
    model.setActiveSet(model.waypointSets[0].id);
    const gpx = files.exportWaypointsGPX();
    expect(gpx).toMatchObject({ ok: true, fileName: 'Точки_1.gpx', mimeType: 'application/gpx+xml' });
    expect(gpx.ok && formats.parseGpx(gpx.text).waypoints.map((w) => w.name)).toEqual(['a']);
    const wpt = files.exportWaypointsWPT();
    expect(wpt).toMatchObject({ ok: true, fileName: 'Точки_1.wpt', mimeType: 'text/plain' });
    expect(wpt.ok && formats.parseWpt(wpt.text).waypoints.map((w) => w.name)).toEqual(['a']);
  });

  it('tracks and routes go to fixed file names', () => {
    addTrack();
    model.appendRoute(model.makeRouteRecord([P(55), P(56)], 'R'));
    expect([files.exportTracksGPX(), files.exportTracksPLT(), files.exportRoutesGPX(), files.exportRoutesRTE()].map((r) => r.ok && [r.fileName, r.mimeType])).toEqual([
      ['tracks.gpx', 'application/gpx+xml'],
      ['tracks.plt', 'text/plain'],
      ['routes.gpx', 'application/gpx+xml'],
      ['routes.rte', 'text/plain'],
    ]);
  });

  it('the selective export offers sets by their waypoints and writes only what is chosen', () => {
    const full = model.createWaypointSet('Полный');
    model.addWaypointRecord(P(55), 'a');
    model.addWaypointRecord(P(55.1), 'b');
    const empty = model.createWaypointSet('Пустой');
    const t1 = addTrack([P(55), P(56), P(57)], 'T1');
    const t2 = addTrack([P(58), P(59)], 'T2');
    const r = model.makeRouteRecord([P(55), P(56)], 'R1');
    model.appendRoute(r);

    const choices = files.saveGpxChoices();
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

    expect(files.exportSelectedGPX({})).toEqual({ ok: false, toast: 'Выберите хотя бы один объект' });
    expect(files.exportSelectedGPX({ setIds: [empty.id] })).toEqual({ ok: false, toast: 'Выберите хотя бы один объект' });
    const out = files.exportSelectedGPX({ setIds: [full.id], trackIds: [t2.id], routeIds: [r.id] });
    expect(out.ok && out.fileName).toBe('vmd-export.gpx');
    const read = out.ok ? formats.parseGpx(out.text) : null;
    expect([read?.waypoints.map((w) => w.name), read?.tracks.map((t) => t.name), read?.routes.map((x) => x.name)]).toEqual([['a', 'b'], ['T2'], ['R1']]);
  });
});
