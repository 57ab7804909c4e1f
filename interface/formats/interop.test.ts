// Interoperability with GPSBabel: the readers must read what the real tool writes, and
// the tool must read what the writers write. The GPSBabel files are made at test time from
// the hand-made sources in fixtures/; the "peer" side of each comparison is GPSBabel's
// own reading of the file, written as GPX and parsed by the DOM's XML parser (jsdom), so
// it shares no code with the readers under test.
import { rmSync } from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { makeRouteRecord, makeTrackRecord } from '../model';
import type { Route, Track, WaypointData } from '../model';
import { decodeOziBytes } from './decode';
import {
  FIXTURE_DIR,
  generateGpsbabelFixtures,
  gpsbabelToGpx,
  makeWorkDir,
  readBytes,
  readText,
  requireGpsbabel,
  writeText,
} from './fixtures/gpsbabel';
import type { GeneratedFixtures } from './fixtures/gpsbabel';
import { parseGpx } from './gpx-read';
import { buildGPXWithData, buildRoutesGPX, buildSyncRouteGPX, buildSyncTrackGPX, buildSyncWaypointsGPX, buildTracksGPX, buildWaypointsGPX } from './gpx-write';
import { parsePlt, parseRte, parseWpt } from './ozi-read';
import { buildRoutesRTE, buildTracksPLT, buildWaypointsWPT } from './ozi-write';
import type { GpxParseResult } from './parsed';

interface Pt {
  name?: string;
  lat: string;
  lon: string;
}
interface Entities {
  waypoints: (Pt & { desc: string })[];
  routes: { name: string; points: Pt[] }[];
  tracks: { name: string; points: Pt[] }[];
}

const c6 = (n: number | string) => Number(n).toFixed(6);

/** Entities of a GPX text as the DOM's XML parser sees them. */
function peerEntities(gpxText: string): Entities {
  const doc = new DOMParser().parseFromString(gpxText, 'application/xml');
  expect(doc.getElementsByTagName('parsererror')).toHaveLength(0);
  const all = (el: Document | Element, name: string) => Array.from(el.getElementsByTagNameNS('*', name));
  const child = (el: Element, name: string) => Array.from(el.children).find((c) => c.localName === name)?.textContent?.trim() ?? '';
  const pos = (el: Element) => ({ lat: c6(el.getAttribute('lat')!), lon: c6(el.getAttribute('lon')!) });
  return {
    waypoints: all(doc, 'wpt').map((w) => ({ name: child(w, 'name'), desc: child(w, 'desc'), ...pos(w) })),
    routes: all(doc, 'rte').map((r) => ({ name: child(r, 'name'), points: all(r, 'rtept').map((p) => ({ name: child(p, 'name'), ...pos(p) })) })),
    tracks: all(doc, 'trk').map((t) => ({ name: child(t, 'name'), points: all(t, 'trkpt').map(pos) })),
  };
}

function ours(r: Pick<GpxParseResult, 'waypoints' | 'routes' | 'tracks'>): Entities {
  return {
    waypoints: r.waypoints.map((w) => ({ name: w.name, desc: w.desc, lat: c6(w.lat), lon: c6(w.lng) })),
    routes: r.routes.map((x) => ({ name: x.name, points: x.points.map((p, i) => ({ name: x.labels[i], lat: c6(p.lat), lon: c6(p.lng) })) })),
    tracks: r.tracks.map((t) => ({ name: t.name, points: t.points.map((p) => ({ lat: c6(p.lat), lon: c6(p.lng) })) })),
  };
}

let fx: GeneratedFixtures;
let dir: string;
let source: Entities;

beforeAll(() => {
  requireGpsbabel();
  dir = makeWorkDir();
  fx = generateGpsbabelFixtures(dir);
  source = peerEntities(readText(path.join(FIXTURE_DIR, 'rich.gpx')));
});

afterAll(() => {
  if (dir) rmSync(dir, { recursive: true, force: true });
});

