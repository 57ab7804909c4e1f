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
import { readSettingsValues } from '../shell/settings-window';
import { afterValue, nextTask, runInSlices } from '../shell/task-slices';
import { addWaypoint, expectShownWaypoints, settleWaypointDrawing, type AddWaypointContext } from '../waypoints';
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

/**
 * Adds the waypoints into one set, spread over several tasks when there are many (the settings are
 * read once per slice); synchronous when they fit in one slice.
 */
function addParsedWaypoints(list: readonly ParsedWaypoint[], setId?: number): Made | Promise<Made> {
  const made: Made = { ids: [], points: [] };
  let context!: AddWaypointContext;
  const step = (i: number) => {
    const parsed = list[i];
    const extra: Record<string, unknown> = { silent: true, desc: parsed.desc };
    if (parsed.icon !== null) extra.icon = parsed.icon;
    if (parsed.color !== null) extra.color = parsed.color;
    if (parsed.radius !== null) extra.radius = parsed.radius;
    const wp = addWaypoint({ lat: parsed.lat, lng: parsed.lng }, parsed.name, extra, context);
    if (!wp) return;
    made.ids.push(String(wp.wpData.id));
    made.points.push({ lat: wp.wpData.lat, lng: wp.wpData.lng });
  };
  expectShownWaypoints(list.length);
  let pending: Promise<void> | null;
  try {
    pending = runInSlices(list.length, step, { beginSlice: () => (context = { settings: readSettingsValues(), setId }) });
  } catch (error) {
    settleWaypointDrawing();
    throw error;
  }
  if (!pending) {
    settleWaypointDrawing();
    return made;
  }
  // the map draws them all in one task; the windows open (and lay out) in a later one
  return pending.then(
    async () => {
      settleWaypointDrawing();
      await nextTask();
      return made;
    },
    (error) => {
      settleWaypointDrawing();
      throw error;
    },
  );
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

// Imports that add waypoints run one after another: one spread over several tasks finishes (its
// routes linked, its file registered) before the next file starts.
let importing: Promise<void> | null = null;

function inTurn(run: () => void | Promise<void>): void | Promise<void> {
  const result = importing ? importing.then(run) : run();
  if (!(result instanceof Promise)) return;
  const settled: Promise<void> = result.catch((error) => console.warn('Import failed:', error)).then(() => {
    if (importing === settled) importing = null;
  });
  importing = settled;
  return result;
}

/** A whole GPX file: its waypoints (into a set named after the file), tracks and routes, one registry entry. */
export function applyGpxFile(parsed: GpxParseResult, text: string, fileName: string, meta?: ImportMeta): void | Promise<void> {
  return inTurn(() => {
    const setId = parsed.waypoints.length > 0 ? createWaypointSet(gpxSetName(fileName)).id : undefined;
    const added = addParsedWaypoints(parsed.waypoints, setId);
    if (!(added instanceof Promise)) return finishGpxFile(parsed, text, fileName, meta, added, false);
    return added.then((waypoints) => finishGpxFile(parsed, text, fileName, meta, waypoints, true));
  });
}

function finishGpxFile(parsed: GpxParseResult, text: string, fileName: string, meta: ImportMeta | undefined, waypoints: Made, spread: boolean): void | Promise<void> {
  const tracks = addParsedTracks(parsed.tracks);
  const routes = addParsedRoutes(parsed.routes, false);
  const [w, t, r] = [waypoints.ids.length, tracks.ids.length, routes.ids.length];
  if (w > 0) openModal('modal-wpts');
  if (t > 0) openModal('modal-tracks');
  if (r > 0) openModal('modal-routes');
  const registerAndToast = () => {
    if (w + t + r > 0) {
      const stored = addImportedGpxFile({ name: fileName, content: text });
      register(fileName, meta, 'gpx', [w, t, r], { waypoints: waypoints.ids, tracks: tracks.ids, routes: routes.ids, gpxFiles: [String(stored.id)] });
      saveStateSoon();
    }
    showToast(`✓ GPX: ${w} точек, ${t} треков, ${r} маршрутов — ${fileName}`);
  };
  // a file spread over tasks: the windows just opened get their frame before the toast lays out again
  if (spread) return nextTask().then(registerAndToast);
  registerAndToast();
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
export function applyWpt(parsed: WptParseResult, _text: string, fileName: string, meta?: ImportMeta): void | Promise<void> {
  return inTurn(() => {
    const setId = createWaypointSet(wptSetName(fileName)).id;
    return afterValue(addParsedWaypoints(parsed.waypoints, setId), (made) => {
      register(fileName, meta, 'wpt', [made.ids.length, 0, 0], { waypoints: made.ids });
      finish(fileName, made, 'точек', 'modal-wpts');
      saveStateSoon();
    });
  });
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
