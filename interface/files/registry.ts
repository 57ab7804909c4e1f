// The data side of the source-file registry: which entities came from which opened file.
// Drawing the list is the files window's job.
import {
  findLoadedSourceFile,
  getIsoNow,
  makeEntityId,
  makeSourceKey,
  normalizeEntityIdList,
  normalizeFileFormat,
  normalizeIso,
  normalizeSourceEntityCounts,
  putLoadedSourceFile,
  SOURCE_DESKTOP,
} from '../model';
import type { LoadedSourceFile, SourceEntityCounts, SourceEntityIds } from '../model';

// The format rule and the prune are the model's too: a snapshot and the clear-data dialog need them.
export { normalizeFileFormat, pruneLoadedSourceFiles } from '../model';

/** A format's label in the list is its name in capitals (gpx → GPX, any other as well). */
export function sourceFormatLabel(format: unknown): string {
  return (typeof format === 'string' ? format : '').toUpperCase();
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
