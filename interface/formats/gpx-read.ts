// The tolerant GPX reader. Entities are GPX elements at their place: wpt, rte and trk
// children of the root gpx, trkseg/trkpt below trk, rtept below rte, and the GPX children
// of each (name, ele, time…). "GPX element" means the GPX 1.1 or 1.0 namespace or no
// namespace at all, as real files come in all three. Everything inside a GPX
// `extensions` element, and any element of another namespace directly below an entity
// (where GPX 1.0 puts private data), is extension content: there this program's own
// extensions and other vendors' (Garmin display colour and proximity, track-point heart
// rate, cadence, temperature, power) are found by local name, whatever their prefix. An
// element of another program that merely has a GPX name (a vendor's <vnd:wpt>, a <name>
// inside extensions) is never an entity or an entity's field.
//
// One pass over the text: only the elements below a wpt, trkpt or rtept and the children
// of trk and rte are kept as small trees, and each point is turned into a record as soon as
// it closes, so memory follows the records made, not the size of the file.
import { calcBearing, distanceMeters, normalizeText, parseIsoTime, parsePositiveNumber, parseStrictInteger, parseStrictNumber } from '../model';
import type { LatLngLike, TrackPointData } from '../model';
import { garminToEmoji } from './symbols';
import type { GpxParseResult, ParsedRoute, ParsedTrack, ParsedWaypoint } from './parsed';
import {
  makeXmlElement,
  xmlAttribute,
  xmlDirectChildByLocalName,
  xmlExtensionText,
  xmlFirstDescendantByLocalName,
  xmlTextByLocalNames,
  xmlTextContent,
  xmlScanner,
} from './xml';
import type { XmlElement } from './xml';

export const DEFAULT_GPX_LINE_WIDTH = 3;
export const DEFAULT_GPX_POINT_SIZE = 3;
export const DEFAULT_GPX_ROUTE_DASH = '8 4';

const HEX_COLOR = /^#[0-9a-fA-F]{6}$/;

/** Namespace URIs of GPX 1.1 and 1.0 (compared without case, scheme and a final slash). */
const GPX_NAMESPACES = new Set(['www.topografix.com/gpx/1/1', 'www.topografix.com/gpx/1/0']);

