// Readers of the OziExplorer WPT, PLT and RTE files. They take the decoded text (see
// decodeOziBytes), skip what they cannot use line by line, and never throw.
import { normalizeText, parseStrictNumber } from '../model';
import type { LatLngLike, TrackPointData } from '../model';
import { fileBaseName } from './names';
import {
  FEET_PER_METRE,
  OZI_NO_ALTITUDE,
  oziColorToHex,
  oziSerialToIso,
  parseOziLatLon,
  parseTrackLatLng,
} from './ozi-fields';
import { splitOziLine } from './ozi-text';
import type { ParsedRoute, ParsedTrack, PltParseResult, RteParseResult, WptParseResult } from './parsed';

const DEFAULT_LINE_WIDTH = 3;
const DEFAULT_POINT_SIZE = 3;
const DEFAULT_ROUTE_DASH = '8 4';

/** Calls back with every line (split at LF, a CR before it dropped), without building a list. */
function eachLine(text: unknown, fn: (line: string, index: number) => void): void {
  const s = normalizeText(text);
  let start = 0;
  for (let index = 0; start <= s.length; index++) {
    let end = s.indexOf('\n', start);
    if (end < 0) end = s.length;
    const stop = end > start && s.charCodeAt(end - 1) === 13 ? end - 1 : end;
    fn(s.slice(start, stop), index);
    start = end + 1;
  }
}

/** Trimmed field n (1-based); "" when the line is shorter. */
function field(fields: readonly string[], n: number): string {
  return fields[n - 1] ?? '';
}

// ---- WPT ----

/** A radius field that counts: a number ≥ 0 (decimal comma allowed) other than -777. */
function radiusField(value: string | undefined): number | null {
  const n = parseStrictNumber(value, { decimalComma: true });
  return n !== null && n >= 0 && n !== OZI_NO_ALTITUDE ? n : null;
}

/**
 * The capture radius of a waypoint line: field 14 when it counts; else field 17 when
 * fields 13 to 16 are all empty (an older layout of this program's own files); else null
 * for the default radius.
 */
export function parseOziWaypointRadius(fields: readonly string[]): number | null {
  const proximity = radiusField(fields[13]);
  if (proximity !== null) return proximity;
  const legacy = [12, 13, 14, 15].every((i) => (fields[i] ?? '').trim() === '');
  if (legacy) return radiusField(fields[16]);
  return null;
}

const PLAIN_NUMBER = /^-?\d+(?:[.,]\d+)?$/;
const COLOR_NUMBER = /^\d+$/;

/**
 * The description of a waypoint line. This program writes it into field 10 and a 0 into
 * field 11; OziExplorer itself keeps the background colour in field 10 and the
 * description in field 11. So when field 10 is a colour number (or empty) and field 11
 * holds anything but that 0, field 11 is the description; a colour number next to an
 * empty field 11 is an empty description.
 */
export function oziWaypointDescription(fields: readonly string[]): string {
  const f10 = field(fields, 10).trim();
  const f11 = fields[10]?.trim();
  const f10IsColour = COLOR_NUMBER.test(f10);
  if ((f10IsColour || f10 === '') && f11 !== undefined && f11 !== '' && f11 !== '0') return f11;
  if (f10IsColour && f11 === '') return '';
  return f10;
}

/**
 * Waypoints of a WPT file: the first four lines are the header whatever they hold; a line
 * needs at least 4 fields and a usable position in fields 3 and 4 (0,0 included).
 */
export function parseWpt(text: string): WptParseResult {
  const result: WptParseResult = { waypoints: [], skipped: 0 };
  eachLine(text, (line, index) => {
    if (index < 4 || line.trim() === '') return;
    const f = splitOziLine(line);
    const position = f && f.length >= 4 ? parseTrackLatLng(f[2], f[3], true) : null;
    if (!f || !position) {
      result.skipped++;
      return;
    }
    result.waypoints.push({
      lat: position.lat,
      lng: position.lng,
      name: field(f, 2).trim(),
      desc: oziWaypointDescription(f),
      icon: null,
      color: oziColorToHex(f[8], null),
      radius: parseOziWaypointRadius(f),
    });
  });
  return result;
}

// ---- PLT ----

const WHOLE = /^-?\d+$/;
const DIGITS = /^\d+$/;
const TAIL_FIELD = /^(-?\d+)?$/;

/** The colour number of a row shaped like a track header (fields 1 and 2 whole, field 3 a colour), else null. */
function trackHeaderColour(fields: readonly string[]): number | null {
  if (fields.length < 4) return null;
  if (!WHOLE.test(fields[0].trim()) || !WHOLE.test(fields[1].trim())) return null;
  const colour = fields[2].trim() === '' ? 0 : parseStrictNumber(fields[2]);
  return colour !== null && Number.isInteger(colour) && colour >= 0 ? colour : null;
}

/**
 * Whether a PLT row starts a track: fields 1 and 2 whole numbers, field 3 a whole colour
 * number ≥ 0 (empty counts as 0), and either a text name in field 4 or the OziExplorer
 * tail (fields 5–7 empty or whole numbers). Without a text name, colour 0 or 1 is never a
 * header, so point rows with whole-degree coordinates (55,37,0,-777,…) are not taken for one.
 */
