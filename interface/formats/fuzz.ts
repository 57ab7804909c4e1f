// Mutation fuzzing of the readers: random edits of sample files are fed to every reader,
// and any exception or any record that breaks the readers' promises is reported. Used by
// the unit test (a fixed number of inputs) and by the time-bounded fuzz program.
import { makeRouteRecord, makeTrackRecord } from '../model';
import { decodeOziBytes } from './decode';
import { buildGPXWithData, buildRoutesGPX, buildTracksGPX, buildWaypointsGPX } from './gpx-write';
import { buildRoutesRTE, buildTracksPLT, buildWaypointsWPT } from './ozi-write';
import { parseGpx } from './gpx-read';
import { parsePlt, parseRte, parseWpt } from './ozi-read';
import type { ParsedRoute, ParsedTrack, ParsedWaypoint } from './parsed';

export interface FuzzFailure {
  reader: string;
  /** The input that failed (cut to 2,000 characters). */
  input: string;
  error: string;
}

export interface FuzzReport {
  inputs: number;
  failures: FuzzFailure[];
}

/** A small seeded generator, so a failing run can be repeated. */
export function seededRandom(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const PIECES = [
  '<', '>', '/', '"', "'", '=', '&', ';', '&amp;', '&#x', '&#0;', '<![CDATA[', ']]>', '<!--', '-->', '<?', '?>',
  '<wpt lat="', '<trkpt lat="1" lon="', '</trkpt>', '<rtept ', '</trk>', '<trk>', '<extensions>', ':',
  ',', ',,,,', '"', '\r\n', '\n', '\r', '-777', '0', '-0', '1e400', 'NaN', 'Infinity', '-', '.', ',5',
  'R,', 'W,', '0,2,255,', '\ufeff', '\u0000', '\ud800', '😀', 'ё', '9'.repeat(40),
];

/** One random edit of the text: flips, insertions of markup pieces, deletions, duplications, cuts. */
export function mutate(text: string, rand: () => number): string {
  const pick = (n: number) => Math.floor(rand() * n);
  let s = text;
  const edits = 1 + pick(4);
  for (let e = 0; e < edits; e++) {
    const at = pick(s.length + 1);
    switch (pick(7)) {
      case 0:
        s = s.slice(0, at) + String.fromCharCode(pick(0x500)) + s.slice(at + 1);
        break;
      case 1:
        s = s.slice(0, at) + PIECES[pick(PIECES.length)] + s.slice(at);
        break;
      case 2:
        s = s.slice(0, at) + s.slice(at + 1 + pick(64));
        break;
      case 3: {
        const len = pick(256);
        s = s.slice(0, at) + s.slice(at, at + len).repeat(1 + pick(4)) + s.slice(at);
        break;
      }
      case 4:
        s = s.slice(0, at);
        break;
      case 5: {
        const other = pick(s.length + 1);
        s = s.slice(0, Math.min(at, other)) + s.slice(Math.max(at, other)).split('').reverse().join('').slice(0, 64) + s.slice(Math.max(at, other));
        break;
      }
      default:
        s = s.slice(at) + s.slice(0, at);
    }
  }
  return s;
}

function validPosition(p: { lat: number; lng: number }): boolean {
  return Number.isFinite(p.lat) && Number.isFinite(p.lng) && Math.abs(p.lat) <= 90 && Math.abs(p.lng) <= 180;
}

function checkWaypoints(list: readonly ParsedWaypoint[]): string | null {
  for (const w of list) {
    if (!validPosition(w)) return `waypoint at ${w.lat},${w.lng}`;
    if (typeof w.name !== 'string' || typeof w.desc !== 'string') return 'waypoint text is not text';
    if (w.radius !== null && !(Number.isFinite(w.radius) && w.radius >= 0)) return `waypoint radius ${w.radius}`;
    if (w.color !== null && typeof w.color !== 'string') return 'waypoint colour is not text';
  }
  return null;
}

function checkTracks(list: readonly ParsedTrack[]): string | null {
  for (const t of list) {
    if (t.points.length < 2) return 'track with fewer than 2 points';
    if (t.points.length !== t.pointsData.length) return 'track point data out of step';
    if (!t.points.every(validPosition)) return 'track point out of range';
    if (t.points.some((p) => p.lat === 0 && p.lng === 0)) return 'track point at 0,0';
    if (!(t.width > 0) || !(t.pointSize >= 0)) return `track style ${t.width}/${t.pointSize}`;
    for (const d of t.pointsData) {
      for (const [k, v] of Object.entries(d)) {
        if (typeof v === 'number' && !Number.isFinite(v)) return `track point ${k} = ${v}`;
      }
    }
  }
  return null;
}

function checkRoutes(list: readonly ParsedRoute[]): string | null {
  for (const r of list) {
    const n = r.points.length;
    if (n < 2) return 'route with fewer than 2 checkpoints';
    if (r.labels.length !== n || r.pointRadii.length !== n || r.pointWaypointIds.length !== n) return 'route lists out of step';
    if (!r.points.every(validPosition)) return 'checkpoint out of range';
    if (r.labels.some((l) => typeof l !== 'string' || l === '')) return 'checkpoint without a label';
  }
  return null;
}

/** What is wrong with a reader's records, or null when they keep every promise. */
export function parsedProblem(r: {
  waypoints?: readonly ParsedWaypoint[];
  tracks?: readonly ParsedTrack[];
  routes?: readonly ParsedRoute[];
}): string | null {
  return checkWaypoints(r.waypoints ?? []) ?? checkTracks(r.tracks ?? []) ?? checkRoutes(r.routes ?? []);
}

const READERS: readonly [string, (text: string) => string | null][] = [
  ['gpx', (t) => parsedProblem(parseGpx(t))],
  ['wpt', (t) => checkWaypoints(parseWpt(t).waypoints)],
  ['plt', (t) => checkTracks(parsePlt(t, 'fuzz.plt').tracks)],
  ['rte', (t) => checkRoutes(parseRte(t).routes)],
  ['bytes', (t) => {
    const bytes = new Uint8Array(t.length);
    for (let i = 0; i < t.length; i++) bytes[i] = t.charCodeAt(i) & 0xff;
    return typeof decodeOziBytes(bytes) === 'string' ? null : 'decoding gave no text';
  }],
];

/** Runs every reader on one input; each problem is added to the failures. */
export function checkAllReaders(input: string, failures: FuzzFailure[]): void {
  for (const [reader, run] of READERS) {
    let problem: string | null;
    try {
      problem = run(input);
    } catch (err) {
      problem = `threw ${err instanceof Error ? `${err.name}: ${err.message}` : String(err)}`;
    }
    if (problem !== null) failures.push({ reader, input: input.slice(0, 2000), error: problem });
  }
}

export interface FuzzOptions {
  corpus: readonly string[];
  seed: number;
  /** Stop after this many inputs… */
  maxInputs?: number;
  /** …or when this says so (checked between inputs). */
  stop?: () => boolean;
}

/** Feeds mutations of the corpus (each mutation building on a sample or an earlier mutant) to every reader. */
export function fuzzReaders(options: FuzzOptions): FuzzReport {
  const rand = seededRandom(options.seed);
  const failures: FuzzFailure[] = [];
  const pool = [...options.corpus];
  let inputs = 0;
  while ((options.maxInputs === undefined || inputs < options.maxInputs) && !(options.stop?.() ?? false)) {
    const base = pool[Math.floor(rand() * pool.length)] ?? '';
    const input = mutate(base, rand);
    checkAllReaders(input, failures);
    inputs++;
    if (input.length < 200_000 && rand() < 0.2) pool.push(input);
    if (pool.length > options.corpus.length + 200) pool.splice(options.corpus.length, 100);
  }
  return { inputs, failures };
}

/** Seed inputs for the fuzzer: the two sample GPX files and every writer's output made from them. */
export function fuzzCorpus(rich: string, garmin: string): string[] {
  const parsed = parseGpx(rich);
  const waypoints = parsed.waypoints.map((w, i) => ({
    ...w,
    id: `wp-${i}`,
    num: i + 1,
    icon: w.icon ?? '⬤',
    color: w.color ?? '#df7a4a',
    radius: w.radius ?? 30,
    createdAt: '2024-01-01T00:00:00.000Z',
    updatedAt: '2024-01-01T00:00:00.000Z',
    source: 'desktop',
    syncedAt: null,
  }));
  const tracks = parsed.tracks.map((t) => Object.assign(makeTrackRecord(t.points, t.name), { pointsData: t.pointsData }));
  const routes = parsed.routes.map((r) => makeRouteRecord(r.points, r.name, r.labels, { pointRadii: [50], pointWaypointIds: ['wp-0'] }));
  return [
    rich,
    garmin,
    buildWaypointsGPX(waypoints),
    buildTracksGPX(tracks),
    buildRoutesGPX(routes),
    buildGPXWithData({ waypoints, tracks, routes }),
    buildWaypointsWPT(waypoints),
    buildTracksPLT(tracks)!,
    buildRoutesRTE(routes),
    // Layouts other programs write.
    '1,Старт,55.751244,37.618423,45444.5000000,0,1,3,0,65535,Въезд у моста,0,0,0,494,6,0,17',
    'W,1,,1,Старт,55.751244,37.618423,,0,1,3,0,65535,,0,0\r\nW,0,1,Старт,55.5,37.5',
  ];
}
