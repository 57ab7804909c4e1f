// The snapshot as JSON text, byte for byte what JSON.stringify(collectState(), null, gap) gives,
// but with the point lists of tracks that did not change since the last save taken from a cache:
// a session of 500,000 track points spent most of each save serialising points nobody touched.
// A list counts as unchanged when it holds the very same point (and point data) objects with the
// same values; the editing code replaces a point object instead of changing it in place. A
// waypoint's entry is kept the same way, while everything it is written from stays the same.
import { ensureWaypointMeta } from './meta';
import { collectStateWithoutLists, waypointEntry, type AppState } from './snapshot';
import type { LatLngLike, Track, TrackPointData, Waypoint } from './types';

/** The two forms written: compact (local storage) and indented by two spaces (the state file). */
export type SnapshotGap = '' | '  ';

/** Track entries sit at depth 2 (state → tracks → entry); their point lists' values at depth 3. */
const POINTS_DEPTH = 3;
/** Lists shorter than this are written afresh each time: the cache would cost more than it saves. */
const CACHE_MIN_POINTS = 500;

function indented(text: string, gap: SnapshotGap, depth: number): string {
  return gap === '' || !text.includes('\n') ? text : text.split('\n').join(`\n${gap.repeat(depth)}`);
}

/** A value as JSON.stringify writes it at `depth` inside the whole document; undefined when it writes none. */
function valueText(value: unknown, gap: SnapshotGap, depth: number): string | undefined {
  const text = JSON.stringify(value, null, gap) as string | undefined;
  return text === undefined ? undefined : indented(text, gap, depth);
}

/** A cached point list's text with the name it keeps while it stays the same (see snapshotParts). */
export interface NamedText {
  key: string;
  text: string;
}

/** The snapshot's text in order: plain texts and the cached point lists. */
export type SnapshotPart = string | NamedText;

// The text is written as a list of pieces joined once at the end: joining at every level copied
// the hundred million characters of a large session once per level.
type Out = SnapshotPart[];
type Piece = string | NamedText | ((out: Out) => void);

function put(out: Out, piece: Piece): void {
  if (typeof piece === 'function') piece(out);
  else out.push(piece);
}

function writeJoined(out: Out, open: string, close: string, items: Piece[], gap: SnapshotGap, depth: number): void {
  if (items.length === 0) {
    out.push(open + close);
    return;
  }
  const inner = gap === '' ? '' : `\n${gap.repeat(depth + 1)}`;
  out.push(open + inner);
  items.forEach((item, i) => {
    if (i > 0) out.push(`,${inner}`);
    put(out, item);
  });
  out.push((gap === '' ? '' : `\n${gap.repeat(depth)}`) + close);
}

/** An object from its members' written values, in order; members without a value are left out, as JSON does. */
function writeObject(out: Out, members: [string, Piece | undefined][], gap: SnapshotGap, depth: number): void {
  const items: Piece[] = [];
  for (const [key, value] of members) {
    if (value === undefined) continue;
    const name = `${JSON.stringify(key)}:${gap === '' ? '' : ' '}`;
    items.push((o) => {
      o.push(name);
      put(o, value);
    });
  }
  writeJoined(out, '{', '}', items, gap, depth);
}

// ---- the cache of point lists ----

interface CachedList extends NamedText {
  gap: SnapshotGap;
  items: unknown[];
  a: Float64Array;
  b: unknown[];
  text: string;
}

interface TrackCache {
  points: CachedList[];
  pointsData: CachedList[];
}

const cache = new WeakMap<Track, TrackCache>();
let nextKey = 1;

// what is compared besides the element's identity: a point's position, a point datum's time and elevation
const pointA = (p: unknown) => (p as LatLngLike).lat;
const pointB = (p: unknown) => (p as LatLngLike).lng;
const dataA = (d: unknown) => ((d as TrackPointData | null)?.ele ?? NaN) as number;
const dataB = (d: unknown) => (d as TrackPointData | null)?.time;

function sameList(entry: CachedList, list: readonly unknown[], a: (x: unknown) => number, b: (x: unknown) => unknown): boolean {
  const n = list.length;
  if (entry.items.length !== n) return false;
  const { items, a: as, b: bs } = entry;
  for (let i = 0; i < n; i++) {
    const x = list[i];
    if (x !== items[i]) return false;
    const va = a(x);
    if (va !== as[i] && !(va !== va && as[i] !== as[i])) return false;
    if (b(x) !== bs[i]) return false;
  }
  return true;
}

