// Interoperability with GPSBabel: the readers must read what the real tool writes, and
// the tool must read what the writers write. The GPSBabel files are made at test time from
// the hand-made sources in fixtures/; the "peer" side of each comparison is GPSBabel's
// own reading of the file, written as GPX and parsed by the DOM's namespace-aware XML
// parser (jsdom), so it shares no code with the readers under test. Compared is what both
// programs carry: names, descriptions, positions, symbols, proximities, display colours,
// and the elevation, time and Garmin sensor values of track points.
import { rmSync } from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { garminToEmoji, makeRouteRecord, makeTrackRecord } from '../model';
import type { Route, Track, TrackPointData, WaypointData } from '../model';
import { decodeOziBytes } from './decode';
import {
  FIXTURE_DIR,
  generateGpsbabelFixtures,
  gpsbabelConvert,
  gpsbabelToGpx,
  makeWorkDir,
  OZI_METRES_PER_GPSBABEL_METRE,
  OZI_PROXIMITY_OPTIONS,
  OZI_WAYPOINT_COLOUR,
  readBytes,
  readText,
  requireGpsbabel,
  writeText,
} from './fixtures/gpsbabel';
import type { GeneratedFixtures } from './fixtures/gpsbabel';
import { parseGpx } from './gpx-read';
import { buildGPXWithData, buildRoutesGPX, buildSyncRouteGPX, buildSyncTrackGPX, buildSyncWaypointsGPX, buildTracksGPX, buildWaypointsGPX } from './gpx-write';
import { parsePlt, parseRte, parseWpt } from './ozi-read';
import { OZI_COMMA } from './ozi-text';
import { buildRoutesRTE, buildTracksPLT, buildWaypointsWPT } from './ozi-write';
import type { GpxParseResult } from './parsed';

interface Wpt {
  name: string;
  desc: string;
  lat: string;
  lon: string;
  icon: string | null;
  radius: number | null;
}
interface TrkPt {
  lat: string;
  lon: string;
  ele: number | null;
  /** Milliseconds since 1970. */
  time: number | null;
  hr: number | null;
  cad: number | null;
  temp: number | null;
}
interface Entities {
  waypoints: Wpt[];
  routes: { name: string; color: string | null; points: { name: string; lat: string; lon: string }[] }[];
  tracks: { name: string; color: string | null; points: TrkPt[] }[];
}

const c6 = (n: number | string) => Number(n).toFixed(6);
const GPX_NAMESPACES = new Set(['http://www.topografix.com/GPX/1/1', 'http://www.topografix.com/GPX/1/0']);
const GARMIN = 'http://www.garmin.com/xmlschemas/GpxExtensions/v3';
const GARMIN_TRACK_POINT = 'http://www.garmin.com/xmlschemas/TrackPointExtension/v1';

