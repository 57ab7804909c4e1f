import { beforeEach, describe, expect, it, vi } from 'vitest';

type Model = typeof import('./index');
let model: Model;

beforeEach(async () => {
  vi.resetModules();
  document.body.innerHTML = '';
  localStorage.clear();
  model = await import('./index');
  model.installModelUndoHandlers();
});

const at = (lat: number, lng = 37) => ({ lat, lng });

/** A small working state made through the model's operations. */
function makeData() {
  const wp1 = model.addWaypointRecord(at(55.1), 'Старт', { icon: 'Flag, Blue', radius: 50 })!;
  const wp2 = model.addWaypointRecord(at(55.2), undefined, { icon: 'AB' })!;
  const set2 = model.createWaypointSet('Второй');
  const wp3 = model.addWaypointRecord(at(55.3), 'X', { icon: 'unknown symbol name' })!;
  model.setWaypointSetVisibility(set2.id, false);
  const track = model.makeTrackRecord([at(55.1), at(55.2), at(55.3)], 'Трек А', { color: '#112233' });
  track.pointsData = [{ ele: 100, time: '2024-05-01T10:00:00Z' }, {}, { hr: 120 }];
  model.appendTrack(track);
  const drawing = model.makeTrackRecord([at(56), at(56.1)]);
  drawing.isNew = true;
  model.appendTrack(drawing);
  const route = model.makeRouteRecord([at(55.1), at(55.2), at(55.3)], 'М1', ['A', 'B'], { dashArray: '' });
  route.pointRadii = [25, '40' as unknown as number, null as unknown as number];
  route.pointWaypointIds = [wp1.wpData.id, undefined as unknown as null, null];
  model.appendRoute(route);
  model.addImportedGpxFile({ id: 'gpx-1', name: 'a.gpx', content: '<gpx/>', importedAt: '2024-05-01T00:00:00Z' });
  model.putLoadedSourceFile(model.makeLoadedSourceRecord({ name: 'a.gpx', path: '/d/a.gpx', format: 'gpx', entityIds: { waypoints: [wp1.wpData.id] } }));
  return { wp1, wp2, wp3, set2, track, drawing, route };
}