function listText(
  entries: CachedList[],
  list: readonly unknown[],
  gap: SnapshotGap,
  write: () => unknown,
  a: (x: unknown) => number,
  b: (x: unknown) => unknown,
): string | CachedList {
  if (list.length < CACHE_MIN_POINTS) return valueText(write(), gap, POINTS_DEPTH)!;
  const i = entries.findIndex((e) => e.gap === gap);
  if (i >= 0 && sameList(entries[i], list, a, b)) return entries[i];
  const text = valueText(write(), gap, POINTS_DEPTH)!;
  const entry: CachedList = { key: `p${nextKey++}`, gap, items: list.slice(), a: Float64Array.from(list, a), b: list.map(b), text };
  if (i >= 0) entries[i] = entry;
  else entries.push(entry);
  return entry;
}

function writeTrack(out: Out, entry: AppState['tracks'][number], track: Track, gap: SnapshotGap): void {
  let kept = cache.get(track);
  if (!kept) {
    kept = { points: [], pointsData: [] };
    cache.set(track, kept);
  }
  const points = track.points ?? [];
  const data = Array.isArray(track.pointsData) ? track.pointsData : [];
  const members: [string, Piece | undefined][] = [];
  for (const key of Object.keys(entry) as (keyof typeof entry)[]) {
    if (key === 'points') {
      members.push([key, listText(kept.points, points, gap, () => points.map((p) => ({ lat: p.lat, lng: p.lng })), pointA, pointB)]);
    } else if (key === 'pointsData') {
      members.push([key, listText(kept.pointsData, data, gap, () => data, dataA, dataB)]);
    } else {
      members.push([key, valueText(entry[key], gap, POINTS_DEPTH)]);
    }
  }
  writeObject(out, members, gap, 2);
}

// ---- the cache of waypoint entries ----

/** Entries depth: state → waypoints → entry. */
const WAYPOINT_DEPTH = 2;

interface CachedWaypoint {
  /** What the entry is written from, in a fixed order; all plain values. */
  from: unknown[];
  texts: Partial<Record<SnapshotGap, string>>;
}

const waypointCache = new WeakMap<Waypoint, CachedWaypoint>();

/** What a waypoint's entry is written from. */
function entrySource(wp: Waypoint): unknown[] {
  const d = wp.wpData;
  return [d.id, d.lat, d.lng, d.name, d.desc, d.icon, d.color, d.radius, d.num, wp.setId, d.createdAt, d.updatedAt, d.source, d.syncedAt];
}

function sameSource(a: unknown[], b: unknown[]): boolean {
  for (let i = 0; i < a.length; i++) if (!Object.is(a[i], b[i])) return false;
  return true;
}

/**
 * A waypoint's entry as JSON text at its depth, from the cache while what it is written from stays
 * the same. The cached values are those after its metadata was completed, so a record that still
 * holds them is complete, and completing it (dates parsed and written again) is skipped.
 */
export function waypointEntryText(wp: Waypoint, gap: SnapshotGap): string {
  let kept = waypointCache.get(wp);
  if (!kept || !sameSource(kept.from, entrySource(wp))) {
    ensureWaypointMeta(wp.wpData);
    const from = entrySource(wp);
    // a value that is an object could change in place: such an entry is written afresh each time
    if (from.some((v) => typeof v === 'object' && v !== null)) return valueText(waypointEntry(wp), gap, WAYPOINT_DEPTH)!;
    kept = { from, texts: {} };
    waypointCache.set(wp, kept);
  }
  return (kept.texts[gap] ??= valueText(waypointEntry(wp), gap, WAYPOINT_DEPTH)!);
}

/**
 * The whole working state as JSON text in parts (see snapshotText): the point lists that come from
 * the cache are named, and a list keeps its name for as long as its text stays the same, so a
 * writer that still holds the text under that name need not be handed it again.
 */
export function snapshotParts(gap: SnapshotGap = ''): SnapshotPart[] {
  const { state, tracks, waypoints } = collectStateWithoutLists();
  const members: [string, Piece | undefined][] = [];
  for (const key of Object.keys(state) as (keyof AppState)[]) {
    if (key === 'waypoints') {
      const items: Piece[] = waypoints.map((wp) => waypointEntryText(wp, gap));
      members.push([key, (o) => writeJoined(o, '[', ']', items, gap, 1)]);
    } else if (key === 'tracks') {
      const items: Piece[] = state.tracks.map((entry, i) => (o: Out) => writeTrack(o, entry, tracks[i], gap));
      members.push([key, (o) => writeJoined(o, '[', ']', items, gap, 1)]);
    } else {
      members.push([key, valueText(state[key], gap, 1)]);
    }
  }
  const out: Out = [];
  writeObject(out, members, gap, 0);
  return out;
}

export function partText(part: SnapshotPart): string {
  return typeof part === 'string' ? part : part.text;
}

/** The whole working state as JSON text (see collectState), compact or indented by two spaces. */
export function snapshotText(gap: SnapshotGap = ''): string {
  return snapshotParts(gap).map(partText).join('');
}
