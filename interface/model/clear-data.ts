// The clear-data dialog's data side: which items it offers, the counts line, and deleting the
// checked items. The window itself is clear-dialog.ts.
import { clearLoadedSourceFiles, pruneLoadedSourceFiles, removeImportedGpxFile } from './files';
import { pathLengthMeters } from './geo';
import { removeRouteRecord } from './routes';
import { modelEvents } from './events';
import { lists, resetWpCounterIfEmpty } from './state';
import { removeTrackRecord } from './tracks';
import type { WaypointSet } from './types';
import { createWaypointSet, isOrphanWaypoint, removeWaypointRecords, removeWaypointSetRecord } from './waypoints';

/** The set made when a deletion leaves none. */
export const MAIN_SET_NAME = 'Основной';
export const ORPHAN_ITEM_KEY = 'wpt-orphan';
export const SOURCE_REGISTRY_ITEM_KEY = 'source-registry';

export interface ClearDataItem {
  /** `wptset:<id>`, `wpt-orphan`, `track:<id>`, `route:<id>`, `gpx:<id>` or `source-registry`. */
  key: string;
  title: string;
  detail: string;
}

export interface ClearDataCounts {
  waypoints: number;
  tracks: number;
  routes: number;
  gpxFiles: number;
}

export function clearDataCounts(): ClearDataCounts {
  return {
    waypoints: lists.waypoints.length,
    tracks: lists.tracks.length,
    routes: lists.routes.length,
    gpxFiles: lists.gpxFiles.length,
  };
}

const HIDDEN = ' · скрыт';

function km(points: Parameters<typeof pathLengthMeters>[0]): string {
  const meters = pathLengthMeters(points ?? []);
  return `${(Number.isFinite(meters) ? meters / 1000 : 0).toFixed(1)} км`;
}

function nameOr(name: unknown, fallback: string): string {
  return typeof name === 'string' && name !== '' ? name : fallback;
}

/** "импортирован" and the local date and time in Russian form, or the note for documents without an import time. */
export function gpxImportedText(importedAt: unknown): string {
  const ms = typeof importedAt === 'string' && importedAt !== '' ? new Date(importedAt).getTime() : NaN;
  return Number.isFinite(ms) ? `импортирован ${new Date(ms).toLocaleString('ru-RU')}` : 'синхронизация/обмен';
}

/** The dialog's items in their order: sets with waypoints, orphans, tracks, routes, GPX documents, the registry. */
export function clearDataItems(): ClearDataItem[] {
  const items: ClearDataItem[] = [];
  for (const set of lists.sets) {
    if (set.waypoints.length === 0) continue;
    items.push({
      key: `wptset:${set.id}`,
      title: `Точки: ${nameOr(set.name, 'Набор')}`,
      detail: `${set.waypoints.length} точек${set.visible ? '' : HIDDEN}`,
    });
  }
  const orphans = lists.waypoints.filter(isOrphanWaypoint).length;
  if (orphans > 0) items.push({ key: ORPHAN_ITEM_KEY, title: 'Точки без набора', detail: `${orphans} точек` });
  for (const t of lists.tracks) {
    items.push({
      key: `track:${t.id}`,
      title: `Трек: ${nameOr(t.name, `#${t.id}`)}`,
      detail: `${t.points.length} точек · ${km(t.points)}${t.visible === false ? HIDDEN : ''}`,
    });
  }
  for (const r of lists.routes) {
    items.push({
      key: `route:${r.id}`,
      title: `Маршрут: ${nameOr(r.name, `#${r.id}`)}`,
      detail: `${r.points.length} КП · ${km(r.points)}${r.visible === false ? HIDDEN : ''}`,
    });
  }
  for (const g of lists.gpxFiles) {
    items.push({ key: `gpx:${g.id}`, title: `GPX пакет: ${nameOr(g.name, g.id)}`, detail: gpxImportedText(g.importedAt) });
  }
  if (lists.sources.length > 0) {
    items.push({
      key: SOURCE_REGISTRY_ITEM_KEY,
      title: 'Список загруженных файлов',
      detail: `${lists.sources.length} записей в меню «Файлы»`,
    });
  }
  return items;
}

/** "🗑 Удалить (N)", or "🗑 Удалить" (the button disabled) with nothing checked. */
export function deleteButtonText(checked: number): string {
  return checked > 0 ? `🗑 Удалить (${checked})` : '🗑 Удалить';
}

function afterColon(key: string, prefix: string): string | null {
  return key.startsWith(prefix) ? key.slice(prefix.length) : null;
}

function setOfKey(key: string): WaypointSet | null {
  const id = afterColon(key, 'wptset:');
  return id === null ? null : (lists.sets.find((s) => String(s.id) === id) ?? null);
}

/**
 * Deletes the checked items (no undo entries) and answers how many records went: one per
 * waypoint, track, route, stored document and registry entry. When no set is left, "Основной"
 * is made and active; the registry is pruned and every list is asked to redraw. Saving the
 * snapshot is the caller's.
 */
export function deleteClearDataItems(keys: Iterable<string>): number {
  let removed = 0;
  for (const key of new Set(keys)) {
    const set = setOfKey(key);
    if (set) {
      removed += removeWaypointSetRecord(set.id) ?? 0;
      continue;
    }
    if (key === ORPHAN_ITEM_KEY) {
      removed += removeWaypointRecords(lists.waypoints.filter(isOrphanWaypoint));
      continue;
    }
    if (key === SOURCE_REGISTRY_ITEM_KEY) {
      removed += lists.sources.length;
      clearLoadedSourceFiles();
      continue;
    }
    const trackId = afterColon(key, 'track:');
    const track = trackId === null ? undefined : lists.tracks.find((t) => String(t.id) === trackId);
    if (track) {
      if (removeTrackRecord(track)) removed++;
      continue;
    }
    const routeId = afterColon(key, 'route:');
    const route = routeId === null ? undefined : lists.routes.find((r) => String(r.id) === routeId);
    if (route) {
      if (removeRouteRecord(route)) removed++;
      continue;
    }
    const gpxId = afterColon(key, 'gpx:');
    if (gpxId !== null && removeImportedGpxFile(gpxId)) removed++;
  }
  resetWpCounterIfEmpty();
  if (lists.sets.length === 0) createWaypointSet(MAIN_SET_NAME);
  pruneLoadedSourceFiles();
  modelEvents.emit('setsChanged');
  modelEvents.emit('waypointsChanged');
  modelEvents.emit('tracksChanged');
  modelEvents.emit('routesChanged');
  modelEvents.emit('sourceFilesChanged');
  return removed;
}