describe('collectState', () => {
  it('writes every key, translates symbol names, leaves drawn-for-the-first-time tracks out', () => {
    const { wp1 } = makeData();
    const state = model.collectState();
    expect(Object.keys(state)).toEqual([
      'version', 'map', 'counters', 'waypointSets', 'activeSetId', 'waypoints', 'tracks', 'routes', 'settings', 'gpxFiles', 'loadedSourceFiles',
    ]);
    expect(state.version).toBe(1);
    // no map view yet: the map's own start
    expect(state.map).toEqual({ center: { lat: 55.75, lng: 37.62 }, zoom: 10, layer: 'OpenStreetMap' });
    expect(state.counters).toEqual({ wpCounter: 4, trackIdCounter: 3, routeIdCounter: 2, waypointSetIdCounter: 3 });
    expect(state.waypointSets).toEqual([
      { id: 1, name: 'Набор 1', visible: true },
      { id: 2, name: 'Второй', visible: false },
    ]);
    expect(state.activeSetId).toBe(2);

    expect(Object.keys(state.waypoints[0])).toEqual([
      'id', 'lat', 'lng', 'name', 'desc', 'icon', 'color', 'radius', 'num', 'setId', 'createdAt', 'updatedAt', 'source', 'syncedAt',
    ]);
    expect(state.waypoints.map((w) => [w.name, w.icon, w.setId, w.num])).toEqual([
      ['Старт', '🔵', 1, 1],
      ['wp2', 'AB', 1, 2],
      ['X', 'unknown symbol name', 2, 3],
    ]);
    expect(state.waypoints[0]).toMatchObject({ id: wp1.wpData.id, radius: 50, source: 'desktop', syncedAt: null });
    // the record itself keeps its symbol name
    expect(wp1.wpData.icon).toBe('Flag, Blue');

    expect(state.tracks.map((t) => t.name)).toEqual(['Трек А']);
    expect(Object.keys(state.tracks[0])).toEqual([
      'id', 'name', 'color', 'width', 'pointSize', 'points', 'pointsData', 'visible', 'createdAt', 'updatedAt', 'source', 'syncedAt',
    ]);
    expect(state.tracks[0].pointsData).toEqual([{ ele: 100, time: '2024-05-01T10:00:00Z' }, {}, { hr: 120 }]);

    expect(Object.keys(state.routes[0])).toEqual([
      'id', 'name', 'color', 'width', 'dashArray', 'points', 'labels', 'pointRadii', 'pointWaypointIds', 'visible', 'createdAt', 'updatedAt', 'source', 'syncedAt',
    ]);
    expect(state.routes[0]).toMatchObject({
      dashArray: '',
      labels: ['A', 'B', 'КП3'],
      pointRadii: [25, 40, 0],
      pointWaypointIds: [wp1.wpData.id, null, null],
      visible: true,
    });

    expect(state.gpxFiles).toEqual([
      {
        id: 'gpx-1', name: 'a.gpx', content: '<gpx/>', importedAt: '2024-05-01T00:00:00.000Z',
        createdAt: '2024-05-01T00:00:00.000Z', updatedAt: '2024-05-01T00:00:00.000Z', source: 'desktop', syncedAt: null,
      },
    ]);
    expect(Object.keys(state.loadedSourceFiles[0])).toEqual([
      'id', 'key', 'name', 'path', 'format', 'importedAt', 'updatedAt', 'source', 'entityCounts', 'entityIds',
    ]);
    expect(state.loadedSourceFiles[0]).toMatchObject({ key: 'gpx::/d/a.gpx', entityCounts: { waypoints: 0, tracks: 0, routes: 0 } });
  });

  it('writes an empty source as "desktop" and empty times as null, and reads the map through its hooks', () => {
    const track = model.makeTrackRecord([at(55), at(56)]);
    model.appendTrack(track);
    track.source = '';
    track.syncedAt = '' as unknown as null;
    model.setSnapshotMapHooks({
      view: () => ({ center: { lat: 60, lng: 30 }, zoom: 7, layer: 'custom:Моя' }),
      setLayer: () => {},
      setView: () => {},
      onMoveEnd: () => {},
    });
    const state = model.collectState();
    expect(state.tracks[0]).toMatchObject({ source: 'desktop', syncedAt: null });
    expect(state.map).toEqual({ center: { lat: 60, lng: 30 }, zoom: 7, layer: 'custom:Моя' });
  });

  it('survives JSON and applying: the next snapshot is the same', () => {
    makeData();
    const first = model.collectState();
    expect(model.applyState(JSON.parse(JSON.stringify(first)))).toBe(true);
    expect(model.collectState()).toEqual(first);
  });
});

describe('parseAppState', () => {
  it.each([
    ['not JSON', '{"version":1,'],
    ['another version', '{"version":2,"waypoints":[]}'],
    ['no version', '{"waypoints":[]}'],
    ['an array', '[1]'],
    ['empty', ''],
    ['null', 'null'],
  ])('ignores %s', (_label, text) => {
    expect(model.parseAppState(text)).toBeNull();
  });

  it('takes a version-1 object', () => {
    expect(model.parseAppState('{"version":1}')).toEqual({ version: 1 });
  });
});

function wp(num: number, extra: Record<string, unknown> = {}) {
  return { id: `wp-${num}`, lat: 55 + num / 100, lng: 37, name: `w${num}`, num, setId: 1, ...extra };
}

