// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest';

type Model = typeof import('../../model');
type Formats = typeof import('../../formats');
type Presets = typeof import('./presets');
type RoadRoute = import('../routing/road-routes').RoadRoute;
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

function sources(selectedTrack: import('../../model').Track | null = null, roadRoute: RoadRoute | null = null) {
  return {
    waypoints: model.waypoints,
    sets: model.waypointSets,
    activeSet: model.getActiveSet(),
    tracks: model.tracks,
    selectedTrack,
    routes: model.routes,
    roadRoute,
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

/** Two road routes of one answer, as the routing window builds them; the first is the active one. */
async function roadRoutes() {
  const { addRoadRoutes, createRoadRouteList } = await import('../routing/road-routes');
  const list = createRoadRouteList();
  const geometry = (shift: number) => ({
    coords: [{ lat: 54.1930321, lng: 37.6173089 }, { lat: 54.2 + shift, lng: 37.63 }, { lat: 54.0136, lng: 37.5224561 }],
    distance: 23456,
    duration: 5400,
  });
  const input = { fromLabel: 'Тула, Россия', toLabel: 'Ясная Поляна (54.0136, 37.5225)', from: { lat: 54.19, lng: 37.61 }, to: { lat: 54.01, lng: 37.52 }, mainColor: '#123456' };
  return addRoadRoutes(list, [geometry(0), geometry(0.01)], input);
}

describe('share presets', () => {
  it('offers every kind in order, with names, summaries and counts', async () => {
    const { t1 } = fillMap();
    const [road] = await roadRoutes();
    const list = presets.liveBuildSharePresets(sources(t1, road));
    expect(list.map((p) => [p.id, p.name])).toEqual([
      ['all', 'GPX: карта целиком'],
      ['waypoints', 'GPX: точки (3)'],
      ['active-set', 'GPX: активный набор Второй (2)'],
      ['set:1', 'GPX: набор Ёлка 1! (1)'],
      ['selected-track', 'GPX: выбранный трек Утро'],
      ['tracks', 'GPX: все треки (2)'],
      [`track:${model.tracks[1].id}`, 'GPX: трек Вечер (2)'],
      ['osrm-active', 'GPX: дорожный маршрут Тула → Ясная Поляна · вариант 1'],
      ['routes', 'GPX: все маршруты (1)'],
      [`route:${model.routes[0].id}`, 'GPX: маршрут Лента (2)'],
    ]);
    const built = Object.fromEntries(list.map((p) => [p.id, p.build()]));
    expect(built.all.name).toBe('desktop-map-2025-06-01-14-05');
    expect(built.all.meta).toBe('3 точек · 2 треков · 1 маршрутов');
    expect(built['set:1'].name).toBe('лка_1');
    expect(built.tracks.name).toBe('tracks-2025-06-01');
    expect(built[`route:${model.routes[0].id}`].meta).toBe('2 КП');
    expect([built['osrm-active'].name, built['osrm-active'].meta]).toEqual(['Тула_Ясная_Поляна_вариант_1', '23.5 км · 1 ч 30 мин']);
    expect(formats.parseGpx(built.all.gpx).tracks.map((t) => t.name)).toEqual(['Утро', 'Вечер']);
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

  it('packs the road route as one track with its geometry, name and colour', async () => {
    const [road] = await roadRoutes();
    const built = presets.liveBuildSharePresets(sources(null, road)).map((p) => p.build());
    expect(built.map((b) => b.name)).toEqual(['Тула_Ясная_Поляна_вариант_1']);
    const back = formats.parseGpx(built[0].gpx);
    expect([back.waypoints, back.routes]).toEqual([[], []]);
    // GPX keeps six decimals (about 0.1 m).
    const six = (v: number) => Number(v.toFixed(6));
    const coords = road.coords.map((p) => ({ lat: six(p.lat), lng: six(p.lng) }));
    expect(back.tracks.map((t) => [t.name, t.color, t.points])).toEqual([['Тула → Ясная Поляна · вариант 1', '#123456', coords]]);
    expect(model.tracks).toEqual([]);
  });

  it.each([
    ['no name and no colour', { name: '', color: '' }, 'osrm_7', 'OSRM route', '#4a8adf'],
    ['a name of signs only', { name: '→ · !', color: '#ff0000' }, 'osrm_7', '→ · !', '#ff0000'],
  ])('a road route with %s falls back', async (_label, fields, safe, trackName, color) => {
    const [road] = await roadRoutes();
    const [preset] = presets.liveBuildSharePresets(sources(null, { ...road, id: 7, ...fields }));
    const built = preset.build();
    const [track] = formats.parseGpx(built.gpx).tracks;
    expect([built.name, track.name, track.color]).toEqual([safe, trackName, color]);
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
