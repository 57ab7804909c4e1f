// The tolerant GPX reader. Elements are matched by local name, so this program's own
// extensions and other vendors' (Garmin display colour and proximity, track-point heart
// rate, cadence, temperature, power) read alike, whatever prefix or namespace they use.
//
// One pass over the text: only the elements below a wpt, trkpt or rtept and the style
// children of trk and rte are kept as small trees, and each point is turned into a record
// as soon as it closes, so memory follows the records made, not the size of the file.
import { calcBearing, distanceMeters, normalizeText, parsePositiveNumber } from '../model';
import type { LatLngLike, TrackPointData } from '../model';
import { garminToEmoji } from './symbols';
import { waypointPosition } from './ozi-fields';
import type { GpxParseResult, ParsedRoute, ParsedTrack, ParsedWaypoint } from './parsed';
import {
  makeXmlElement,
  scanXml,
  xmlAttribute,
  xmlDirectChildByLocalName,
  xmlExtensionText,
  xmlFirstDescendantByLocalName,
  xmlTextByLocalNames,
  xmlTextContent,
} from './xml';
import type { XmlElement } from './xml';

export const DEFAULT_GPX_LINE_WIDTH = 3;
export const DEFAULT_GPX_POINT_SIZE = 3;
export const DEFAULT_GPX_ROUTE_DASH = '8 4';

const HEX_COLOR = /^#[0-9a-fA-F]{6}$/;

/** A radius from the first of the names that holds a number above 0, else null. */
function extensionRadius(el: XmlElement): number | null {
  for (const name of ['radius', 'proximity']) {
    const r = parsePositiveNumber(xmlExtensionText(el, name), 0);
    if (r > 0) return r;
  }
  return null;
}

/** Integer of a text, like the line widths other programs write ("3", "2.5px"). */
function leadingInteger(text: string): number {
  return parseInt(text, 10);
}

function lineWidth(ext: XmlElement | null): number {
  const w = leadingInteger(xmlTextByLocalNames(ext, 'width'));
  return Number.isFinite(w) && w > 0 ? w : DEFAULT_GPX_LINE_WIDTH;
}

function readWaypoint(wpt: XmlElement): ParsedWaypoint | null {
  const position = waypointPosition(xmlAttribute(wpt, 'lat'), xmlAttribute(wpt, 'lon'));
  if (!position) return null;
  const symEl = xmlFirstDescendantByLocalName(wpt, 'sym');
  const color = xmlExtensionText(wpt, ['color', 'displaycolor']);
  return {
    lat: position.lat,
    lng: position.lng,
    name: xmlTextByLocalNames(wpt, 'name'),
    desc: xmlTextByLocalNames(wpt, 'desc'),
    icon: symEl ? garminToEmoji(xmlTextContent(symEl).trim()) : null,
    color: HEX_COLOR.test(color) ? color : null,
    radius: extensionRadius(wpt),
  };
}

function trackPosition(el: XmlElement): LatLngLike | null {
  const lat = parseFloat(xmlAttribute(el, 'lat'));
  const lng = parseFloat(xmlAttribute(el, 'lon'));
  if (!Number.isFinite(lat) || !Number.isFinite(lng)) return null;
  if (Math.abs(lat) > 90 || Math.abs(lng) > 180) return null;
  if (lat === 0 && lng === 0) return null;
  return { lat, lng };
}

const DECIMAL_CHILDREN = new Set(['ele', 'hdop', 'vdop', 'pdop', 'speed', 'course']);