describe('reading GPX written by GPSBabel', () => {
  it.each([
    ['GPX 1.1', () => fx.gpx11],
    ['GPX 1.0', () => fx.gpx10],
  ])('%s: the same names, positions, descriptions and point counts as the peer parse', (_label, file) => {
    const text = readText(file());
    const peer = peerEntities(text);
    expect(peer.waypoints).toHaveLength(3);
    expect(ours(parseGpx(text))).toEqual(peer);
  });

  it('Garmin-style extensions: proximity, display colour, symbols and track-point data', () => {
    const text = readText(fx.garmin);
    const r = parseGpx(text);
    expect(ours(r)).toEqual(peerEntities(text));
    expect(r.waypoints.map((w) => [w.name, w.icon, w.radius])).toEqual([
      ['Лес', '🌲', 50],
      ['Camp', '⛺', null],
    ]);
    expect(r.tracks[0]).toMatchObject({ name: 'Пульс', color: 'Red' });
    expect(r.tracks[0].pointsData.map((d) => [d.hr, d.cad, d.temp, d.ele])).toEqual([
      [120, 80, 21.5, 100],
      [125, undefined, undefined, 101],
    ]);
    expect(r.tracks[0].pointsData[1].speed).toBeGreaterThan(0);
    expect(r.routes[0]).toMatchObject({ name: 'Маршрут к лагерю', color: 'Blue', labels: ['Лес', 'Camp'] });
  });
});

describe('reading OziExplorer files written by GPSBabel', () => {
  it.each(['utf8', 'cp1251'] as const)('%s: waypoints, routes and tracks match GPSBabel’s own reading', (enc) => {
    const files = fx.ozi[enc];
    const codec = enc === 'utf8' ? 'UTF-8' : 'windows-1251';
    const peerOf = (file: string) => peerEntities(gpsbabelToGpx(`ozi,codec=${codec}`, file, dir));

    const wptText = decodeOziBytes(readBytes(files.wpt));
    const wpt = parseWpt(wptText);
    expect(ours({ waypoints: wpt.waypoints, routes: [], tracks: [] }).waypoints).toEqual(peerOf(files.wpt).waypoints);
    expect(wpt.waypoints.map((w) => [w.name, w.desc])).toEqual([
      ['Старт', 'Въезд у моста'],
      ['Брод', 'Глубина 0.5 м'],
      ['Finish', 'South & west'],
    ]);

    const rte = parseRte(decodeOziBytes(readBytes(files.rte)));
    expect(ours({ waypoints: [], routes: rte.routes, tracks: [] }).routes).toEqual(peerOf(files.rte).routes);

    for (const plt of files.plt) {
      const read = parsePlt(decodeOziBytes(readBytes(plt)), path.basename(plt));
      expect(ours({ waypoints: [], routes: [], tracks: read.tracks }).tracks).toEqual(peerOf(plt).tracks);
    }
  });

  it('the Windows-1251 files really are in that code page', () => {
    const bytes = readBytes(fx.ozi.cp1251.wpt);
    expect(new TextDecoder('utf-8', { fatal: false }).decode(bytes)).not.toContain('Старт');
    expect(decodeOziBytes(bytes)).toContain('Старт');
  });

  it('a packed PLT holds every track’s points in one track', () => {
    const read = parsePlt(decodeOziBytes(readBytes(fx.packedPlt)), 'packed.plt');
    const peer = peerEntities(gpsbabelToGpx('ozi,codec=UTF-8', fx.packedPlt, dir));
    expect(read.tracks).toHaveLength(1);
    expect(ours({ waypoints: [], routes: [], tracks: read.tracks }).tracks[0].points).toEqual(peer.tracks.flatMap((t) => t.points));
    expect(read.tracks[0].pointsData[0]).toMatchObject({ time: '2024-06-01T12:00:00.000Z' });
    expect(read.tracks[0].pointsData[0].ele).toBeCloseTo(100, 1);
  });

  it('back to GPX: GPSBabel’s GPX of its own Ozi files reads to the same entities', () => {
    const gpxOfWpt = gpsbabelToGpx('ozi,codec=windows-1251', fx.ozi.cp1251.wpt, dir);
    expect(ours(parseGpx(gpxOfWpt)).waypoints).toEqual(source.waypoints);
  });
});

