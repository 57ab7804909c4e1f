// Applying what a reader returned: what an opened or dropped file becomes on the map. Each step
// creates sets, waypoints, tracks and routes through the model and the layers, draws them,
// registers the file and toasts. A file's text is read once (by the format table); these steps
// only take the records.
import { linkRouteCheckpoints, gpxSetName, wptSetName } from '../formats';
import type { GpxParseResult, ParsedRoute, ParsedTrack, ParsedWaypoint, PltParseResult, RteParseResult, WptParseResult } from '../formats';
import { mapState } from '../maps';
import { addImportedGpxFile, createWaypointSet, fitToLatLngs, type LatLngLike } from '../model';
import { openModal } from '../shell/modals';
import { showToast } from '../shell/toast';
import { createRouteFromPoints } from '../tracks/route-tools';
import { createTrackFromPoints } from '../tracks/track-tools';
import { updateTrackList } from '../tracks/track-window';
import { updateRouteList } from '../tracks/route-window';
import { addWaypoint } from '../waypoints';
import { saveStateSoon } from '../workspace';
import { upsertLoadedSourceFile } from './registry';
import { renderLoadedSourceFiles } from './registry-list';

export interface ImportMeta {
  /** Full path of the opened file, or the bare name when it came from a picker or a drop. */
  path?: string | null;
  format?: string;
}

interface Made {
  ids: string[];
  points: LatLngLike[];
}

function fitTo(points: readonly LatLngLike[]): void {
  const request = fitToLatLngs(points);
  if (request) mapState.map?.fitBounds(request.bounds, { padding: request.padding });
}

function register(fileName: string, meta: ImportMeta | undefined, format: string, counts: [number, number, number], ids: { waypoints?: string[]; tracks?: string[]; routes?: string[]; gpxFiles?: string[] }): void {
  upsertLoadedSourceFile({
    name: fileName,
    path: meta?.path ?? null,
    format,
    entityCounts: { waypoints: counts[0], tracks: counts[1], routes: counts[2] },
    entityIds: ids,
  });
  renderLoadedSourceFiles();
}

function addParsedWaypoints(list: readonly ParsedWaypoint[]): Made {
  const ids: string[] = [];
  const points: LatLngLike[] = [];
  for (const parsed of list) {
    const extra: Record<string, unknown> = { silent: true, desc: parsed.desc };
    if (parsed.icon !== null) extra.icon = parsed.icon;
    if (parsed.color !== null) extra.color = parsed.color;
    if (parsed.radius !== null) extra.radius = parsed.radius;
    const wp = addWaypoint({ lat: parsed.lat, lng: parsed.lng }, parsed.name, extra);
    if (!wp) continue;
    ids.push(String(wp.wpData.id));
    points.push({ lat: wp.wpData.lat, lng: wp.wpData.lng });
  }
  return { ids, points };
}

function addParsedTracks(list: readonly ParsedTrack[]): Made {
  const ids: string[] = [];
  const points: LatLngLike[] = [];
  for (const parsed of list) {
    const options: Record<string, unknown> = { width: parsed.width, pointSize: parsed.pointSize };
    if (parsed.color !== null) options.color = parsed.color;
    const track = createTrackFromPoints(parsed.points, parsed.name, options, parsed.pointsData);
    ids.push(String(track.id));
    for (const p of track.points) points.push(p);
  }
  updateTrackList();
  return { ids, points };
}

function addParsedRoutes(list: readonly ParsedRoute[], fixedStyle: boolean): Made {
  const ids: string[] = [];
  const points: LatLngLike[] = [];
  for (const parsed of list) {
    // linked only now, after the same file's waypoints were added
    const links = linkRouteCheckpoints(parsed);
    const options: Record<string, unknown> = {
      width: fixedStyle ? 3 : parsed.width,
      dashArray: fixedStyle ? '8 4' : parsed.dashArray,
      pointRadii: links.pointRadii,
      pointWaypointIds: links.pointWaypointIds,
    };
    if (parsed.color !== null) options.color = parsed.color;
    const route = createRouteFromPoints(parsed.points, parsed.name, parsed.labels, options);
    ids.push(String(route.id));
    for (const p of route.points) points.push(p);
  }
  updateRouteList();
  return { ids, points };
}