/** Entities of a GPX text as the DOM's namespace-aware XML parser sees them: GPX elements at their place. */
function peerEntities(gpxText: string): Entities {
  const doc = new DOMParser().parseFromString(gpxText, 'application/xml');
  expect(doc.getElementsByTagName('parsererror')).toHaveLength(0);
  const isGpx = (el: Element) => el.namespaceURI === null || GPX_NAMESPACES.has(el.namespaceURI);
  const root = doc.documentElement;
  expect(isGpx(root) && root.localName === 'gpx').toBe(true);
  const kids = (el: Element, name: string) => Array.from(el.children).filter((c) => isGpx(c) && c.localName === name);
  const text = (el: Element, name: string) => kids(el, name)[0]?.textContent?.trim() ?? '';
  const number = (el: Element, name: string) => (kids(el, name).length > 0 ? Number(text(el, name)) : null);
  const extension = (el: Element, ns: string, name: string): number | string | null => {
    const found = kids(el, 'extensions')[0]?.getElementsByTagNameNS(ns, name)[0];
    if (!found) return null;
    const t = found.textContent!.trim();
    return Number.isFinite(Number(t)) ? Number(t) : t;
  };
  const pos = (el: Element) => ({ lat: c6(el.getAttribute('lat')!), lon: c6(el.getAttribute('lon')!) });
  return {
    waypoints: kids(root, 'wpt').map((w) => {
      const proximity = extension(w, GARMIN, 'Proximity') as number | null;
      return {
        name: text(w, 'name'),
        desc: text(w, 'desc'),
        ...pos(w),
        icon: kids(w, 'sym').length > 0 ? garminToEmoji(text(w, 'sym')) : null,
        radius: proximity !== null && proximity > 0 ? proximity : null,
      };
    }),
    routes: kids(root, 'rte').map((r) => ({
      name: text(r, 'name'),
      color: extension(r, GARMIN, 'DisplayColor') as string | null,
      points: kids(r, 'rtept').map((p) => ({ name: text(p, 'name'), ...pos(p) })),
    })),
    tracks: kids(root, 'trk').map((t) => ({
      name: text(t, 'name'),
      color: extension(t, GARMIN, 'DisplayColor') as string | null,
      points: kids(t, 'trkseg')
        .flatMap((s) => kids(s, 'trkpt'))
        .map((p) => ({
          ...pos(p),
          ele: number(p, 'ele'),
          time: kids(p, 'time').length > 0 ? Date.parse(text(p, 'time')) : null,
          hr: extension(p, GARMIN_TRACK_POINT, 'hr') as number | null,
          cad: extension(p, GARMIN_TRACK_POINT, 'cad') as number | null,
          temp: extension(p, GARMIN_TRACK_POINT, 'atemp') as number | null,
        })),
    })),
  };
}

function trackPoint(p: { lat: number; lng: number }, d: TrackPointData | undefined): TrkPt {
  return {
    lat: c6(p.lat),
    lon: c6(p.lng),
    ele: d?.ele ?? null,
    time: d?.time ? Date.parse(d.time) : null,
    hr: d?.hr ?? null,
    cad: d?.cad ?? null,
    temp: d?.temp ?? null,
  };
}

function ours(r: Partial<Pick<GpxParseResult, 'waypoints' | 'routes' | 'tracks'>>): Entities {
  return {
    waypoints: (r.waypoints ?? []).map((w) => ({ name: w.name, desc: w.desc, lat: c6(w.lat), lon: c6(w.lng), icon: w.icon, radius: w.radius })),
    routes: (r.routes ?? []).map((x) => ({
      name: x.name,
      color: x.color,
      points: x.points.map((p, i) => ({ name: x.labels[i], lat: c6(p.lat), lon: c6(p.lng) })),
    })),
    tracks: (r.tracks ?? []).map((t) => ({ name: t.name, color: t.color, points: t.points.map((p, i) => trackPoint(p, t.pointsData[i])) })),
  };
}

expect.extend({
  within(received: unknown, expected: number, tolerance: number) {
    const pass = typeof received === 'number' && Math.abs(received - expected) <= tolerance;
    return { pass, message: () => `expected ${String(received)} to be within ${tolerance} of ${expected}` };
  },
});
declare module 'vitest' {
  interface AsymmetricMatchersContaining {
    within(expected: number, tolerance: number): unknown;
  }
}

/**
 * The entities as an expectation that allows for rounding in the files: elevations to 1 cm
 * (feet with one decimal in GPSBabel's PLT), times to 1 s (GPSBabel reads the date number
 * 45444.5 as 12:00:00.5).
 */
function tolerant(e: Entities): Entities {
  return {
    ...e,
    tracks: e.tracks.map((t) => ({
      ...t,
      points: t.points.map((p) => ({
        ...p,
        ele: p.ele === null ? null : (expect.within(p.ele, 0.01) as number),
        time: p.time === null ? null : (expect.within(p.time, 1000) as number),
      })),
    })),
  };
}