describe('GPSBabel reading what the writers write', () => {
  const waypoints: WaypointData[] = [
    { name: 'Старт', desc: 'Въезд, у моста', lat: 55.751244, lng: 37.618423, radius: 40, color: '#00ff00', icon: '🚩' },
    { name: 'A & "B"', desc: '', lat: -33.456789, lng: -70.654321, radius: 0, color: '#df7a4a', icon: '⬤' },
  ].map((w, i) => ({
    id: `wp-${i}`,
    num: i + 1,
    createdAt: '2024-01-01T00:00:00.000Z',
    updatedAt: '2024-01-01T00:00:00.000Z',
    source: 'desktop',
    syncedAt: null,
    ...w,
  }));
  const track = (name: string, base: number, n: number): Track => {
    const t = makeTrackRecord(
      Array.from({ length: n }, (_, i) => ({ lat: base + i * 0.001, lng: 37 + i * 0.001 })),
      name,
    );
    t.pointsData = t.points.map((_, i) => ({ ele: 100 + i, time: new Date(Date.UTC(2024, 5, 1, 12, 0, i * 10)).toISOString() }));
    return t;
  };
  const tracks = [track('Север', 55, 3), track('Юг', 56, 2)];
  const routes: Route[] = [
    makeRouteRecord(
      [
        { lat: 55.751244, lng: 37.618423 },
        { lat: 55.761244, lng: 37.628423 },
      ],
      'Этап 1',
      ['Старт', 'Финиш'],
      { pointRadii: [30, 0] },
    ),
  ];
  const expected: Entities = {
    // GPSBabel writes the name as the description of a waypoint that has none.
    waypoints: waypoints.map((w) => ({ name: w.name, desc: w.desc || w.name, lat: c6(w.lat), lon: c6(w.lng) })),
    routes: routes.map((r) => ({ name: r.name, points: r.points.map((p, i) => ({ name: r.labels[i], lat: c6(p.lat), lon: c6(p.lng) })) })),
    tracks: tracks.map((t) => ({ name: t.name, points: t.points.map((p) => ({ lat: c6(p.lat), lon: c6(p.lng) })) })),
  };

  it.each([
    ['waypoints', () => buildWaypointsGPX(waypoints), { ...expected, routes: [], tracks: [] }],
    ['tracks', () => buildTracksGPX(tracks), { ...expected, waypoints: [], routes: [] }],
    ['routes', () => buildRoutesGPX(routes), { ...expected, waypoints: [], tracks: [] }],
    ['selective export', () => buildGPXWithData({ waypoints, tracks, routes }), expected],
    ['sync waypoints', () => buildSyncWaypointsGPX(waypoints), { ...expected, routes: [], tracks: [] }],
    ['sync track', () => buildSyncTrackGPX(tracks[0]), { ...expected, waypoints: [], routes: [], tracks: [expected.tracks[0]] }],
    ['sync route', () => buildSyncRouteGPX(routes[0]), { ...expected, waypoints: [], tracks: [] }],
  ])('GPX %s', (label, build, want) => {
    const file = writeText(path.join(dir, `ours-${label.replace(/ /g, '-')}.gpx`), build());
    expect(peerEntities(gpsbabelToGpx('gpx', file, dir))).toEqual(want);
  });

  it('WPT: names and positions (GPSBabel takes field 11 for the description, where this program writes 0)', () => {
    // GPSBabel does not undo the quoting of a field, so the peer check uses plain names.
    const file = writeText(path.join(dir, 'ours.wpt'), buildWaypointsWPT(waypoints.map((w) => ({ ...w, name: w.name.replace(/"/g, '') }))));
    const peer = peerEntities(gpsbabelToGpx('ozi,codec=UTF-8', file, dir));
    expect(peer.waypoints.map(({ name, lat, lon }) => ({ name, lat, lon }))).toEqual(
      expected.waypoints.map(({ name, lat, lon }) => ({ name: (name ?? '').replace(/"/g, ''), lat, lon })),
    );
  });

  it('PLT: every point of every track, in order', () => {
    const file = writeText(path.join(dir, 'ours.plt'), buildTracksPLT(tracks)!);
    const peer = peerEntities(gpsbabelToGpx('ozi,codec=UTF-8', file, dir));
    expect(peer.tracks.flatMap((t) => t.points)).toEqual(expected.tracks.flatMap((t) => t.points));
    expect(peer.tracks[0].name).toBe('Север + 1');
  });

  it('RTE: route names, labels and positions', () => {
    const file = writeText(path.join(dir, 'ours.rte'), buildRoutesRTE(routes));
    expect(peerEntities(gpsbabelToGpx('ozi,codec=UTF-8', file, dir)).routes).toEqual(expected.routes);
  });
});