/** The toast, the window and the map fit after one kind was loaded on its own. */
function finish(fileName: string, made: Made, noun: string, modalId: string, tail = ''): void {
  showToast(`✓ Загружено ${made.ids.length} ${noun} из ${fileName}${tail}`);
  if (made.ids.length > 0) {
    openModal(modalId);
    fitTo(made.points);
  }
}

/** A whole GPX file: its waypoints (into a set named after the file), tracks and routes, one registry entry. */
export function applyGpxFile(parsed: GpxParseResult, text: string, fileName: string, meta?: ImportMeta): void {
  if (parsed.waypoints.length > 0) createWaypointSet(gpxSetName(fileName));
  const waypoints = addParsedWaypoints(parsed.waypoints);
  const tracks = addParsedTracks(parsed.tracks);
  const routes = addParsedRoutes(parsed.routes, false);
  const [w, t, r] = [waypoints.ids.length, tracks.ids.length, routes.ids.length];
  if (w > 0) openModal('modal-wpts');
  if (t > 0) openModal('modal-tracks');
  if (r > 0) openModal('modal-routes');
  if (w + t + r > 0) {
    const stored = addImportedGpxFile({ name: fileName, content: text });
    register(fileName, meta, 'gpx', [w, t, r], { waypoints: waypoints.ids, tracks: tracks.ids, routes: routes.ids, gpxFiles: [String(stored.id)] });
    saveStateSoon();
  }
  showToast(`✓ GPX: ${w} точек, ${t} треков, ${r} маршрутов — ${fileName}`);
}

/** The tracks of a GPX file alone (the track window's GPX button). */
export function applyGpxTracks(parsed: GpxParseResult, fileName: string, meta?: ImportMeta): void {
  const made = addParsedTracks(parsed.tracks);
  if (made.ids.length > 0) register(fileName, meta, 'gpx', [0, made.ids.length, 0], { tracks: made.ids });
  const skipped = parsed.skippedTrackPoints;
  finish(fileName, made, 'треков', 'modal-tracks', skipped > 0 ? ` · пропущено ${skipped} некорр. точек` : '');
  if (made.ids.length > 0) saveStateSoon();
}

/** The routes of a GPX file alone (the route window's GPX button). */
export function applyGpxRoutes(parsed: GpxParseResult, fileName: string, meta?: ImportMeta): void {
  const made = addParsedRoutes(parsed.routes, false);
  if (made.ids.length > 0) register(fileName, meta, 'gpx', [0, 0, made.ids.length], { routes: made.ids });
  finish(fileName, made, 'маршрутов', 'modal-routes');
  if (made.ids.length > 0) saveStateSoon();
}

/** A WPT file: always a set named after it, registered also when nothing was read. */
export function applyWpt(parsed: WptParseResult, _text: string, fileName: string, meta?: ImportMeta): void {
  createWaypointSet(wptSetName(fileName));
  const made = addParsedWaypoints(parsed.waypoints);
  register(fileName, meta, 'wpt', [made.ids.length, 0, 0], { waypoints: made.ids });
  finish(fileName, made, 'точек', 'modal-wpts');
  saveStateSoon();
}

export function applyPlt(parsed: PltParseResult, _text: string, fileName: string, meta?: ImportMeta): void {
  const made = addParsedTracks(parsed.tracks);
  register(fileName, meta, 'plt', [0, made.ids.length, 0], { tracks: made.ids });
  finish(fileName, made, 'треков', 'modal-tracks');
  if (made.ids.length > 0) saveStateSoon();
}

/** An RTE file: its routes carry no radii or links, so each is linked and drawn 3 px, dashed "8 4". */
export function applyRte(parsed: RteParseResult, _text: string, fileName: string, meta?: ImportMeta): void {
  const made = addParsedRoutes(parsed.routes, true);
  register(fileName, meta, 'rte', [0, 0, made.ids.length], { routes: made.ids });
  finish(fileName, made, 'маршрутов', 'modal-routes');
  if (made.ids.length > 0) saveStateSoon();
}
