// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { makeRouteRecord, makeTrackRecord } from '../model';
import type { Route, Track, WaypointData } from '../model';
import { parseGpx } from './gpx-read';
import {
  buildGPXWithData,
  buildRoutesGPX,
  buildSyncRouteGPX,
  buildSyncTrackGPX,
  buildSyncWaypointsGPX,
  buildTracksGPX,
  buildWaypointsGPX,
  gpxExtensionNamespace,
} from './gpx-write';
import { linkRouteCheckpoints } from './match';

const EXT = 'https://velmora.ru/gpx/ext';
const DECL = '<?xml version="1.0" encoding="UTF-8"?>';
const ROOT = `<gpx version="1.1" creator="VMD" xmlns="http://www.topografix.com/GPX/1/1" xmlns:vmd="${EXT}">`;
const SYNC_ROOT = `<gpx version="1.1" creator="VMD-Sync" xmlns:vmd="${EXT}">`;

function wpData(over: Partial<WaypointData>): WaypointData {
  return {
    id: 'wp-1',
    name: 'A',
    desc: '',
    icon: '⬤',
    color: '#df7a4a',
    radius: 30,
    lat: 55.7512345,
    lng: 37.6184321,
    num: 1,
    createdAt: '2024-01-01T00:00:00.000Z',
    updatedAt: '2024-01-01T00:00:00.000Z',
    source: 'desktop',
    syncedAt: null,
    ...over,
  };
}

function track(over: Partial<Track> = {}): Track {
  const t = makeTrackRecord(
    [
      { lat: 55.1, lng: 37.1 },
      { lat: 55.2, lng: 37.2 },
    ],
    'Север',
    { id: 7, color: '#112233', width: 4, pointSize: 0 },
  );
  t.pointsData = [{ ele: 150.46, time: '2024-06-01T12:00:00Z' }, {}];
  return Object.assign(t, over);
}

function route(over: Partial<Route> = {}): Route {
  const r = makeRouteRecord(
    [
      { lat: 55.1, lng: 37.1 },
      { lat: 55.2, lng: 37.2 },
    ],
    'Гонка',
    ['Старт', ''],
    { id: 3, color: '#aa0000', width: 2.5, pointRadii: [40, 0], pointWaypointIds: ['wp-1', null] },
  );
  return Object.assign(r, over);
}

describe('document frame', () => {
  it('takes the extension namespace host from the build settings', () => {
    expect(gpxExtensionNamespace()).toBe(EXT);
  });
});

describe('waypoints of a set', () => {
  it('is indented by two spaces per level, one element per line', () => {
    const text = buildWaypointsGPX([
      wpData({ name: 'Брод & "ров"', desc: "it's", icon: '🔵', radius: 12.5 }),
      wpData({ name: 'B', desc: '', icon: '', color: '', radius: 0, lat: -0.5, lng: 179.9999999 }),
    ]);
    expect(text).toBe(
      [
        DECL,
        ROOT,
        '  <wpt lat="55.751235" lon="37.618432">',
        '    <name>Брод &amp; &quot;ров&quot;</name>',
        '    <desc>it&apos;s</desc>',
        '    <sym>🔵</sym>',
        '    <extensions>',
        '      <vmd:color>#df7a4a</vmd:color>',
        '      <vmd:radius>12.5</vmd:radius>',
        '    </extensions>',
        '  </wpt>',
        '  <wpt lat="-0.500000" lon="180.000000">',
        '    <name>B</name>',
        '    <sym>⬤</sym>',
        '    <extensions>',
        '      <vmd:color>#df7a4a</vmd:color>',
        '      <vmd:radius>0</vmd:radius>',
        '    </extensions>',
        '  </wpt>',
        '</gpx>',
      ].join('\n'),
    );
  });

  it('drops characters XML cannot hold, keeping emoji', () => {
    const text = buildWaypointsGPX([wpData({ name: 'a\u0001b\ud800c😀' })]);
    expect(text).toContain('<name>abc😀</name>');
  });
});