/** Only the named fields of every waypoint, route and track point. */
function only<K extends keyof Wpt>(waypoints: Wpt[], keys: readonly K[]): Pick<Wpt, K>[] {
  return waypoints.map((w) => Object.fromEntries(keys.map((k) => [k, w[k]])) as Pick<Wpt, K>);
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

describe('reading GPX', () => {
  it.each(['rich.gpx', 'names.gpx', 'garmin.gpx'])('the hand-made %s reads as the namespace-aware peer sees it', (name) => {
    const text = readText(path.join(FIXTURE_DIR, name));
    expect(ours(parseGpx(text))).toEqual(peerEntities(text));
  });

  it('vendor elements named wpt, rte or trkpt in the sources are no entities', () => {
    const rich = parseGpx(readText(path.join(FIXTURE_DIR, 'rich.gpx')));
    expect([rich.waypoints.length, rich.routes.length, rich.tracks.flatMap((t) => t.points).length]).toEqual([3, 2, 7]);
    const all = [...rich.waypoints, ...rich.tracks.flatMap((t) => t.points), ...rich.routes.flatMap((r) => r.points)];
    expect(all.filter((p) => p.lat === 1.5)).toEqual([]);
  });

  it.each([
    ['rich.gpx as GPX 1.1', () => fx.gpx11],
    ['rich.gpx as GPX 1.0', () => fx.gpx10],
    ['names.gpx as GPX 1.1', () => fx.names11],
    ['names.gpx as GPX 1.0', () => fx.names10],
    ['garmin.gpx as GPX 1.1', () => fx.garmin],
  ])('%s written by GPSBabel: everything both carry matches the peer', (_label, file) => {
    const text = readText(file());
    const peer = peerEntities(text);
    expect(peer.waypoints.length).toBeGreaterThan(0);
    expect(ours(parseGpx(text))).toEqual(tolerant(peer));
  });

  it('what the peer sees in GPSBabel’s files is there to compare', () => {
    const garmin = peerEntities(readText(fx.garmin));
    expect(garmin.waypoints.map((w) => [w.name, w.icon, w.radius])).toEqual([
      ['Лес', '🌲', 50],
      ['Camp', '⛺', null],
    ]);
    expect([garmin.tracks[0].color, garmin.routes[0].color]).toEqual(['Red', 'Blue']);
    expect(garmin.tracks[0].points.map((p) => [p.hr, p.cad, p.temp, p.ele])).toEqual([
      [120, 80, 21.5, 100],
      [125, null, null, 101],
    ]);
    const names = peerEntities(readText(fx.names11));
    expect(names.waypoints.map((w) => [w.name, w.radius])).toEqual([
      ['Брод "Глубокий", левый', 5000],
      ['"Мост"', null],
      ['A, B & C', null],
    ]);
    expect(peerEntities(readText(fx.gpx11)).tracks[0].points[0]).toMatchObject({ ele: 100, time: Date.UTC(2024, 5, 1, 12) });
  });
});

describe('reading OziExplorer files written by GPSBabel', () => {
  const peerOf = (file: string, codec = 'UTF-8') => peerEntities(gpsbabelToGpx(`ozi,codec=${codec},${OZI_PROXIMITY_OPTIONS}`, file, dir));

  it.each(['utf8', 'cp1251'] as const)('%s: waypoints, routes and tracks match GPSBabel’s own reading', (enc) => {
    const files = fx.ozi[enc];
    const codec = enc === 'utf8' ? 'UTF-8' : 'windows-1251';

    const wpt = parseWpt(decodeOziBytes(readBytes(files.wpt)));
    const keys = ['name', 'desc', 'lat', 'lon'] as const;
    expect(only(ours(wpt).waypoints, keys)).toEqual(only(peerOf(files.wpt, codec).waypoints, keys));
    expect(wpt.waypoints.map((w) => [w.name, w.desc])).toEqual([
      ['Старт', 'Въезд у моста'],
      ['Брод', 'Глубина 0.5 м'],
      ['Finish', 'South & west'],
    ]);

    const rte = parseRte(decodeOziBytes(readBytes(files.rte)));
    // GPSBabel writes no route colour to RTE files.
    expect(ours(rte).routes).toEqual(peerOf(files.rte, codec).routes);

    for (const plt of files.plt) {
      const read = parsePlt(decodeOziBytes(readBytes(plt)), path.basename(plt));
      // GPSBabel writes every PLT track in colour 255 and does not read it back.
      const peer = peerOf(plt, codec).tracks.map((t) => ({ ...t, color: '#ff0000' }));
      expect(ours(read).tracks).toEqual(tolerant({ waypoints: [], routes: [], tracks: peer }).tracks);
      expect(read.tracks[0].pointsData.some((d) => d.time !== undefined)).toBe(true);
    }
  });

  it('quotes, commas (GPSBabel drops them from texts), the display colour and the proximity of a WPT', () => {
    const wpt = parseWpt(decodeOziBytes(readBytes(fx.namesOzi.wpt)));
    const peer = peerOf(fx.namesOzi.wpt);
    const keys = ['name', 'desc', 'lat', 'lon'] as const;
    expect(only(ours(wpt).waypoints, keys)).toEqual(only(peer.waypoints, keys));
    expect(wpt.waypoints.map((w) => [w.name, w.desc])).toEqual([
      ['Брод "Глубокий" левый', 'Глубина 05 м "по колено"'],
      ['"Мост"', 'Труба 5"'],
      ['A B & C', 'A B & C'],
    ]);
    expect(wpt.waypoints.map((w) => w.color)).toEqual([OZI_WAYPOINT_COLOUR, OZI_WAYPOINT_COLOUR, OZI_WAYPOINT_COLOUR]);
    expect(wpt.waypoints.map((w) => w.radius)).toEqual(peer.waypoints.map((w) => (w.radius === null ? 0 : w.radius * OZI_METRES_PER_GPSBABEL_METRE)));
    expect(wpt.waypoints[0].radius).toBe(5);

    const rte = parseRte(decodeOziBytes(readBytes(fx.namesOzi.rte)));
    expect(ours(rte).routes).toEqual(peerOf(fx.namesOzi.rte).routes);
    expect(rte.routes[0].labels).toEqual(['КП "1"', '"Мост"']);
    const plt = parsePlt(decodeOziBytes(readBytes(fx.namesOzi.plt[0])), 'names.plt');
    expect(plt.tracks.map((t) => t.name)).toEqual(['Трек "Север"']);
  });

  it('the Windows-1251 files really are in that code page', () => {
    const bytes = readBytes(fx.ozi.cp1251.wpt);
    expect(new TextDecoder('utf-8', { fatal: false }).decode(bytes)).not.toContain('Старт');
    expect(decodeOziBytes(bytes)).toContain('Старт');
  });

  it('a packed PLT holds every track’s points in one track', () => {
    const read = parsePlt(decodeOziBytes(readBytes(fx.packedPlt)), 'packed.plt');
    const peer = peerOf(fx.packedPlt);
    expect(read.tracks).toHaveLength(1);
    expect(ours(read).tracks[0].points).toEqual(tolerant({ waypoints: [], routes: [], tracks: [{ name: '', color: null, points: peer.tracks.flatMap((t) => t.points) }] }).tracks[0].points);
  });

  it('back to GPX: GPSBabel’s GPX of its own Ozi files reads to the same entities', () => {
    const gpxOfWpt = gpsbabelToGpx('ozi,codec=windows-1251', fx.ozi.cp1251.wpt, dir);
    expect(only(ours(parseGpx(gpxOfWpt)).waypoints, ['name', 'desc', 'lat', 'lon'])).toEqual(only(source.waypoints, ['name', 'desc', 'lat', 'lon']));
  });
});

describe('GPSBabel reading what the writers write', () => {
  const waypoints: WaypointData[] = [
    { name: 'Старт', desc: 'Въезд, у моста', lat: 55.751244, lng: 37.618423, radius: 40, color: '#00ff00', icon: '🚩' },
    { name: 'A & "B"', desc: '', lat: -33.456789, lng: -70.654321, radius: 0, color: '#df7a4a', icon: '⬤' },
    { name: 'Брод, левый "берег"', desc: 'Труба 5"', lat: 55.761244, lng: 37.628423, radius: 25.5, color: '#123456', icon: 'Scenic Area' },
    { name: '"Мост"', desc: 'x', lat: 55.771244, lng: 37.638423, radius: 30, color: '#654321', icon: '⬤' },
  ].map((w, i) => ({
    id: `wp-${i}`,
    num: i + 1,
    createdAt: '2024-01-01T00:00:00.000Z',
    updatedAt: '2024-01-01T00:00:00.000Z',
    source: 'desktop',
    syncedAt: null,
    ...w,
  }));
  const track = (name: string, base: number, n: number, color: string): Track => {
    const t = makeTrackRecord(
      Array.from({ length: n }, (_, i) => ({ lat: base + i * 0.001, lng: 37 + i * 0.001 })),
      name,
      { color, width: 5, pointSize: 0 },
    );
    t.pointsData = t.points.map((_, i) => (i === 1 ? {} : { ele: 100.5 + i, time: new Date(Date.UTC(2024, 5, 1, 12, 0, i * 10)).toISOString() }));
    return t;
  };
  const tracks = [track('Север', 55, 3, '#aa0000'), track('Юг, "дальний"', 56, 2, '#00aa00')];
  const routes: Route[] = [
    makeRouteRecord(
      [
        { lat: 55.751244, lng: 37.618423 },
        { lat: 55.761244, lng: 37.628423 },
      ],
      'Этап 1, "быстрый"',
      ['Старт', 'КП "2", мост'],
      { pointRadii: [30, 0], color: '#0000aa', width: 4, dashArray: '' },
    ),
  ];
  const expectedTrack = (t: Track) => ({
    name: t.name,
    color: null,
    points: t.points.map((p, i) => ({ ...trackPoint(p, t.pointsData[i]), ele: t.pointsData[i].ele ?? null })),
  });
  /** What GPSBabel carries of the records: no colours, radii or widths of this program. */
  const expected: Entities = {
    // GPSBabel writes the name as the description of a waypoint that has none.
    waypoints: waypoints.map((w) => ({ name: w.name, desc: w.desc || w.name, lat: c6(w.lat), lon: c6(w.lng), icon: w.icon, radius: null })),
    routes: routes.map((r) => ({ name: r.name, color: null, points: r.points.map((p, i) => ({ name: r.labels[i], lat: c6(p.lat), lon: c6(p.lng) })) })),
    tracks: tracks.map(expectedTrack),
  };
  const none: Entities = { waypoints: [], routes: [], tracks: [] };
  const documents: [string, () => string, Entities][] = [
    ['waypoints', () => buildWaypointsGPX(waypoints), { ...none, waypoints: expected.waypoints }],
    ['tracks', () => buildTracksGPX(tracks), { ...none, tracks: expected.tracks }],
    ['routes', () => buildRoutesGPX(routes), { ...none, routes: expected.routes }],
    ['selective export', () => buildGPXWithData({ waypoints, tracks, routes }), expected],
    ['sync waypoints', () => buildSyncWaypointsGPX(waypoints), { ...none, waypoints: expected.waypoints }],
    ['sync track', () => buildSyncTrackGPX(tracks[0]), { ...none, tracks: [expected.tracks[0]] }],
    ['sync route', () => buildSyncRouteGPX(routes[0]), { ...none, routes: expected.routes }],
  ];
  const file = (label: string, ext: string) => path.join(dir, `ours-${label.replace(/ /g, '-')}.${ext}`);

  it.each(documents)('GPX %s: names, descriptions, positions, symbols, elevations and times', (label, build, want) => {
    const written = writeText(file(label, 'gpx'), build());
    expect(peerEntities(gpsbabelToGpx('gpx', written, dir))).toEqual(tolerant(want));
  });

  it.each(documents)('GPX %s rewritten by GPSBabel reads back as the original', (label, build) => {
    // GPSBabel keeps this program's extension elements (it moves them out of <extensions>).
    const original = build();
    const rewritten = gpsbabelConvert('gpx', writeText(file(`${label}-again`, 'gpx'), original), 'gpx,gpxver=1.1', file(`${label}-rewritten`, 'gpx'));
    const again = parseGpx(readText(rewritten));
    const first = parseGpx(original);
    const style = (r: GpxParseResult) => [
      r.waypoints.map((w) => w.color),
      r.tracks.map((t) => [t.width, t.pointSize]),
      r.routes.map((x) => [x.width, x.dashArray, x.pointRadii, x.pointWaypointIds]),
    ];
    expect(style(again)).toEqual(style(first));
    const want = ours(first);
    // GPSBabel gives a waypoint without a description its name, and writes times without milliseconds.
    want.waypoints = want.waypoints.map((w) => ({ ...w, desc: w.desc || w.name }));
    expect(ours(again)).toEqual(want);
  });

  it('WPT: GPSBabel sees the same columns: names with quotes, commas as the substitute, positions and proximities', () => {
    const written = writeText(file('wpt', 'wpt'), buildWaypointsWPT(waypoints));
    const peer = peerEntities(gpsbabelToGpx(`ozi,codec=UTF-8,${OZI_PROXIMITY_OPTIONS}`, written, dir));
    expect(peer.waypoints.map((w) => ({ name: w.name, lat: w.lat, lon: w.lon, radius: w.radius === null ? 0 : w.radius * OZI_METRES_PER_GPSBABEL_METRE }))).toEqual(
      waypoints.map((w) => ({ name: w.name.replace(/,/g, OZI_COMMA), lat: c6(w.lat), lon: c6(w.lng), radius: w.radius })),
    );
  });

  it('WPT through GPSBabel and back: names (commas included), positions, colours and radii', () => {
    const written = writeText(file('wpt-out', 'wpt'), buildWaypointsWPT(waypoints));
    const options = `ozi,codec=UTF-8,${OZI_PROXIMITY_OPTIONS}`;
    const back = gpsbabelConvert(options, written, options, file('wpt-back', 'wpt'));
    expect(parseWpt(decodeOziBytes(readBytes(back))).waypoints.map((w) => [w.name, w.lat, w.lng, w.color, w.radius])).toEqual(
      waypoints.map((w) => [w.name, w.lat, w.lng, w.color, w.radius]),
    );
  });

  it('PLT: every point of every track, in order, with elevations and times', () => {
    const written = writeText(file('plt', 'plt'), buildTracksPLT(tracks)!);
    const peer = peerEntities(gpsbabelToGpx('ozi,codec=UTF-8', written, dir));
    expect(peer.tracks.flatMap((t) => t.points)).toEqual(tolerant(expected).tracks.flatMap((t) => t.points.map((p) => ({ ...p, ele: p.ele ?? 0 }))));
    expect(peer.tracks[0].name).toBe('Север + 1');
  });

  it('RTE: route names and labels with quotes and commas, positions', () => {
    const written = writeText(file('rte', 'rte'), buildRoutesRTE(routes));
    const comma = (s: string) => s.replace(/,/g, OZI_COMMA);
    expect(peerEntities(gpsbabelToGpx('ozi,codec=UTF-8', written, dir)).routes).toEqual(
      expected.routes.map((r) => ({ ...r, name: comma(r.name), points: r.points.map((p) => ({ ...p, name: comma(p.name) })) })),
    );
    expect(parseRte(readText(written)).routes.map((r) => [r.name, r.labels])).toEqual([[routes[0].name, routes[0].labels]]);
  });
});
