// GPX writers. Each document is built as a small element tree first and then laid out
// (indented, one line per waypoint, or one line), so the content of an entity is the
// same whichever writer puts it into a file.
import { escapeXml } from '../model';
import type { Route, Track, TrackPointData, Waypoint, WaypointData } from '../model';
import { BUILD } from '../shell/build-info';

export const GPX_NAMESPACE = 'http://www.topografix.com/GPX/1/1';
export const GPX_MIME_TYPE = 'application/gpx+xml';
export const GPX_DECLARATION = '<?xml version="1.0" encoding="UTF-8"?>';
export const GPX_CREATOR = 'VMD';
export const GPX_SYNC_CREATOR = 'VMD-Sync';
export const DEFAULT_EXPORT_WAYPOINT_COLOR = '#df7a4a';
export const DEFAULT_EXPORT_LINE_COLOR = '#4a8adf';
const DEFAULT_SYMBOL = '⬤';
const DEFAULT_LINE_WIDTH = 3;
const DEFAULT_POINT_SIZE = 3;
const FALLBACK_EXTENSION_HOST = 'velmora.ru';

/** The namespace of the vmd: elements; its host is a build setting. */
export function gpxExtensionNamespace(): string {
  const host = BUILD.settings?.GPX_EXTENSION_HOST;
  return `https://${typeof host === 'string' && host.trim() !== '' ? host.trim() : FALLBACK_EXTENSION_HOST}/gpx/ext`;
}

// Characters XML 1.0 does not allow at all; text from binary junk must not make a
// document that other programs refuse.
// A surrogate pair is kept whole; a lone surrogate or a control character is dropped.
const NOT_XML_CHAR = /[\uD800-\uDBFF][\uDC00-\uDFFF]|[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF\uD800-\uDFFF]/g;

function xmlSafe(text: string): string {
  return text.replace(NOT_XML_CHAR, (m) => (m.length === 2 ? m : ''));
}

type Escape = (text: string) => string;