describe('tracks and routes', () => {
  it('writes every track on one line, with no break after the declaration', () => {
    expect(buildTracksGPX([track()])).toBe(
      DECL +
        ROOT +
        '<trk><name>Север</name><extensions><vmd:color>#112233</vmd:color><vmd:width>4</vmd:width><vmd:pointSize>0</vmd:pointSize></extensions>' +
        '<trkseg><trkpt lat="55.100000" lon="37.100000"><ele>150.5</ele><time>2024-06-01T12:00:00Z</time></trkpt>' +
        '<trkpt lat="55.200000" lon="37.200000"></trkpt></trkseg></trk></gpx>',
    );
  });

  it('falls back to the default colour, width 3 and point size 3', () => {
    const text = buildTracksGPX([track({ color: '', width: 0, pointSize: Number.NaN })]);
    expect(text).toContain('<vmd:color>#4a8adf</vmd:color><vmd:width>3</vmd:width><vmd:pointSize>3</vmd:pointSize>');
  });

  it('writes checkpoint extensions only for a radius above 0 or a link', () => {
    expect(buildRoutesGPX([route()])).toBe(
      DECL +
        ROOT +
        '<rte><name>Гонка</name><extensions><vmd:color>#aa0000</vmd:color><vmd:width>2.5</vmd:width><vmd:dashArray>8 4</vmd:dashArray></extensions>' +
        '<rtept lat="55.100000" lon="37.100000"><name>Старт</name><extensions><vmd:radius>40</vmd:radius><vmd:waypointId>wp-1</vmd:waypointId></extensions></rtept>' +
        '<rtept lat="55.200000" lon="37.200000"><name>КП2</name></rtept></rte></gpx>',
    );
    expect(buildRoutesGPX([route({ dashArray: '' })])).toContain('<vmd:dashArray></vmd:dashArray>');
  });

  it('the selective export puts each waypoint on a line and the rest on the last one', () => {
    const text = buildGPXWithData({ waypoints: [wpData({ name: 'A' }), wpData({ name: 'B' })], tracks: [track()], routes: [route()] });
    const lines = text.split('\n');
    expect(lines).toHaveLength(5);
    expect(lines.slice(0, 2)).toEqual([DECL, ROOT]);
    expect(lines[2]).toBe(
      '<wpt lat="55.751235" lon="37.618432"><name>A</name><sym>⬤</sym><extensions><vmd:color>#df7a4a</vmd:color><vmd:radius>30</vmd:radius></extensions></wpt>',
    );
    expect(lines[4].startsWith('<trk><name>Север</name>')).toBe(true);
    expect(lines[4]).toMatch(/<\/trk><rte><name>Гонка<\/name>.*<\/rte><\/gpx>$/);
  });
});

describe('sync files', () => {
  it('have no default namespace, escape four characters and carry the sync metadata', () => {
    const text = buildSyncWaypointsGPX([
      { lat: 1, lng: 2, name: "a'b<c", desc: 'd', icon: '', color: '', radius: 0, source: 'android', syncedAt: '2024-05-01T00:00:00.000Z' },
      { lat: 3, lng: 4, name: 'e', radius: 15, source: '' },
    ]);
    expect(text).toBe(
      [
        DECL,
        SYNC_ROOT,
        '  <wpt lat="1.000000" lon="2.000000">',
        "    <name>a'b&lt;c</name>",
        '    <desc>d</desc>',
        '    <sym>⬤</sym>',
        '    <extensions>',
        '      <vmd:color></vmd:color>',
        '      <vmd:source>android</vmd:source>',
        '      <vmd:syncedAt>2024-05-01T00:00:00.000Z</vmd:syncedAt>',
        '    </extensions>',
        '  </wpt>',
        '  <wpt lat="3.000000" lon="4.000000">',
        '    <name>e</name>',
        '    <sym>⬤</sym>',
        '    <extensions>',
        '      <vmd:color></vmd:color>',
        '      <vmd:radius>15</vmd:radius>',
        '    </extensions>',
        '  </wpt>',
        '</gpx>',
      ].join('\n'),
    );
  });

  it('write tracks and routes without width, point size or dash, and unlabelled checkpoints without a name', () => {
    const t = buildSyncTrackGPX(track({ source: 'sync', syncedAt: '2024-05-01T00:00:00.000Z' }));
    expect(t.split('\n')).toEqual([
      DECL,
      SYNC_ROOT,
      '  <trk>',
      '    <name>Север</name>',
      '    <extensions>',
      '      <vmd:color>#112233</vmd:color>',
      '      <vmd:source>sync</vmd:source>',
      '      <vmd:syncedAt>2024-05-01T00:00:00.000Z</vmd:syncedAt>',
      '    </extensions>',
      '    <trkseg>',
      '      <trkpt lat="55.100000" lon="37.100000">',
      '        <ele>150.5</ele>',
      '        <time>2024-06-01T12:00:00Z</time>',
      '      </trkpt>',
      '      <trkpt lat="55.200000" lon="37.200000"></trkpt>',
      '    </trkseg>',
      '  </trk>',
      '</gpx>',
    ]);
    const r = buildSyncRouteGPX(route({ labels: ['Старт', ''] }));
    expect(r).not.toContain('vmd:width');
    expect(r).not.toContain('dashArray');
    expect(r).toContain('      <vmd:source>desktop</vmd:source>\n    </extensions>');
    expect(r).toContain('  <rtept lat="55.200000" lon="37.200000"></rtept>');
  });

});