export function isTrackHeaderRow(fields: readonly string[]): boolean {
  const colour = trackHeaderColour(fields);
  if (colour === null) return false;
  const name = fields[3].trim();
  const nameIsText = name !== '' && !PLAIN_NUMBER.test(name);
  const hasTail = fields.length >= 7 && [4, 5, 6].every((i) => TAIL_FIELD.test(fields[i].trim()));
  if (!nameIsText && (colour === 0 || colour === 1)) return false;
  return nameIsText || hasTail;
}

/** A row whose first two fields give a track position. */
export function isTrackPointRow(fields: readonly string[]): boolean {
  return fields.length >= 2 && parseTrackLatLng(fields[0], fields[1]) !== null;
}

/** Elevation (field 4, feet) and time (field 5, date number) of a point row. */
export function parseOziTrackPointData(fields: readonly string[]): TrackPointData {
  const data: TrackPointData = {};
  const feet = parseStrictNumber(fields[3], { decimalComma: true });
  if (feet !== null && feet !== OZI_NO_ALTITUDE) data.ele = feet / FEET_PER_METRE;
  const time = oziSerialToIso(fields[4]);
  if (time !== null) data.time = time;
  return data;
}

function headerColour(text: string): string | null {
  return text.trim() === '' ? null : oziColorToHex(text, null);
}

/**
 * Tracks of a PLT file. A header row starts a track; point rows before any header start
 * one named after the file. The break flag is not read, so every point up to the next
 * header belongs to one track. Tracks with fewer than 2 points are dropped.
 */
export function parsePlt(text: string, fileName: string): PltParseResult {
  const result: PltParseResult = { tracks: [], droppedTracks: 0 };
  const base = fileBaseName(fileName) || 'Трек';
  let current: ParsedTrack | null = null;
  const end = () => {
    if (!current) return;
    if (current.points.length >= 2) result.tracks.push(current);
    else result.droppedTracks++;
    current = null;
  };
  const begin = (name: string, color: string | null) => {
    current = {
      name: name || `${base} ${result.tracks.length + 1}`,
      color,
      width: DEFAULT_LINE_WIDTH,
      pointSize: DEFAULT_POINT_SIZE,
      points: [],
      pointsData: [],
    };
  };
  let skipHeader = 0;
  eachLine(text, (raw, index) => {
    if (index === 0 && raw.includes('OziExplorer Track Point File Version')) skipHeader = 4;
    if (index < skipHeader) return;
    const line = raw.trim();
    if (line === '') return;
    const f = splitOziLine(line);
    if (!f) return;
    // After the OziExplorer first line, line 5 is the track line whatever its name and colour: a
    // black track named "12" would otherwise become a point at 0,2.
    if (isTrackHeaderRow(f) || (skipHeader === 4 && index === 4 && trackHeaderColour(f) !== null)) {
      end();
      begin(f[3].trim(), headerColour(f[2]));
    } else if (current && f.length === 1 && DIGITS.test(f[0])) {
      // the point count line
    } else if (isTrackPointRow(f)) {
      if (!current) begin('', null);
      const position = parseTrackLatLng(f[0], f[1]) as LatLngLike;
      current!.points.push(position);
      current!.pointsData.push(parseOziTrackPointData(f));
    }
  });
  end();
  return result;
}

// ---- RTE ----

/**
 * A checkpoint line: the standard layout (label in field 5, position in fields 6 and 7),
 * else an older layout of this program's own (label in field 4, position in 5 and 6).
 */
export function parseOziRouteWaypoint(fields: readonly string[]): { label: string; lat: number; lng: number } | null {
  for (const [labelAt, latAt] of [
    [5, 6],
    [4, 5],
  ] as const) {
    const lat = parseOziLatLon(fields[latAt - 1], 90);
    const lng = parseOziLatLon(fields[latAt], 180);
    if (!Number.isNaN(lat) && !Number.isNaN(lng)) return { label: field(fields, labelAt).trim(), lat, lng };
  }
  return null;
}

/**
 * Routes of an RTE file: an "R" line starts a route, "W" lines are its checkpoints; lines
 * before the first "R" are ignored. Radii and links are not in the file: linking the
 * checkpoints to waypoints restores them (see linkRouteCheckpoints).
 */
export function parseRte(text: string): RteParseResult {
  const result: RteParseResult = { routes: [], droppedRoutes: 0 };
  let current: ParsedRoute | null = null;
  const end = () => {
    if (!current) return;
    if (current.points.length >= 2) result.routes.push(current);
    else result.droppedRoutes++;
    current = null;
  };
  eachLine(text, (line) => {
    const f = splitOziLine(line);
    if (!f) return;
    if (f[0] === 'R') {
      end();
      current = {
        name: field(f, 3).trim(),
        color: headerColour(field(f, 5)),
        width: DEFAULT_LINE_WIDTH,
        dashArray: DEFAULT_ROUTE_DASH,
        points: [],
        labels: [],
        pointRadii: [],
        pointWaypointIds: [],
      };
    } else if (f[0] === 'W' && current) {
      const cp = parseOziRouteWaypoint(f);
      if (!cp) return;
      const route: ParsedRoute = current;
      route.points.push({ lat: cp.lat, lng: cp.lng });
      route.labels.push(cp.label || `КП${route.points.length}`);
      route.pointRadii.push(0);
      route.pointWaypointIds.push(null);
    }
  });
  end();
  return result;
}
