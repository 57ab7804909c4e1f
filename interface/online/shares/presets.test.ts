// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest';

type Model = typeof import('../../model');
type Formats = typeof import('../../formats');
type Presets = typeof import('./presets');
let model: Model;
let formats: Formats;
let presets: Presets;

beforeEach(async () => {
  vi.resetModules();
  model = await import('../../model');
  formats = await import('../../formats');
  presets = await import('./presets');
});

const NOW = new Date('2025-06-01T14:05:30Z');

function sources(selectedTrack: import('../../model').Track | null = null) {
  return {
    waypoints: model.waypoints,
    sets: model.waypointSets,
    activeSet: model.getActiveSet(),
    tracks: model.tracks,
    selectedTrack,
    routes: model.routes,
    now: NOW,
  };
}

/** A small map: two sets (the second active), two tracks, one checkpoint route. */
function fillMap() {
  model.createWaypointSet('Ёлка 1!');
  model.addWaypointRecord({ lat: 55.1, lng: 37.1 }, 'КП <1> & "кавычки"');
  model.createWaypointSet('Второй');
  model.addWaypointRecord({ lat: 55.2, lng: 37.2 }, 'B1');
  model.addWaypointRecord({ lat: 55.3, lng: 37.3 }, 'B2');
  const t1 = model.makeTrackRecord([{ lat: 55, lng: 37 }, { lat: 55.01, lng: 37.01 }, { lat: 55.02, lng: 37.02 }], 'Утро');
  const t2 = model.makeTrackRecord([{ lat: 56, lng: 38 }, { lat: 56.01, lng: 38.01 }], 'Вечер');
  model.appendTrack(t1);
  model.appendTrack(t2);
  model.appendRoute(model.makeRouteRecord([{ lat: 54, lng: 36 }, { lat: 54.1, lng: 36.1 }], 'Лента', ['КП1', 'КП2']));
  return { t1, t2 };
}

describe('share presets', () => {
  it('offers every kind in order, with names, summaries and counts', () => {
    const { t1 } = fillMap();
    const list = presets.liveBuildSharePresets(sources(t1));
    expect(list.map((p) => [p.id, p.name])).toEqual([
      ['all', 'GPX: карта целиком'],
      ['waypoints', 'GPX: точки (3)'],
      ['active-set', 'GPX: активный набор Второй (2)'],
      ['set:1', 'GPX: набор Ёлка 1! (1)'],
      ['selected-track', 'GPX: выбранный трек Утро'],
      ['tracks', 'GPX: все треки (2)'],
      [`track:${model.tracks[1].id}`, 'GPX: трек Вечер (2)'],
      ['routes', 'GPX: все маршруты (1)'],
      [`route:${model.routes[0].id}`, 'GPX: маршрут Лента (2)'],
    ]);
    const built = Object.fromEntries(list.map((p) => [p.id, p.build()]));
    expect(built.all.name).toBe('desktop-map-2025-06-01-14-05');
    expect(built.all.meta).toBe('3 точек · 2 треков · 1 маршрутов');
    expect(built['set:1'].name).toBe('лка_1');
    expect(built.tracks.name).toBe('tracks-2025-06-01');
    expect(built[`route:${model.routes[0].id}`].meta).toBe('2 КП');
    const bytes = Buffer.byteLength(built.waypoints.gpx, 'utf8');
    expect(bytes).toBeLessThan(1024);
    expect(presets.liveShareSummaryText(built.waypoints)).toBe(`GPX-пакет · 3 точек · ${bytes} Б`);
  });

  it('packs each kind so that reading the GPX back gives the same entities', () => {
    const { t1 } = fillMap();
    const read = (id: string) => formats.parseGpx(presets.liveBuildSharePresets(sources(t1)).find((p) => p.id === id)!.build().gpx);
    const all = read('all');
    expect(all.waypoints.map((w) => [w.name, w.lat, w.lng])).toEqual([
      ['КП <1> & "кавычки"', 55.1, 37.1],
      ['B1', 55.2, 37.2],
      ['B2', 55.3, 37.3],
    ]);
    expect(all.tracks.map((t) => [t.name, t.points.length])).toEqual([
      ['Утро', 3],
      ['Вечер', 2],
    ]);
    expect(all.routes.map((r) => [r.name, r.labels])).toEqual([['Лента', ['КП1', 'КП2']]]);
    expect(read('active-set').waypoints.map((w) => w.name)).toEqual(['B1', 'B2']);
    expect(read('set:1').waypoints.map((w) => w.name)).toEqual(['КП <1> & "кавычки"']);
    const selected = read('selected-track');
    expect(selected.tracks[0].points).toEqual(t1.points.map((p) => expect.objectContaining({ lat: p.lat, lng: p.lng })));
    expect(selected.waypoints).toEqual([]);
    expect(read('tracks').tracks).toHaveLength(2);
    expect(read(`track:${model.tracks[1].id}`).tracks.map((t) => t.name)).toEqual(['Вечер']);
    expect(read('routes').routes[0].points).toHaveLength(2);
    expect(read(`route:${model.routes[0].id}`).routes.map((r) => r.name)).toEqual(['Лента']);
  });

  it('offers nothing for an empty map, and the active set only when it holds part of the waypoints', () => {
    expect(presets.liveBuildSharePresets(sources())).toEqual([]);
    model.createWaypointSet('Один');
    model.addWaypointRecord({ lat: 55.1, lng: 37.1 }, 'A');
    expect(presets.liveBuildSharePresets(sources()).map((p) => p.id)).toEqual(['all', 'waypoints']);
  });

  it.each([
    ['Ёлка 1!', 'лка_1'],
    ['  Trail-2 Север  ', 'Trail-2_Север'],
    ['!!!', 'fallback'],
    [undefined, 'fallback'],
  ])('safe name of %s is %s', (name, safe) => {
    expect(presets.liveShareSafeName(name, 'fallback')).toBe(safe);
  });
});
