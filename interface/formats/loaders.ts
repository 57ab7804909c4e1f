// The apply steps of the readers: what a read file becomes on the map. Each creates sets,
// waypoints, tracks and routes through the model, draws them, registers the file and toasts.
import { mapState } from '../maps';
import { addImportedGpxFile, fitToLatLngs, saveState, type LatLngLike } from '../model';
import { openModal } from '../shell/modals';
import { showToast } from '../shell/toast';
import { createRouteFromPoints } from '../tracks/route-tools';
import { createTrackFromPoints } from '../tracks/track-tools';
import { updateTrackList } from '../tracks/track-window';
import { updateRouteList } from '../tracks/route-window';
import { addWaypoint } from '../waypoints';
import { createWaypointSet } from '../model';
import { parseGpx } from './gpx-read';
import type { LoadDetails, LoadMeta, LoadOptions, LoadResult } from './load-types';
import { linkRouteCheckpoints } from './match';
import { gpxSetName, wptSetName } from './names';
import { parsePlt, parseRte, parseWpt } from './ozi-read';
import type { ParsedRoute, ParsedTrack, ParsedWaypoint } from './parsed';
import { upsertLoadedSourceFile } from './registry';
import { renderLoadedSourceFiles } from './registry-list';

function fitTo(points: readonly LatLngLike[]): void {
  const request = fitToLatLngs(points);
  if (request) mapState.map?.fitBounds(request.bounds, { padding: request.padding });
}

function result(details: LoadDetails, options: LoadOptions): LoadResult {
  return options.returnDetails ? details : details.count;
}

function register(fileName: string, meta: LoadMeta | undefined, format: string, counts: [number, number, number], ids: { waypoints?: string[]; tracks?: string[]; routes?: string[]; gpxFiles?: string[] }): void {
  upsertLoadedSourceFile({
    name: fileName,
    path: meta?.path ?? null,
    format,
    entityCounts: { waypoints: counts[0], tracks: counts[1], routes: counts[2] },
    entityIds: ids,
  });
  renderLoadedSourceFiles();
}

function addParsedWaypoints(list: readonly ParsedWaypoint[]): { ids: string[]; points: LatLngLike[] } {
  const ids: string[] = [];
  const points: LatLngLike[] = [];
  for (const w of list) {
    const extra: Record<string, unknown> = { silent: true, desc: w.desc };
    if (w.icon !== null) extra.icon = w.icon;
    if (w.color !== null) extra.color = w.color;
    if (w.radius !== null) extra.radius = w.radius;
    const wp = addWaypoint({ lat: w.lat, lng: w.lng }, w.name, extra);
    if (!wp) continue;
    ids.push(String(wp.wpData.id));
    points.push({ lat: wp.wpData.lat, lng: wp.wpData.lng });
  }
  return { ids, points };
}

function finishWaypoints(fileName: string, ids: string[], points: LatLngLike[], silent: boolean): void {
  if (silent) return;
  showToast(`✓ Загружено ${ids.length} точек из ${fileName}`);
  if (ids.length > 0) {
    openModal('modal-wpts');
    fitTo(points);
  }
}

function addParsedTracks(list: readonly ParsedTrack[]): { ids: string[]; points: LatLngLike[] } {
  const ids: string[] = [];
  const points: LatLngLike[] = [];
  for (const t of list) {
    const options: Record<string, unknown> = { width: t.width, pointSize: t.pointSize };
    if (t.color !== null) options.color = t.color;
    const track = createTrackFromPoints(t.points, t.name, options, t.pointsData);
    ids.push(String(track.id));
    points.push(...track.points);
  }
  updateTrackList();
  return { ids, points };
}

function finishTracks(fileName: string, format: string, meta: LoadMeta | undefined, made: { ids: string[]; points: LatLngLike[] }, skipped: number, options: LoadOptions, registerEmpty: boolean): void {
  if (!options.skipSourceRegistry && (made.ids.length > 0 || registerEmpty)) register(fileName, meta, format, [0, made.ids.length, 0], { tracks: made.ids });
  if (options.silent) return;
  const tail = skipped > 0 ? ` · пропущено ${skipped} некорр. точек` : '';
  showToast(`✓ Загружено ${made.ids.length} треков из ${fileName}${tail}`);
  if (made.ids.length > 0) {
    openModal('modal-tracks');
    fitTo(made.points);
  }
}