describe('applyState', () => {
  it('without counters leaves wpCounter at the highest number + 1', () => {
    model.applyState({ version: 1, waypointSets: [{ id: 1, name: 'A', visible: true }], waypoints: [1, 2, 3, 4, 5].map((n) => wp(n)) });
    expect(model.waypoints).toHaveLength(5);
    expect(model.wpCounter).toBe(6);
    expect(model.waypointSets[0].waypoints).toHaveLength(5);
  });

  it("takes the snapshot's counters; the set counter never drops below an existing set", () => {
    model.applyState({
      version: 1,
      counters: { wpCounter: 40, trackIdCounter: 9, routeIdCounter: 7, waypointSetIdCounter: 2 },
      waypointSets: [{ id: 5, name: 'A' }],
      waypoints: [wp(3, { setId: 5 })],
    });
    expect([model.wpCounter, model.trackIdCounter, model.routeIdCounter, model.waypointSetIdCounter]).toEqual([40, 9, 7, 6]);
    expect(model.activeSetId).toBe(5);
  });

  it('replaces what was there, in order, through the model events, the map last', () => {
    makeData();
    const calls: string[] = [];
    type Named = { wpData?: { name: string }; name?: string; waypoint?: { wpData: { name: string } } } | undefined;
    const events = ['waypointRemoved', 'waypointRestored', 'waypointsChanged', 'setsChanged', 'trackRemoved', 'trackAdded', 'tracksChanged', 'routeRemoved', 'routeAdded', 'routesChanged', 'sourceFilesChanged'] as const;
    for (const name of events) {
      model.modelEvents.on(name, (payload: unknown) => {
        const arg = payload as Named;
        calls.push(arg ? `${name}:${arg.wpData?.name ?? arg.waypoint?.wpData.name ?? arg.name}` : name);
      });
    }
    model.setSnapshotMapHooks({
      view: () => ({ center: { lat: 0, lng: 0 }, zoom: 3, layer: 'OpenStreetMap' }),
      setLayer: (name) => calls.push(`setLayer:${name}`),
      setView: (c, z) => calls.push(`setView:${c.lat},${c.lng},${z}`),
      onMoveEnd: () => {},
    });
    model.applyState({
      version: 1,
      map: { center: { lat: 61, lng: 31 }, zoom: 12, layer: 'ESRI Satellite' },
      waypointSets: [{ id: 1, name: 'A' }],
      waypoints: [wp(1)],
      tracks: [{ id: 4, name: 'T', points: [at(55), at(56)] }],
      routes: [{ id: 2, name: 'R', points: [at(55)] }],
    });
    expect(calls).toEqual([
      'waypointRemoved:Старт', 'waypointRemoved:wp2', 'waypointRemoved:X',
      'trackRemoved:Трек А', 'trackRemoved:Трек 2', 'routeRemoved:М1',
      'setsChanged', 'waypointRestored:w1', 'waypointsChanged',
      'trackAdded:T', 'tracksChanged', 'routeAdded:R', 'routesChanged', 'sourceFilesChanged',
      'setLayer:ESRI Satellite', 'setView:61,31,12',
    ]);
    expect(model.importedGpxFiles).toHaveLength(0);
    expect(model.loadedSourceFiles).toHaveLength(0);
  });

  it('a snapshot without sets keeps the active set id; a missing active set falls to the first', () => {
    model.createWaypointSet('A');
    model.createWaypointSet('B');
    const redraws = vi.fn();
    model.modelEvents.on('setsChanged', redraws);
    model.applyState({ version: 1 });
    expect(model.waypointSets).toHaveLength(0);
    expect(model.activeSetId).toBe(2);
    // the selector must drop the cleared sets
    expect(redraws).toHaveBeenCalledTimes(1);
    model.applyState({ version: 1, waypointSets: [{ id: 7, name: 'C' }, { id: 8, name: 'D', visible: false }], activeSetId: null });
    expect(model.activeSetId).toBe(7);
    expect(model.waypointSets.map((s) => s.visible)).toEqual([true, false]);
  });

  it('a waypoint whose set is gone is kept as an orphan and listed for deletion on its own', () => {
    model.applyState({ version: 1, waypointSets: [{ id: 1, name: 'A' }], waypoints: [wp(1), wp(2, { setId: 9 }), wp(3, { setId: null })] });
    expect(model.waypoints.map((w) => w.wpData.name)).toEqual(['w1', 'w2', 'w3']);
    expect(model.waypointSets[0].waypoints.map((w) => w.wpData.name)).toEqual(['w1']);
    expect(model.waypoints.filter(model.isOrphanWaypoint).map((w) => w.setId)).toEqual([9, null]);
    expect(model.clearDataItems().find((i) => i.key === 'wpt-orphan')).toEqual({ key: 'wpt-orphan', title: 'Точки без набора', detail: '2 точек' });
  });

  it('fills waypoint defaults and skips entries that cannot be waypoints', () => {
    model.applyState({ version: 1, waypoints: [{ lat: 55, lng: 37, num: 2 }, null, 'x', { lat: 'a', lng: 37 }, { lat: 95, lng: 37 }] });
    expect(model.waypoints).toHaveLength(1);
    expect(model.waypoints[0].wpData).toMatchObject({ name: 'wp2', desc: '', icon: '⬤', radius: 0, source: 'desktop', syncedAt: null });
    expect(model.waypoints[0].wpData.id).toMatch(/^wp-/);
  });

  it('drops unusable track points with their data, and a track left with one point; a one-point route stays', () => {
    model.applyState({
      version: 1,
      tracks: [
        { id: 1, name: 'один', points: [at(55), { lat: 0, lng: 0 }, { lat: 91, lng: 0 }, { lat: 'x', lng: 1 }] },
        {
          id: 2,
          name: 'два',
          points: [at(55), { lat: 0, lng: 1e-13 }, at(56), null, at(57)],
          pointsData: [{ ele: 1 }, { ele: 2 }, { ele: 3 }, { ele: 4 }],
        },
        { id: 3, name: 'без данных', points: [at(55), at(56)], pointsData: [] },
      ],
      routes: [{ id: 1, name: 'одна КП', points: [at(55)], pointRadii: [40] }],
    });
    expect(model.tracks.map((t) => t.name)).toEqual(['два', 'без данных']);
    expect(model.tracks[0].points).toEqual([at(55), at(56), at(57)]);
    expect(model.tracks[0].pointsData).toEqual([{ ele: 1 }, { ele: 3 }, {}]);
    expect(model.tracks[1].pointsData).toEqual([]);
    expect(model.routes).toHaveLength(1);
    expect(model.routes[0]).toMatchObject({ points: [at(55)], labels: ['КП1'], pointRadii: [40], pointWaypointIds: [null] });
  });

  it('applies track and route creation rules and keeps their parallel lists aligned', () => {
    model.applyState({
      version: 1,
      tracks: [{ id: 3, points: [at(55), at(56)], width: 0, visible: false }, { id: 3, name: 'дубль', points: [at(55), at(56)] }],
      routes: [
        {
          id: 2,
          points: [at(55), { lat: null, lng: 1 }, at(56), at(57)],
          labels: ['A', 'B', 'C'],
          pointRadii: [10, 20, 'x', 30, 99],
          pointWaypointIds: [' wp-a ', 'wp-b', '', 'wp-d'],
        },
      ],
      counters: {},
    });
    expect(model.tracks[0]).toMatchObject({ id: 3, name: 'Трек 3', color: model.trackPaletteColor(3), width: 3, pointSize: 3, visible: false });
    // a repeated id takes the next free one
    expect(model.tracks[1].id).toBe(4);
    expect(model.trackIdCounter).toBe(5);
    expect(model.routes[0]).toMatchObject({
      name: 'Маршрут 2',
      dashArray: '',
      points: [at(55), at(56), at(57)],
      labels: ['A', 'C', 'КП3'],
      pointRadii: [10, 0, 30],
      pointWaypointIds: ['wp-a', null, 'wp-d'],
      visible: true,
    });
  });

  it('stored GPX documents and registry entries get their missing ids, times, keys and formats', () => {
    vi.useFakeTimers({ now: new Date('2025-01-02T03:04:05Z'), toFake: ['Date'] });
    try {
      model.applyState({
        version: 1,
        gpxFiles: [{ name: 'a.gpx', content: 'x', importedAt: '2024-05-01T00:00:00Z' }, 'junk'],
        loadedSourceFiles: [
          { name: 'Трек.PLT', path: '/d/Трек.PLT', entityCounts: { tracks: '2' }, entityIds: { tracks: [3, '3', ' 4 '] } },
          { name: 'b.gpx', format: 'GPX', updatedAt: '2024-06-01T00:00:00Z' },
        ],
      });
    } finally {
      vi.useRealTimers();
    }
    expect(model.importedGpxFiles[0]).toMatchObject({
      name: 'a.gpx',
      createdAt: '2024-05-01T00:00:00.000Z',
      updatedAt: '2024-05-01T00:00:00.000Z',
      source: 'desktop',
      syncedAt: null,
    });
    expect(model.importedGpxFiles[0].id).toMatch(/^gpx-/);
    const [plt, gpx] = model.loadedSourceFiles;
    expect(plt).toMatchObject({
      key: 'plt::/d/Трек.PLT',
      format: 'plt',
      importedAt: '2025-01-02T03:04:05.000Z',
      updatedAt: '2025-01-02T03:04:05.000Z',
      entityCounts: { waypoints: 0, tracks: 2, routes: 0 },
      entityIds: { waypoints: [], tracks: ['3', '4'], routes: [], gpxFiles: [] },
    });
    expect(plt.id).toMatch(/^src-/);
    expect(gpx).toMatchObject({ key: 'gpx::b.gpx', format: 'gpx', path: null, importedAt: '2024-06-01T00:00:00.000Z', updatedAt: '2024-06-01T00:00:00.000Z' });
  });

  it('moves the map only where the snapshot says so', () => {
    const calls: string[] = [];
    model.setSnapshotMapHooks({
      view: () => ({ center: { lat: 0, lng: 0 }, zoom: 3, layer: 'OpenStreetMap' }),
      setLayer: (name) => calls.push(`layer ${name}`),
      setView: (c, z) => calls.push(`view ${c.lat} ${c.lng} ${z}`),
      onMoveEnd: () => {},
    });
    model.applyState({ version: 1, map: { center: { lat: 1, lng: 2 }, zoom: 5, layer: 'OpenStreetMap' } });
    model.applyState({ version: 1, map: { center: { lat: 'x', lng: 2 }, zoom: 5, layer: 'Яндекс Спутник' } });
    model.applyState({ version: 1, map: { center: { lat: 1, lng: 2 } } });
    model.applyState({ version: 1, map: 'nowhere' });
    expect(calls).toEqual(['view 1 2 5', 'layer Яндекс Спутник']);
  });

  it('answers false and changes nothing for something that is not an object', () => {
    makeData();
    for (const bad of [null, 'x', 5, [1]]) expect(model.applyState(bad)).toBe(false);
    expect(model.waypoints).toHaveLength(3);
  });
});