function isGpxNamespace(uri: string | undefined): boolean {
  if (uri === undefined || uri === '') return true; // no namespace
  return GPX_NAMESPACES.has(uri.trim().toLowerCase().replace(/^https?:\/\//, '').replace(/\/+$/, ''));
}

/** The namespaces in scope: prefix → URI ("" is the default), and whether unprefixed names are GPX. */
interface NamespaceScope {
  uris: Record<string, string | undefined>;
  defaultIsGpx: boolean;
}

function scopeWith(parent: NamespaceScope, attributes: Record<string, string>): NamespaceScope {
  let uris: Record<string, string | undefined> | null = null;
  for (const key in attributes) {
    if (key.charCodeAt(0) !== 120 /* x */ || (key !== 'xmlns' && !key.startsWith('xmlns:'))) continue;
    uris ??= Object.create(parent.uris) as Record<string, string | undefined>;
    uris[key === 'xmlns' ? '' : key.slice(6)] = attributes[key];
  }
  return uris ? { uris, defaultIsGpx: isGpxNamespace(uris['']) } : parent;
}

/** Whether a qualified name is a GPX element in this scope (an undeclared prefix is not). */
function isGpxElement(name: string, scope: NamespaceScope): boolean {
  const colon = name.indexOf(':');
  if (colon < 0) return scope.defaultIsGpx;
  const uri = scope.uris[name.slice(0, colon)];
  return uri !== undefined && isGpxNamespace(uri);
}

/**
 * The position of a point's lat and lon attributes: each the whole attribute value as a
 * number (XML numbers have no decimal comma: lat="55,7305" is no position, not 55), within
 * ±90 and ±180; else null.
 */
function gpxPosition(el: XmlElement): LatLngLike | null {
  const lat = parseStrictNumber(xmlAttribute(el, 'lat'));
  const lng = parseStrictNumber(xmlAttribute(el, 'lon'));
  if (lat === null || lng === null || Math.abs(lat) > 90 || Math.abs(lng) > 180) return null;
  return { lat, lng };
}

/** A radius from the first of the names that holds a number above 0, else null. */
function extensionRadius(el: XmlElement): number | null {
  for (const name of ['radius', 'proximity']) {
    const r = parsePositiveNumber(xmlExtensionText(el, name), 0);
    if (r > 0) return r;
  }
  return null;
}

function lineWidth(ext: XmlElement | null): number {
  const w = parseStrictInteger(xmlTextByLocalNames(ext, 'width'));
  return w !== null && w > 0 ? w : DEFAULT_GPX_LINE_WIDTH;
}

function childText(el: XmlElement, name: string): string {
  return xmlTextByLocalNames(el, name, { direct: true });
}

function readWaypoint(wpt: XmlElement): ParsedWaypoint | null {
  const position = gpxPosition(wpt);
  if (!position) return null;
  const symEl = xmlDirectChildByLocalName(wpt, 'sym');
  const color = xmlExtensionText(wpt, ['color', 'displaycolor']);
  return {
    lat: position.lat,
    lng: position.lng,
    name: childText(wpt, 'name'),
    desc: childText(wpt, 'desc'),
    icon: symEl ? garminToEmoji(xmlTextContent(symEl).trim()) : null,
    color: HEX_COLOR.test(color) ? color : null,
    radius: extensionRadius(wpt),
  };
}

function trackPosition(el: XmlElement): LatLngLike | null {
  const position = gpxPosition(el);
  return position && !(position.lat === 0 && position.lng === 0) ? position : null;
}

// The usual track point, `<trkpt lat="…" lon="…"><ele>…</ele><time>…</time></trkpt>` with
// either child optional, read straight from the text: a 100,000-point track spent most of its
// reading building the small trees the general path makes per point. The classes keep to
// what gives the same record as that path (no entity, no CR, no tab or line end in a value,
// XML spaces only); anything else goes the general way.
const PLAIN_TRKPT =
  /<trkpt[ \t\n\r]+lat="([^"<&\t\n\r]*)"[ \t\n\r]+lon="([^"<&\t\n\r]*)"[ \t\n\r]*>[ \t\n\r]*(?:<ele>([^<&\r]*)<\/ele>[ \t\n\r]*)?(?:<time>([^<&\r]*)<\/time>[ \t\n\r]*)?<\/trkpt>/y;

const DECIMAL_CHILDREN = new Set(['ele', 'hdop', 'vdop', 'pdop', 'speed', 'course']);
const INTEGER_EXTENSIONS = ['hr', 'cad', 'power'] as const;

function readTrackPointData(trkpt: XmlElement): TrackPointData {
  const data: TrackPointData = {};
  const seen = new Set<string>();
  let ext: XmlElement | null = null;
  // One pass over the direct children (GPX ones and the extension content); the first
  // child of each name counts.
  for (const node of trkpt.nodes) {
    if (typeof node === 'string') continue;
    const name = node.localName;
    if (seen.has(name)) continue;
    seen.add(name);
    if (DECIMAL_CHILDREN.has(name)) {
      const n = parseStrictNumber(xmlTextContent(node));
      if (n !== null) data[name as 'ele'] = n;
    } else if (name === 'time' || name === 'name' || name === 'desc') {
      data[name] = xmlTextContent(node).trim();
    } else if (name === 'sat') {
      const n = parseStrictInteger(xmlTextContent(node));
      if (n !== null) data.sat = n;
    } else if (name === 'extensions') {
      ext = node;
    }
  }
  if (ext) {
    for (const key of INTEGER_EXTENSIONS) {
      const n = parseStrictInteger(xmlTextByLocalNames(ext, key));
      if (n !== null) data[key] = n;
    }
    const temp = parseStrictNumber(xmlTextByLocalNames(ext, 'atemp'));
    if (temp !== null) data.temp = temp;
  }
  return data;
}

/** A point's time in milliseconds: ISO 8601 only, as the race report reads it; else NaN. */
function pointTimeMs(time: string | undefined): number {
  return time ? (parseIsoTime(time) ?? NaN) : NaN;
}

/** Speed from distance over time and course from the previous point, where the file gave none. */
export function fillSpeedAndCourse(points: readonly LatLngLike[], pointsData: TrackPointData[]): void {
  let prevMs = NaN;
  for (let i = 0; i < points.length; i++) {
    const d = pointsData[i] ?? (pointsData[i] = {});
    const ms = pointTimeMs(d.time);
    if (i > 0) {
      const prev = points[i - 1];
      if (d.speed === undefined && Number.isFinite(ms) && Number.isFinite(prevMs)) {
        const seconds = (ms - prevMs) / 1000;
        if (seconds > 0) d.speed = distanceMeters(prev, points[i]) / seconds;
      }
      if (d.course === undefined) d.course = calcBearing(prev.lat, prev.lng, points[i].lat, points[i].lng);
    }
    prevMs = ms;
  }
}

interface ContainerState {
  el: XmlElement;
  /** Extension content of the first segment or point below, for containers without their own. */
  firstExtensions: XmlElement | null;
  points: LatLngLike[];
  /** trk: point data; rte: unused. */
  pointsData: TrackPointData[];
  labels: string[];
  radii: number[];
  waypointIds: (string | null)[];
  /** rtept elements seen so far, skipped ones included: the default label numbers them. */
  seen: number;
}

/**
 * root: the gpx element; track, route: trk, rte; segment: trkseg; point: wpt, trkpt,
 * rtept; keep: an element kept in its parent's tree (a GPX child or extension content);
 * skip: everything else, with all below it.
 */
type FrameKind = 'root' | 'track' | 'route' | 'segment' | 'point' | 'keep' | 'skip';

interface Frame {
  kind: FrameKind;
  local: string;
  /** The element's tree, for point, keep, track and route frames. */
  el: XmlElement | null;
  scope: NamespaceScope;
}

/**
 * The element that gathers an entity's extension content: its one `extensions` child,
 * made when the first extension content arrives, so readers find it as a direct child.
 */
function extensionHolder(el: XmlElement): XmlElement {
  const existing = xmlDirectChildByLocalName(el, 'extensions');
  if (existing) return existing;
  const holder = makeXmlElement('extensions', Object.create(null));
  el.nodes.push(holder);
  return holder;
}

function extensionsOf(state: ContainerState): XmlElement | null {
  return xmlDirectChildByLocalName(state.el, 'extensions') ?? state.firstExtensions;
}

function finishTrack(state: ContainerState): ParsedTrack | null {
  if (state.points.length < 2) return null;
  const ext = extensionsOf(state);
  const color = xmlTextByLocalNames(ext, ['color', 'displaycolor']);
  const size = parseStrictInteger(xmlTextByLocalNames(ext, 'pointsize'));
  fillSpeedAndCourse(state.points, state.pointsData);
  return {
    name: childText(state.el, 'name'),
    color: color === '' ? null : color,
    width: lineWidth(ext),
    pointSize: size !== null && size >= 0 ? size : DEFAULT_GPX_POINT_SIZE,
    points: state.points,
    pointsData: state.pointsData,
  };
}

function finishRoute(state: ContainerState): ParsedRoute | null {
  if (state.points.length < 2) return null;
  const ext = extensionsOf(state);
  const color = xmlTextByLocalNames(ext, ['color', 'displaycolor']);
  const dash = xmlFirstDescendantByLocalName(ext, 'dasharray');
  return {
    name: childText(state.el, 'name'),
    color: color === '' ? null : color,
    width: lineWidth(ext),
    dashArray: dash ? xmlTextContent(dash).trim() : DEFAULT_GPX_ROUTE_DASH,
    points: state.points,
    labels: state.labels,
    pointRadii: state.radii,
    pointWaypointIds: state.waypointIds,
  };
}

function newState(el: XmlElement): ContainerState {
  return { el, firstExtensions: null, points: [], pointsData: [], labels: [], radii: [], waypointIds: [], seen: 0 };
}

/** What a GPX element becomes below a frame of the given kind ("keep" for a child kept in the tree). */
function gpxChildKind(parent: FrameKind, local: string): FrameKind {
  switch (parent) {
    case 'root':
      return local === 'wpt' ? 'point' : local === 'trk' ? 'track' : local === 'rte' ? 'route' : 'skip';
    case 'track':
      return local === 'trkseg' ? 'segment' : 'keep';
    case 'segment':
      return local === 'trkpt' ? 'point' : local === 'extensions' ? 'keep' : 'skip';
    case 'route':
      return local === 'rtept' ? 'point' : 'keep';
    case 'point':
      return 'keep';
    default:
      return 'skip';
  }
}

/**
 * Reads a GPX document into plain records: every wpt of the root; every trk with the trkpt
 * of all its segments as one track (points with unusable or 0,0 positions left out and
 * counted; fewer than 2 kept drops the track); every rte with its rtept. Never throws: a
 * document that is not GPX gives empty lists, a truncated one what was read before the cut.
 */
export function parseGpx(input: string): GpxParseResult {
  return gpxReading(input).run()!;
}

/** `parseGpx` in steps, so a large file can be read across several tasks. */
export interface GpxReading {
  /** Reads on until the end (the records) or until `expired` answers true (null: more to read). */
  run(expired?: () => boolean): GpxParseResult | null;
}

export function gpxReading(input: string): GpxReading {
  const result: GpxParseResult = {
    waypoints: [],
    tracks: [],
    routes: [],
    skippedWaypoints: 0,
    skippedTrackPoints: 0,
    skippedRoutePoints: 0,
    droppedTracks: 0,
    droppedRoutes: 0,
  };
  const stack: Frame[] = [];
  let track: ContainerState | null = null;
  let route: ContainerState | null = null;
  const documentScope: NamespaceScope = { uris: Object.create(null), defaultIsGpx: true };

  const offerExtensions = (ext: XmlElement) => {
    for (const state of [track, route]) if (state && !state.firstExtensions) state.firstExtensions = ext;
  };

  /** What a newly opened element is below its parent frame, and the tree it is kept in (if any). */
  const placeElement = (parent: Frame | undefined, el: XmlElement, scope: NamespaceScope): [FrameKind, XmlElement | null] => {
    const local = el.localName;
    if (!parent) return [isGpxElement(el.name, scope) && local === 'gpx' ? 'root' : 'skip', null];
    if (parent.kind === 'skip') return ['skip', null];
    if (parent.kind === 'keep') {
      parent.el!.nodes.push(el);
      return ['keep', el];
    }
    const gpx = isGpxElement(el.name, scope);
    const owner = parent.el; // the entity or container whose child this is (null for root and segment)
    if (!gpx || local === 'extensions') {
      // Extension content: below an entity it joins the entity's extensions; below a
      // segment it is only a style fallback for the track; elsewhere it is skipped.
      if (owner) {
        const holder = extensionHolder(owner);
        if (parent.kind === 'point') offerExtensions(holder);
        if (gpx) return ['keep', holder]; // the GPX extensions element: its children join the holder
        holder.nodes.push(el);
        return ['keep', el];
      }
      if (parent.kind === 'segment' && gpx) {
        offerExtensions(el);
        return ['keep', el];
      }
      return ['skip', null];
    }
    const kind = gpxChildKind(parent.kind, local);
    if (kind === 'keep') {
      if (!owner) return ['skip', null];
      owner.nodes.push(el);
      return ['keep', el];
    }
    return [kind, kind === 'segment' || kind === 'skip' ? null : el];
  };

  const pointClosed = (local: string, el: XmlElement) => {
    if (local === 'wpt') {
      const wp = readWaypoint(el);
      if (wp) result.waypoints.push(wp);
      else result.skippedWaypoints++;
    } else if (local === 'trkpt' && track) {
      const position = trackPosition(el);
      if (!position) {
        result.skippedTrackPoints++;
        return;
      }
      track.points.push(position);
      track.pointsData.push(readTrackPointData(el));
    } else if (local === 'rtept' && route) {
      route.seen++;
      const position = gpxPosition(el);
      if (!position) {
        result.skippedRoutePoints++;
        return;
      }
      route.points.push(position);
      route.labels.push(childText(el, 'name') || `КП${route.seen}`);
      route.radii.push(extensionRadius(el) ?? 0);
      route.waypointIds.push(xmlExtensionText(el, 'waypointId') || null);
    }
  };

  /** A plain track point read at once (see PLAIN_TRKPT): the index after it, else -1. */
  const plainTrackPoint = (text: string, at: number): number => {
    const top = stack[stack.length - 1];
    if (!track || top?.kind !== 'segment' || !top.scope.defaultIsGpx || text.charCodeAt(at + 1) !== 116 /* t */) return -1;
    PLAIN_TRKPT.lastIndex = at;
    const m = PLAIN_TRKPT.exec(text);
    if (!m) return -1;
    const lat = parseStrictNumber(m[1]);
    const lng = parseStrictNumber(m[2]);
    if (lat === null || lng === null || Math.abs(lat) > 90 || Math.abs(lng) > 180 || (lat === 0 && lng === 0)) {
      result.skippedTrackPoints++;
    } else {
      const data: TrackPointData = {};
      if (m[3] !== undefined) {
        const ele = parseStrictNumber(m[3]);
        if (ele !== null) data.ele = ele;
      }
      if (m[4] !== undefined) data.time = m[4].trim();
      track.points.push({ lat, lng });
      track.pointsData.push(data);
    }
    return PLAIN_TRKPT.lastIndex;
  };

  const scanner = xmlScanner(normalizeText(input), {
    element: plainTrackPoint,
    open(name, attributes) {
      const parent = stack[stack.length - 1];
      const scope = scopeWith(parent?.scope ?? documentScope, attributes);
      const el = makeXmlElement(name, attributes);
      const [kind, tree] = placeElement(parent, el, scope);
      if (kind === 'track') track = newState(el);
      else if (kind === 'route') route = newState(el);
      stack.push({ kind, local: el.localName, el: tree, scope });
    },
    text(t) {
      const top = stack[stack.length - 1];
      if (top && top.el && (top.kind === 'point' || top.kind === 'keep')) top.el.nodes.push(t);
    },
    close() {
      const frame = stack.pop();
      if (!frame) return;
      if (frame.kind === 'point') {
        pointClosed(frame.local, frame.el!);
      } else if (frame.kind === 'track' && track) {
        const made = finishTrack(track);
        if (made) result.tracks.push(made);
        else result.droppedTracks++;
        track = null;
      } else if (frame.kind === 'route' && route) {
        const made = finishRoute(route);
        if (made) result.routes.push(made);
        else result.droppedRoutes++;
        route = null;
      }
    },
  });
  return { run: (expired) => (scanner.run(expired) ? result : null) };
}