function addParsedRoutes(list: readonly ParsedRoute[], fixedStyle: boolean): { ids: string[]; points: LatLngLike[] } {
  const ids: string[] = [];
  const points: LatLngLike[] = [];
  for (const r of list) {
    // linked only now, after the same file's waypoints were added
    const links = linkRouteCheckpoints(r);
    const options: Record<string, unknown> = {
      width: fixedStyle ? 3 : r.width,
      dashArray: fixedStyle ? '8 4' : r.dashArray,
      pointRadii: links.pointRadii,
      pointWaypointIds: links.pointWaypointIds,
    };
    if (r.color !== null) options.color = r.color;
    const route = createRouteFromPoints(r.points, r.name, r.labels, options);
    ids.push(String(route.id));
    points.push(...route.points);
  }
  updateRouteList();
  return { ids, points };
}

function finishRoutes(fileName: string, format: string, meta: LoadMeta | undefined, made: { ids: string[]; points: LatLngLike[] }, options: LoadOptions, registerEmpty: boolean): void {
  if (!options.skipSourceRegistry && (made.ids.length > 0 || registerEmpty)) register(fileName, meta, format, [0, 0, made.ids.length], { routes: made.ids });
  if (options.silent) return;
  showToast(`✓ Загружено ${made.ids.length} маршрутов из ${fileName}`);
  if (made.ids.length > 0) {
    openModal('modal-routes');
    fitTo(made.points);
  }
}

export function loadGPXWaypoints(text: string, fileName: string, options: LoadOptions = {}): LoadResult {
  const list = parseGpx(text).waypoints;
  if (list.length > 0) createWaypointSet(gpxSetName(fileName));
  const made = addParsedWaypoints(list);
  finishWaypoints(fileName, made.ids, made.points, options.silent === true);
  if (made.ids.length > 0) saveState();
  return result({ count: made.ids.length, ids: made.ids }, options);
}

export function loadGPXTracks(text: string, fileName: string, options: LoadOptions = {}): LoadResult {
  const parsed = parseGpx(text);
  const made = addParsedTracks(parsed.tracks);
  finishTracks(fileName, 'gpx', options.meta, made, parsed.skippedTrackPoints, options, false);
  if (made.ids.length > 0) saveState();
  return result({ count: made.ids.length, ids: made.ids }, options);
}

export function loadGPXRoutes(text: string, fileName: string, options: LoadOptions = {}): LoadResult {
  const made = addParsedRoutes(parseGpx(text).routes, false);
  finishRoutes(fileName, 'gpx', options.meta, made, options, false);
  if (made.ids.length > 0) saveState();
  return result({ count: made.ids.length, ids: made.ids }, options);
}

export function loadGPXFile(text: string, fileName: string, meta?: LoadMeta): void {
  const quiet: LoadOptions = { silent: true, skipSourceRegistry: true, returnDetails: true, meta };
  const w = loadGPXWaypoints(text, fileName, quiet) as LoadDetails;
  const t = loadGPXTracks(text, fileName, quiet) as LoadDetails;
  const r = loadGPXRoutes(text, fileName, quiet) as LoadDetails;
  if (w.count > 0) openModal('modal-wpts');
  if (t.count > 0) openModal('modal-tracks');
  if (r.count > 0) openModal('modal-routes');
  if (w.count + t.count + r.count > 0) {
    const stored = addImportedGpxFile({ name: fileName, content: text });
    register(fileName, meta, 'gpx', [w.count, t.count, r.count], { waypoints: w.ids, tracks: t.ids, routes: r.ids, gpxFiles: [String(stored.id)] });
    saveState();
  }
  showToast(`✓ GPX: ${w.count} точек, ${t.count} треков, ${r.count} маршрутов — ${fileName}`);
}

export function loadWPT(text: string, fileName: string, meta?: LoadMeta): void {
  createWaypointSet(wptSetName(fileName));
  const made = addParsedWaypoints(parseWpt(text).waypoints);
  register(fileName, meta, 'wpt', [made.ids.length, 0, 0], { waypoints: made.ids });
  finishWaypoints(fileName, made.ids, made.points, false);
  saveState();
}

export function loadPLT(text: string, fileName: string, meta?: LoadMeta): void {
  const made = addParsedTracks(parsePlt(text, fileName).tracks);
  finishTracks(fileName, 'plt', meta, made, 0, { meta }, true);
  if (made.ids.length > 0) saveState();
}

export function loadRTE(text: string, fileName: string, meta?: LoadMeta): void {
  const made = addParsedRoutes(parseRte(text).routes, true);
  finishRoutes(fileName, 'rte', meta, made, { meta }, true);
  if (made.ids.length > 0) saveState();
}
