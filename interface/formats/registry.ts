// The data side of the source-file registry: which entities came from which opened file.
// Drawing the list is the files window's job.
import {
  findLoadedSourceFile,
  getIsoNow,
  importedGpxFiles,
  loadedSourceFiles,
  makeEntityId,
  makeSourceKey,
  normalizeEntityIdList,
  normalizeIso,
  normalizeSourceEntityCounts,
  putLoadedSourceFile,
  removeLoadedSourceFile,
  routes,
  SOURCE_DESKTOP,
  tracks,
  waypoints,
} from '../model';
import type { LoadedSourceFile, SourceEntityCounts, SourceEntityIds } from '../model';

/** An explicit format word wins; else the letters and digits after the name's last point; else "file". */
export function normalizeFileFormat(name: unknown, explicit?: unknown): string {
  if (typeof explicit === 'string' && explicit.trim() !== '') return explicit.trim().toLowerCase();
  const s = typeof name === 'string' ? name.trim().toLowerCase() : '';
  const dot = s.lastIndexOf('.');
  const ext = dot < 0 ? '' : s.slice(dot + 1);
  return /^[\p{L}\p{N}]+$/u.test(ext) ? ext : 'file';
}

const FORMAT_LABELS: Record<string, string> = { wpt: 'WPT', rte: 'RTE', plt: 'PLT', gpx: 'GPX' };

export function sourceFormatLabel(format: unknown): string {
  const f = typeof format === 'string' ? format : '';
  return FORMAT_LABELS[f] ?? f.toUpperCase();
}

type IdLists = Partial<Record<keyof SourceEntityIds, unknown>> | null | undefined;

/** The existing ids followed by the new ones, trimmed, empties dropped, first occurrence kept. */
export function mergeSourceEntityIds(existing: IdLists, incoming: IdLists): SourceEntityIds {
  const merge = (key: keyof SourceEntityIds) => {
    const a = Array.isArray(existing?.[key]) ? (existing![key] as unknown[]) : [];
    const b = Array.isArray(incoming?.[key]) ? (incoming![key] as unknown[]) : [];
    return normalizeEntityIdList([...a, ...b]);
  };
  return { waypoints: merge('waypoints'), tracks: merge('tracks'), routes: merge('routes'), gpxFiles: merge('gpxFiles') };
}

/** What a reader reports about the file it loaded. */
export interface SourceFileEntry {
  id?: string;
  name?: string;
  path?: string | null;
  format?: string;
  importedAt?: string;
  updatedAt?: string;
  source?: string;
  entityCounts?: Partial<Record<keyof SourceEntityCounts, unknown>>;
  entityIds?: IdLists;
}

/**
 * Enters a loaded file in the registry under format + "::" + (path, or the name without
 * one). Loading the same file again keeps one entry: its ids cover every load, its counts
 * are the last load's. Null when the entry has no name.
 */
export function upsertLoadedSourceFile(entry: SourceFileEntry): LoadedSourceFile | null {
  const name = typeof entry?.name === 'string' ? entry.name.trim() : '';
  if (name === '') return null;
  const now = getIsoNow();
  const format = normalizeFileFormat(name, entry.format);
  const path = typeof entry.path === 'string' ? entry.path.trim() : '';
  const key = makeSourceKey(format, path, name);
  const existing = findLoadedSourceFile(key);
  const record: LoadedSourceFile = {
    id: existing?.id || (typeof entry.id === 'string' && entry.id.trim()) || makeEntityId('src'),
    key,
    name,
    path: path === '' ? null : path,
    format,
    importedAt: existing?.importedAt || normalizeIso(entry.importedAt) || now,
    updatedAt: normalizeIso(entry.updatedAt) || now,
    source: (typeof entry.source === 'string' && entry.source) || existing?.source || SOURCE_DESKTOP,
    entityCounts: normalizeSourceEntityCounts(entry.entityCounts),
    entityIds: mergeSourceEntityIds(existing?.entityIds, entry.entityIds),
  };
  putLoadedSourceFile(record);
  return record;
}

/**
 * Drops registry entries whose entities are all gone. An entry that lists ids stays while
 * one of them still exists (ids are compared per kind: track 3 is not route 3); an entry
 * without ids stays only while there is any entity at all. Returns how many were removed.
 */
export function pruneLoadedSourceFiles(): number {
  const existing = {
    waypoints: new Set(waypoints.map((w) => String(w.wpData.id).trim())),
    tracks: new Set(tracks.map((t) => String(t.id))),
    routes: new Set(routes.map((r) => String(r.id))),
    gpxFiles: new Set(importedGpxFiles.map((g) => String(g.id).trim())),
  };
  const anyEntity = waypoints.length + tracks.length + routes.length + importedGpxFiles.length > 0;
  const doomed: string[] = [];
  for (const entry of loadedSourceFiles) {
    const ids = entry.entityIds;
    const kinds = ['waypoints', 'tracks', 'routes', 'gpxFiles'] as const;
    const listed = kinds.some((k) => (ids?.[k]?.length ?? 0) > 0);
    const keep = listed ? kinds.some((k) => (ids?.[k] ?? []).some((id) => existing[k].has(String(id).trim()))) : anyEntity;
    if (!keep) doomed.push(entry.key);
  }
  for (const key of doomed) removeLoadedSourceFile(key);
  return doomed.length;
}