function readTrackPointData(trkpt: XmlElement): TrackPointData {
  const data: TrackPointData = {};
  const seen = new Set<string>();
  let ext: XmlElement | null = null;
  // One pass over the direct children; the first child of each name counts.
  for (const node of trkpt.nodes) {
    if (typeof node === 'string') continue;
    const name = node.localName;
    if (seen.has(name)) continue;
    seen.add(name);
    if (DECIMAL_CHILDREN.has(name)) {
      const n = parseFloat(xmlTextContent(node));
      if (Number.isFinite(n)) data[name as 'ele'] = n;
    } else if (name === 'time' || name === 'name' || name === 'desc') {
      data[name] = xmlTextContent(node).trim();
    } else if (name === 'sat') {
      const n = parseInt(xmlTextContent(node), 10);
      if (Number.isFinite(n)) data.sat = n;
    } else if (name === 'extensions') {
      ext = node;
    }
  }
  ext ??= xmlFirstDescendantByLocalName(trkpt, 'extensions');
  if (ext) {
    const integer = (key: string) => parseInt(xmlTextByLocalNames(ext, key), 10);
    const hr = integer('hr');
    if (Number.isFinite(hr)) data.hr = hr;
    const cad = integer('cad');
    if (Number.isFinite(cad)) data.cad = cad;
    const temp = parseFloat(xmlTextByLocalNames(ext, 'atemp'));
    if (Number.isFinite(temp)) data.temp = temp;
    const power = integer('power');
    if (Number.isFinite(power)) data.power = power;
  }
  return data;
}