describe('applyStateInSteps', () => {
  const track = (id: unknown, lat: number, extra: Record<string, unknown> = {}) => ({
    id,
    name: `T${String(id)}`,
    points: [at(lat), at(lat + 0.01), at(lat + 0.02)],
    pointsData: [{ ele: 1 }, {}, { time: '2024-05-01T10:00:00Z' }],
    createdAt: '2024-05-01T10:00:00.000Z',
    updatedAt: '2024-05-02T10:00:00.000Z',
    ...extra,
  });
  const tracks = [track(3, 55), track(3, 56), track(1, 57, { points: [at(57), at(0, 0)] }), track('x', 58), track(9, 59, { pointsData: [] })];
  // counters lower than, higher than and absent beside the tracks' ids, and tracks that take new ids
  const cases: [string, Record<string, unknown>][] = [
    ['counters below the ids', { counters: { wpCounter: 2, trackIdCounter: 2, routeIdCounter: 1 } }],
    ['counters above the ids', { counters: { trackIdCounter: 40, routeIdCounter: 7, waypointSetIdCounter: 9 } }],
    ['no counters', {}],
  ];

  it.each(cases)('ends in the state applyState makes of the whole snapshot: %s', (_name, extra) => {
    makeData();
    const snapshot = { ...JSON.parse(JSON.stringify(model.collectState())), tracks, ...extra };
    model.applyState(snapshot);
    const whole = JSON.stringify(model.collectState());
    const nextId = model.makeTrackRecord([at(1), at(2)]).id;

    const events: string[] = [];
    model.modelEvents.on('trackAdded', () => events.push('track'));
    model.modelEvents.on('routeAdded', () => events.push('route'));
    const staged = model.applyStateInSteps({ ...snapshot, tracks: [] })!;
    expect(model.isApplyingSnapshot()).toBe(false);
    expect(events).toEqual(['route']);
    expect(model.collectState().tracks).toEqual([]);
    for (const entry of tracks) staged.addTracks([entry]);
    staged.finish();
    expect(JSON.stringify(model.collectState())).toBe(whole);
    expect(model.makeTrackRecord([at(1), at(2)]).id).toBe(nextId);
  });

  it('marks its steps as applying a snapshot, not as edits', () => {
    const seen: boolean[] = [];
    model.modelEvents.on('trackAdded', () => seen.push(model.isApplyingSnapshot()));
    const staged = model.applyStateInSteps({ version: 1 })!;
    staged.addTracks([track(1, 55)]);
    expect(seen).toEqual([true]);
    expect(model.applyStateInSteps('nope')).toBeNull();
  });
});
