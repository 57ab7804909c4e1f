// What each save button writes: the document, the file name offered and the MIME type,
// or the toast when there is nothing to write. The save flow offers the file.
import { getActiveSet, getActiveSetWaypoints, routes, tracks, waypointSets } from '../model';
import type { Route, Track, Waypoint } from '../model';
import {
  buildGPXWithData,
  buildRoutesGPX,
  buildRoutesRTE,
  buildTracksGPX,
  buildTracksPLT,
  buildWaypointsGPX,
  buildWaypointsWPT,
  exportFileName,
  GPX_MIME_TYPE,
  OZI_MIME_TYPE,
} from '../formats';

export type ExportResult =
  | { ok: true; fileName: string; mimeType: string; text: string }
  | { ok: false; toast: string };

export const NO_WAYPOINTS_TO_SAVE = 'Нет точек для сохранения';
export const NO_TRACKS_TO_SAVE = 'Нет треков для сохранения';
export const NO_VALID_TRACKS_TO_SAVE = 'Нет корректных треков для сохранения';
export const NO_ROUTES_TO_SAVE = 'Нет маршрутов для сохранения';
export const NO_DATA_TO_SAVE = 'Нет данных для сохранения';
export const NOTHING_CHOSEN = 'Выберите хотя бы один объект';

/** The waypoints the waypoint writers save (the active set's, or all without one) and the name to offer. */
function waypointExport(): { list: readonly Waypoint[]; name: string } {
  const list = getActiveSetWaypoints();
  return { list, name: getActiveSet()?.name ?? '' };
}

export function exportWaypointsGPX(): ExportResult {
  const { list, name } = waypointExport();
  if (list.length === 0) return { ok: false, toast: NO_WAYPOINTS_TO_SAVE };
  return { ok: true, fileName: exportFileName(name, 'waypoints', 'gpx'), mimeType: GPX_MIME_TYPE, text: buildWaypointsGPX(list) };
}

export function exportWaypointsWPT(): ExportResult {
  const { list, name } = waypointExport();
  if (list.length === 0) return { ok: false, toast: NO_WAYPOINTS_TO_SAVE };
  return { ok: true, fileName: exportFileName(name, 'waypoints', 'wpt'), mimeType: OZI_MIME_TYPE, text: buildWaypointsWPT(list) };
}

export function exportTracksGPX(): ExportResult {
  if (tracks.length === 0) return { ok: false, toast: NO_TRACKS_TO_SAVE };
  return { ok: true, fileName: 'tracks.gpx', mimeType: GPX_MIME_TYPE, text: buildTracksGPX(tracks) };
}

export function exportTracksPLT(): ExportResult {
  if (tracks.length === 0) return { ok: false, toast: NO_TRACKS_TO_SAVE };
  const text = buildTracksPLT(tracks);
  if (text === null) return { ok: false, toast: NO_VALID_TRACKS_TO_SAVE };
  return { ok: true, fileName: 'tracks.plt', mimeType: OZI_MIME_TYPE, text };
}

export function exportRoutesGPX(): ExportResult {
  if (routes.length === 0) return { ok: false, toast: NO_ROUTES_TO_SAVE };
  return { ok: true, fileName: 'routes.gpx', mimeType: GPX_MIME_TYPE, text: buildRoutesGPX(routes) };
}

export function exportRoutesRTE(): ExportResult {
  if (routes.length === 0) return { ok: false, toast: NO_ROUTES_TO_SAVE };
  return { ok: true, fileName: 'routes.rte', mimeType: OZI_MIME_TYPE, text: buildRoutesRTE(routes) };
}

/** What the selective export dialog offers: sets by their waypoints, tracks and routes. */
export interface SaveGpxChoices {
  sets: { id: number; name: string; count: number; checked: boolean; disabled: boolean }[];
  tracks: { id: number; name: string; color: string; pointCount: number }[];
  routes: { id: number; name: string; color: string; pointCount: number }[];
}

/** The dialog's choices, or the toast when there is nothing at all to save. */
export function saveGpxChoices(): SaveGpxChoices | { toast: string } {
  const sets = waypointSets.map((s) => ({
    id: s.id,
    name: s.name,
    count: s.waypoints.length,
    checked: s.waypoints.length > 0,
    disabled: s.waypoints.length === 0,
  }));
  if (!sets.some((s) => s.count > 0) && tracks.length === 0 && routes.length === 0) return { toast: NO_DATA_TO_SAVE };
  return {
    sets,
    tracks: tracks.map((t) => ({ id: t.id, name: t.name, color: t.color, pointCount: t.points.length })),
    routes: routes.map((r) => ({ id: r.id, name: r.name, color: r.color, pointCount: r.points.length })),
  };
}

export interface SaveGpxSelection {
  setIds?: readonly number[];
  trackIds?: readonly number[];
  routeIds?: readonly number[];
}

/** The chosen sets' waypoints, tracks and routes, in list order, as one document. */
export function exportSelectedGPX(selection: SaveGpxSelection): ExportResult {
  const setIds = new Set(selection.setIds ?? []);
  const trackIds = new Set(selection.trackIds ?? []);
  const routeIds = new Set(selection.routeIds ?? []);
  const chosenWaypoints = waypointSets.filter((s) => setIds.has(s.id)).flatMap((s) => s.waypoints);
  const chosenTracks: Track[] = tracks.filter((t) => trackIds.has(t.id));
  const chosenRoutes: Route[] = routes.filter((r) => routeIds.has(r.id));
  if (chosenWaypoints.length + chosenTracks.length + chosenRoutes.length === 0) return { ok: false, toast: NOTHING_CHOSEN };
  return {
    ok: true,
    fileName: 'vmd-export.gpx',
    mimeType: GPX_MIME_TYPE,
    text: buildGPXWithData({ waypoints: chosenWaypoints, tracks: chosenTracks, routes: chosenRoutes }),
  };
}