/** Speed from distance over time and course from the previous point, where the file gave none. */
export function fillSpeedAndCourse(points: readonly LatLngLike[], pointsData: TrackPointData[]): void {
  let prevMs = NaN;
  for (let i = 0; i < points.length; i++) {
    const d = pointsData[i] ?? (pointsData[i] = {});
    const ms = d.time ? Date.parse(d.time) : NaN;
    if (i > 0) {
      const prev = points[i - 1];
      const prevHasTime = Boolean(pointsData[i - 1]?.time);
      if (d.speed === undefined && d.time && prevHasTime) {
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
  /** First extensions element anywhere below, for containers without their own. */
  firstExtensions: XmlElement | null;
  points: LatLngLike[];
  /** trk: point data; rte: unused. */
  pointsData: TrackPointData[];
  labels: string[];
  radii: number[];
  waypointIds: (string | null)[];
  /** rtept elements seen so far, skipped ones included: the default label numbers them. */
  seen: number;
  result: ParsedTrack | ParsedRoute | null;
}

type FrameKind = 'skip' | 'keep' | 'segment' | 'point' | 'track' | 'route';

interface Frame {
  kind: FrameKind;
  local: string;
  el: XmlElement | null;
  state?: ContainerState;
}

function extensionsOf(state: ContainerState): XmlElement | null {
  return xmlDirectChildByLocalName(state.el, 'extensions') ?? state.firstExtensions;
}

function finishTrack(state: ContainerState): ParsedTrack | null {
  if (state.points.length < 2) return null;
  const ext = extensionsOf(state);
  const color = xmlTextByLocalNames(ext, ['color', 'displaycolor']);
  const size = leadingInteger(xmlTextByLocalNames(ext, 'pointsize'));
  fillSpeedAndCourse(state.points, state.pointsData);
  return {
    name: xmlTextContent(xmlDirectChildByLocalName(state.el, 'name')).trim(),
    color: color === '' ? null : color,
    width: lineWidth(ext),
    pointSize: Number.isFinite(size) && size >= 0 ? size : DEFAULT_GPX_POINT_SIZE,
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
    name: xmlTextContent(xmlDirectChildByLocalName(state.el, 'name')).trim(),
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
  return {
    el,
    firstExtensions: null,
    points: [],
    pointsData: [],
    labels: [],
    radii: [],
    waypointIds: [],
    seen: 0,
    result: null,
  };
}

/**
 * Reads a GPX document into plain records: every wpt anywhere; every trk with the trkpt
 * of all its segments as one track (points with unusable or 0,0 positions left out and
 * counted; fewer than 2 kept drops the track); every rte with its rtept. Never throws:
 * a document that is not GPX gives empty lists, a truncated one what was read before
 * the cut.
 */
export function parseGpx(input: string): GpxParseResult {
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
  const trackStates: ContainerState[] = [];
  const routeStates: ContainerState[] = [];
  const openTracks: ContainerState[] = [];
  const openRoutes: ContainerState[] = [];
  const stack: Frame[] = [];
  let waitingForExtensions = 0;

  const pointClosed = (local: string, el: XmlElement) => {
    if (local === 'wpt') {
      const wp = readWaypoint(el);
      if (wp) result.waypoints.push(wp);
      else result.skippedWaypoints++;
    } else if (local === 'trkpt') {
      if (openTracks.length === 0) return;
      const position = trackPosition(el);
      if (!position) {
        result.skippedTrackPoints += openTracks.length;
        return;
      }
      const data = readTrackPointData(el);
      openTracks.forEach((t, k) => {
        t.points.push(k === 0 ? position : { ...position });
        t.pointsData.push(k === 0 ? data : { ...data });
      });
    } else {
      for (const r of openRoutes) {
        r.seen++;
        const position = waypointPosition(xmlAttribute(el, 'lat'), xmlAttribute(el, 'lon'));
        if (!position) {
          result.skippedRoutePoints++;
          continue;
        }
        r.points.push(position);
        r.labels.push(xmlTextContent(xmlDirectChildByLocalName(el, 'name')).trim() || `КП${r.seen}`);
        r.radii.push(extensionRadius(el) ?? 0);
        r.waypointIds.push(xmlExtensionText(el, 'waypointId') || null);
      }
    }
  };

  scanXml(normalizeText(input), {
    open(name, attributes) {
      const parent = stack[stack.length - 1];
      const el = makeXmlElement(name, attributes);
      const local = el.localName;
      let frame: Frame;
      if (local === 'wpt' || local === 'trkpt' || local === 'rtept') {
        frame = { kind: 'point', local, el };
      } else if (local === 'trk' || local === 'rte') {
        const state = newState(el);
        (local === 'trk' ? trackStates : routeStates).push(state);
        (local === 'trk' ? openTracks : openRoutes).push(state);
        waitingForExtensions++;
        frame = { kind: local === 'trk' ? 'track' : 'route', local, el, state };
      } else if (parent && (parent.kind === 'point' || parent.kind === 'keep')) {
        parent.el!.nodes.push(el);
        frame = { kind: 'keep', local, el };
      } else if (parent && parent.kind === 'track' && local === 'trkseg') {
        frame = { kind: 'segment', local, el: null };
      } else if (parent && (parent.kind === 'track' || parent.kind === 'route')) {
        parent.el!.nodes.push(el);
        frame = { kind: 'keep', local, el };
      } else if (parent && parent.kind === 'segment') {
        frame = { kind: 'keep', local, el }; // kept only while open, for the extensions rule
      } else {
        frame = { kind: 'skip', local, el: null };
      }
      if (local === 'extensions' && waitingForExtensions > 0 && frame.el) {
        for (const f of stack) {
          if (f.state && !f.state.firstExtensions) {
            f.state.firstExtensions = frame.el;
            waitingForExtensions--;
          }
        }
      }
      stack.push(frame);
    },
    text(t) {
      const top = stack[stack.length - 1];
      if (top && (top.kind === 'point' || top.kind === 'keep')) top.el!.nodes.push(t);
    },
    close() {
      const frame = stack.pop();
      if (!frame) return;
      if (frame.kind === 'point') {
        pointClosed(frame.local, frame.el!);
      } else if (frame.kind === 'track' || frame.kind === 'route') {
        const state = frame.state!;
        if (!state.firstExtensions) waitingForExtensions--;
        const list = frame.kind === 'track' ? openTracks : openRoutes;
        list.splice(list.lastIndexOf(state), 1);
        state.result = frame.kind === 'track' ? finishTrack(state) : finishRoute(state);
      }
    },
  });

  for (const s of trackStates) {
    if (s.result) result.tracks.push(s.result as ParsedTrack);
    else result.droppedTracks++;
  }
  for (const s of routeStates) {
    if (s.result) result.routes.push(s.result as ParsedRoute);
    else result.droppedRoutes++;
  }
  return result;
}
