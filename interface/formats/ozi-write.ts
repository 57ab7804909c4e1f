// Writers of the OziExplorer WPT, PLT and RTE files: UTF-8 text, CR LF between lines and
// no line break after the last one. Text fields go through oziTextField, so a comma in a
// name does not shift the columns other programs read.
import { parseIsoTime, type LatLngLike, type Route, type Track, type TrackPointData, type Waypoint, type WaypointData } from '../model';
import {
  dateToOziSerial,
  FEET_PER_METRE,
  formatOziDate,
  formatOziTime,
  hexToOziColor,
  isNullIslandCoord,
  OZI_NO_ALTITUDE,
} from './ozi-fields';
import { oziTextField } from './ozi-text';

export const OZI_MIME_TYPE = 'text/plain';
export const OZI_LINE_END = '\r\n';
const DEFAULT_WAYPOINT_COLOR = '#df7a4a';

export const WPT_HEADER = ['OziExplorer Waypoint File Version 1.1', 'WGS 84', 'Reserved 2', 'Reserved 3'] as const;
export const PLT_HEADER = ['OziExplorer Track Point File Version 2.1', 'WGS 84', 'Altitude is in Feet', 'Reserved 3'] as const;
export const RTE_HEADER = ['OziExplorer Route File Version 1.0', 'WGS 84', 'Reserved 1', 'Reserved 2'] as const;

function text(value: unknown): string {
  return typeof value === 'string' ? value : value === null || value === undefined ? '' : String(value);
}

function dataOf(wp: Waypoint | WaypointData): WaypointData {
  return 'wpData' in wp ? wp.wpData : wp;
}

function radiusText(value: unknown): string {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? String(value) : '0';
}

/** One waypoint line of 21 fields; the description goes into field 10. */
export function buildOziWaypointRow(wp: Waypoint | WaypointData): string {
  const d = dataOf(wp);
  return [
    text(d.num),
    oziTextField(d.name),
    Number(d.lat).toFixed(6),
    Number(d.lng).toFixed(6),
    '1',
    '1',
    '0',
    '0',
    String(hexToOziColor(text(d.color) || DEFAULT_WAYPOINT_COLOR)),
    oziTextField(d.desc),
    '0',
    '0',
    '',
    radiusText(d.radius),
    String(OZI_NO_ALTITUDE),
    '',
    '',
    '',
    '',
    '',
    '',
  ].join(',');
}

/** The waypoints of one set as a WPT file. */
export function buildWaypointsWPT(waypoints: readonly (Waypoint | WaypointData)[]): string {
  return [...WPT_HEADER, ...waypoints.map(buildOziWaypointRow)].join(OZI_LINE_END);
}

/**
 * One track point line: latitude and longitude with 8 decimals, the break flag, altitude
 * in feet (0 without an elevation), the date number (UTC) and the local date and time.
 */
export function buildOziTrackPointRow(point: LatLngLike, data: TrackPointData | undefined, breakFlag: 0 | 1): string {
  const ele = data?.ele;
  const feet = typeof ele === 'number' && Number.isFinite(ele) ? ele * FEET_PER_METRE : 0;
  // ISO 8601 only: Date.parse would make a date of "foo 1" and read a time without a zone differently per engine.
  const ms = parseIsoTime(data?.time);
  const date = ms !== null ? new Date(ms) : null;
  return [
    point.lat.toFixed(8),
    point.lng.toFixed(8),
    String(breakFlag),
    feet.toFixed(8),
    date ? dateToOziSerial(date).toFixed(8) : '0.00000000',
    date ? formatOziDate(date) : '',
    date ? formatOziTime(date) : '',
  ].join(',');
}

function usablePoint(p: LatLngLike | null | undefined): p is LatLngLike {
  return (
    !!p &&
    Number.isFinite(p.lat) &&
    Number.isFinite(p.lng) &&
    Math.abs(p.lat) <= 90 &&
    Math.abs(p.lng) <= 180 &&
    !isNullIslandCoord(p.lat, p.lng)
  );
}

/** The points a PLT file may hold, with their point data. */
function pltPoints(track: Track): { point: LatLngLike; data: TrackPointData | undefined }[] {
  const out: { point: LatLngLike; data: TrackPointData | undefined }[] = [];
  (track.points ?? []).forEach((p, i) => {
    if (usablePoint(p)) out.push({ point: p, data: track.pointsData?.[i] });
  });
  return out;
}

/** The tracks that go into a PLT file: those with at least 2 usable points. */
export function pltExportableTracks(tracks: readonly Track[]): Track[] {
  return tracks.filter((t) => pltPoints(t).length >= 2);
}

/**
 * Every track with at least 2 usable points as one PLT file, or null when there is none.
 * The header names the first track (plus " + " and the number of further tracks), and
 * the first point of each further track carries the break flag.
 */
export function buildTracksPLT(tracks: readonly Track[]): string | null {
  const exported = tracks.map((t) => ({ track: t, points: pltPoints(t) })).filter((e) => e.points.length >= 2);
  if (exported.length === 0) return null;
  const first = exported[0].track;
  const name =
    exported.length === 1 ? text(first.name) : `${text(first.name) || 'Треки'} + ${exported.length - 1}`;
  const rows: string[] = [];
  exported.forEach((e, ti) => {
    e.points.forEach((p, pi) => rows.push(buildOziTrackPointRow(p.point, p.data, ti > 0 && pi === 0 ? 1 : 0)));
  });
  const header = ['0', '2', String(hexToOziColor(first.color)), oziTextField(name), '1', '0', '2', '8421376'].join(',');
  return [...PLT_HEADER, header, String(rows.length), ...rows].join(OZI_LINE_END);
}

/** Every route as one RTE file: an "R" line per route, a "W" line per checkpoint. */
export function buildRoutesRTE(routes: readonly Route[]): string {
  const out: string[] = [...RTE_HEADER];
  routes.forEach((route, ri) => {
    out.push(['R', String(ri), oziTextField(route.name), '', String(hexToOziColor(route.color))].join(','));
    (route.points ?? []).forEach((p, i) => {
      const n = String(i + 1);
      const label = text(route.labels?.[i]) || `КП${i + 1}`;
      out.push(['W', String(ri), n, n, oziTextField(label), Number(p.lat).toFixed(6), Number(p.lng).toFixed(6)].join(','));
    });
  });
  return out.join(OZI_LINE_END);
}