describe('reading back what the writers write', () => {
  const waypointsIn = [
    wpData({ id: 'wp-a', name: 'Брод, "глубокий"', desc: 'метка <1>', icon: '🚩', color: '#00ff00', radius: 45 }),
    wpData({ id: 'wp-b', name: 'wp2', desc: '', icon: '⬤', color: '#df7a4a', radius: 12.5, lat: -33.5, lng: -70.25 }),
  ];
  const tracksIn = [track(), track({ id: 9, name: 'Юг', color: '#445566', width: 6, pointSize: 5 })];
  const routesIn = [route(), route({ id: 4, name: 'Без штрихов', dashArray: '', color: '#0000ff', width: 1 })];

  const expectWaypoints = (text: string) => {
    expect(parseGpx(text).waypoints).toEqual(
      waypointsIn.map((w) => ({
        lat: Number(w.lat.toFixed(6)),
        lng: Number(w.lng.toFixed(6)),
        name: w.name,
        desc: w.desc,
        icon: w.icon,
        color: w.color,
        radius: w.radius,
      })),
    );
  };
  const expectTracks = (text: string) => {
    expect(parseGpx(text).tracks.map((t) => [t.name, t.color, t.width, t.pointSize, t.points, t.pointsData[0].ele, t.pointsData[0].time])).toEqual(
      tracksIn.map((t) => [t.name, t.color, t.width, t.pointSize, t.points, 150.5, '2024-06-01T12:00:00Z']),
    );
  };
  const expectRoutes = (text: string) => {
    const read = parseGpx(text).routes;
    expect(read.map((r) => [r.name, r.color, r.width, r.dashArray, r.points, r.labels])).toEqual(
      routesIn.map((r) => [r.name, r.color, Math.floor(r.width), r.dashArray, r.points, ['Старт', 'КП2']]),
    );
    // With no waypoints around, links and radii are exactly what the file carried.
    expect(read.map((r) => linkRouteCheckpoints(r, []))).toEqual(
      routesIn.map(() => ({ pointRadii: [40, 0], pointWaypointIds: ['wp-1', null] })),
    );
  };

  it('waypoints, tracks and routes documents', () => {
    expectWaypoints(buildWaypointsGPX(waypointsIn));
    expectTracks(buildTracksGPX(tracksIn));
    expectRoutes(buildRoutesGPX(routesIn));
  });

  it('the selective export', () => {
    const text = buildGPXWithData({ waypoints: waypointsIn, tracks: tracksIn, routes: routesIn });
    expectWaypoints(text);
    expectTracks(text);
    expectRoutes(text);
  });

  it('the sync files', () => {
    expect(parseGpx(buildSyncWaypointsGPX(waypointsIn)).waypoints.map((w) => [w.name, w.color, w.radius])).toEqual(
      waypointsIn.map((w) => [w.name, w.color, w.radius]),
    );
    expect(parseGpx(buildSyncTrackGPX(tracksIn[1])).tracks[0]).toMatchObject({ name: 'Юг', color: '#445566', points: tracksIn[1].points });
    expect(parseGpx(buildSyncRouteGPX(routesIn[0])).routes[0]).toMatchObject({ labels: ['Старт', 'КП2'], pointRadii: [40, 0], pointWaypointIds: ['wp-1', null] });
  });
});