/** The escape of the regular files: & < > " and the apostrophe. */
const escapeFull: Escape = (t) => escapeXml(xmlSafe(t));
/** The sync files' escape: & < > " only, the apostrophe left as it is. */
const escapeSync: Escape = (t) =>
  xmlSafe(t).replace(/[&<>"]/g, (c) => (c === '&' ? '&amp;' : c === '<' ? '&lt;' : c === '>' ? '&gt;' : '&quot;'));

interface Node {
  tag: string;
  attrs?: string;
  text?: string;
  children?: Node[];
}

function leaf(tag: string, text: string): Node {
  return { tag, text };
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : value === null || value === undefined ? '' : String(value);
}

function coordAttrs(lat: number, lng: number): string {
  return ` lat="${Number(lat).toFixed(6)}" lon="${Number(lng).toFixed(6)}"`;
}

/** A plain decimal number as written for radius, width and point size (30, 12.5, 3). */
function plainNumber(n: number): string {
  return String(n);
}

function radiusValue(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : 0;
}

function widthValue(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : DEFAULT_LINE_WIDTH;
}

function pointSizeValue(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) && value >= 0 ? value : DEFAULT_POINT_SIZE;
}

function nonEmpty(value: unknown): string | null {
  const s = text(value);
  return s === '' ? null : s;
}

function serialize(node: Node, escape: Escape): string {
  const open = `<${node.tag}${node.attrs ?? ''}>`;
  if (node.children) return open + node.children.map((c) => serialize(c, escape)).join('') + `</${node.tag}>`;
  return `${open}${escape(node.text ?? '')}</${node.tag}>`;
}

function serializeIndented(node: Node, escape: Escape, depth: number, out: string[]): void {
  const pad = '  '.repeat(depth);
  const open = `<${node.tag}${node.attrs ?? ''}>`;
  if (node.children && node.children.length > 0) {
    out.push(pad + open);
    for (const c of node.children) serializeIndented(c, escape, depth + 1, out);
    out.push(`${pad}</${node.tag}>`);
  } else {
    out.push(`${pad}${open}${escape(node.text ?? '')}</${node.tag}>`);
  }
}

function rootStart(creator: string, withDefaultNamespace: boolean): string {
  const ns = withDefaultNamespace ? ` xmlns="${GPX_NAMESPACE}"` : '';
  return `<gpx version="1.1" creator="${creator}"${ns} xmlns:vmd="${gpxExtensionNamespace()}">`;
}

function indentedDocument(creator: string, withDefaultNamespace: boolean, nodes: Node[], escape: Escape): string {
  const lines = [GPX_DECLARATION, rootStart(creator, withDefaultNamespace)];
  for (const n of nodes) serializeIndented(n, escape, 1, lines);
  lines.push('</gpx>');
  return lines.join('\n');
}

// ---- entity elements ----

function waypointNode(wp: WaypointData): Node {
  const children: Node[] = [leaf('name', text(wp.name))];
  const desc = nonEmpty(wp.desc);
  if (desc !== null) children.push(leaf('desc', desc));
  children.push(leaf('sym', nonEmpty(wp.icon) ?? DEFAULT_SYMBOL));
  children.push({
    tag: 'extensions',
    children: [
      leaf('vmd:color', nonEmpty(wp.color) ?? DEFAULT_EXPORT_WAYPOINT_COLOR),
      leaf('vmd:radius', plainNumber(radiusValue(wp.radius))),
    ],
  });
  return { tag: 'wpt', attrs: coordAttrs(wp.lat, wp.lng), children };
}

function trackPointNode(p: { lat: number; lng: number }, d: TrackPointData | undefined): Node {
  const children: Node[] = [];
  if (typeof d?.ele === 'number' && Number.isFinite(d.ele)) children.push(leaf('ele', d.ele.toFixed(1)));
  const time = nonEmpty(d?.time);
  if (time !== null) children.push(leaf('time', time));
  return { tag: 'trkpt', attrs: coordAttrs(p.lat, p.lng), children };
}

function trackSegment(track: Track): Node {
  const points = track.points ?? [];
  return { tag: 'trkseg', children: points.map((p, i) => trackPointNode(p, track.pointsData?.[i])) };
}

function trackNode(track: Track): Node {
  return {
    tag: 'trk',
    children: [
      leaf('name', text(track.name)),
      {
        tag: 'extensions',
        children: [
          leaf('vmd:color', nonEmpty(track.color) ?? DEFAULT_EXPORT_LINE_COLOR),
          leaf('vmd:width', plainNumber(widthValue(track.width))),
          leaf('vmd:pointSize', plainNumber(pointSizeValue(track.pointSize))),
        ],
      },
      trackSegment(track),
    ],
  };
}

function checkpointExtensions(route: Route, i: number): Node | null {
  const radius = radiusValue(route.pointRadii?.[i]);
  const link = nonEmpty(route.pointWaypointIds?.[i]);
  if (radius <= 0 && link === null) return null;
  const children: Node[] = [];
  if (radius > 0) children.push(leaf('vmd:radius', plainNumber(radius)));
  if (link !== null) children.push(leaf('vmd:waypointId', link));
  return { tag: 'extensions', children };
}

function routePointNodes(route: Route, sync: boolean): Node[] {
  return (route.points ?? []).map((p, i) => {
    const children: Node[] = [];
    const label = nonEmpty(route.labels?.[i]);
    if (!sync || label !== null) children.push(leaf('name', label ?? `КП${i + 1}`));
    const ext = checkpointExtensions(route, i);
    if (ext) children.push(ext);
    return { tag: 'rtept', attrs: coordAttrs(p.lat, p.lng), children };
  });
}

function routeNode(route: Route): Node {
  return {
    tag: 'rte',
    children: [
      leaf('name', text(route.name)),
      {
        tag: 'extensions',
        children: [
          leaf('vmd:color', nonEmpty(route.color) ?? DEFAULT_EXPORT_LINE_COLOR),
          leaf('vmd:width', plainNumber(widthValue(route.width))),
          leaf('vmd:dashArray', text(route.dashArray)),
        ],
      },
      ...routePointNodes(route, false),
    ],
  };
}

function syncMeta(entity: { source?: unknown; syncedAt?: unknown }): Node[] {
  const out: Node[] = [];
  const source = nonEmpty(entity.source);
  if (source !== null) out.push(leaf('vmd:source', source));
  const syncedAt = nonEmpty(entity.syncedAt);
  if (syncedAt !== null) out.push(leaf('vmd:syncedAt', syncedAt));
  return out;
}

// ---- documents ----

function dataOf(wp: Waypoint | WaypointData): WaypointData {
  return 'wpData' in wp ? wp.wpData : wp;
}

/** Waypoints of one set: indented by two spaces per level, one element per line. */
export function buildWaypointsGPX(waypoints: readonly (Waypoint | WaypointData)[]): string {
  return indentedDocument(GPX_CREATOR, true, waypoints.map((w) => waypointNode(dataOf(w))), escapeFull);
}

/** Every track, all on one line. */
export function buildTracksGPX(tracks: readonly Track[]): string {
  return GPX_DECLARATION + rootStart(GPX_CREATOR, true) + tracks.map((t) => serialize(trackNode(t), escapeFull)).join('') + '</gpx>';
}

/** Every route, all on one line. */
export function buildRoutesGPX(routes: readonly Route[]): string {
  return GPX_DECLARATION + rootStart(GPX_CREATOR, true) + routes.map((r) => serialize(routeNode(r), escapeFull)).join('') + '</gpx>';
}

export interface GpxSelection {
  waypoints?: readonly (Waypoint | WaypointData)[];
  tracks?: readonly Track[];
  routes?: readonly Route[];
}

/**
 * The selective export: one line per waypoint, then the tracks and the routes without
 * line breaks, and no line break after the closing tag.
 */
export function buildGPXWithData(selection: GpxSelection): string {
  let out = `${GPX_DECLARATION}\n${rootStart(GPX_CREATOR, true)}\n`;
  for (const w of selection.waypoints ?? []) out += serialize(waypointNode(dataOf(w)), escapeFull) + '\n';
  for (const t of selection.tracks ?? []) out += serialize(trackNode(t), escapeFull);
  for (const r of selection.routes ?? []) out += serialize(routeNode(r), escapeFull);
  return out + '</gpx>';
}

// ---- sync files ----

/** A waypoint as a pulled state holds it. */
export interface SyncWaypointInput {
  lat: number;
  lng: number;
  name?: unknown;
  desc?: unknown;
  icon?: unknown;
  color?: unknown;
  radius?: unknown;
  source?: unknown;
  syncedAt?: unknown;
}

function syncWaypointNode(wp: SyncWaypointInput): Node {
  const children: Node[] = [leaf('name', text(wp.name))];
  const desc = nonEmpty(wp.desc);
  if (desc !== null) children.push(leaf('desc', desc));
  children.push(leaf('sym', nonEmpty(wp.icon) ?? DEFAULT_SYMBOL));
  const ext: Node[] = [leaf('vmd:color', text(wp.color))];
  const radius = radiusValue(wp.radius);
  if (radius !== 0) ext.push(leaf('vmd:radius', plainNumber(radius)));
  ext.push(...syncMeta(wp));
  children.push({ tag: 'extensions', children: ext });
  return { tag: 'wpt', attrs: coordAttrs(wp.lat, wp.lng), children };
}

/** The waypoints of one set as the sync pull leaves them in the working directory. */
export function buildSyncWaypointsGPX(waypoints: readonly SyncWaypointInput[]): string {
  return indentedDocument(GPX_SYNC_CREATOR, false, waypoints.map(syncWaypointNode), escapeSync);
}

/** One track as a sync file: colour and sync metadata, no width or point size. */
export function buildSyncTrackGPX(track: Track): string {
  const node: Node = {
    tag: 'trk',
    children: [
      leaf('name', text(track.name)),
      { tag: 'extensions', children: [leaf('vmd:color', nonEmpty(track.color) ?? DEFAULT_EXPORT_LINE_COLOR), ...syncMeta(track)] },
      trackSegment(track),
    ],
  };
  return indentedDocument(GPX_SYNC_CREATOR, false, [node], escapeSync);
}

/** One route as a sync file: colour and sync metadata, checkpoint names only where labelled. */
export function buildSyncRouteGPX(route: Route): string {
  const node: Node = {
    tag: 'rte',
    children: [
      leaf('name', text(route.name)),
      { tag: 'extensions', children: [leaf('vmd:color', nonEmpty(route.color) ?? DEFAULT_EXPORT_LINE_COLOR), ...syncMeta(route)] },
      ...routePointNodes(route, true),
    ],
  };
  return indentedDocument(GPX_SYNC_CREATOR, false, [node], escapeSync);
}
