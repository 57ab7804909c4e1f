// Stored GPX documents and the registry of opened files, as lists with their record rules.
// Which files get registered, and when the registry is pruned, is the file flow's business.
import { parseStrictNumber } from './numbers';
import { ensureImportedGpxMeta, getIsoNow, makeEntityId, normalizeIso, SOURCE_DESKTOP } from './meta';
import { modelEvents } from './events';
import { lists } from './state';
import type { ImportedGpxFile, LoadedSourceFile, SourceEntityCounts, SourceEntityIds } from './types';

export interface StoredGpxInput {
  id?: unknown;
  name?: unknown;
  content?: unknown;
  importedAt?: unknown;
  createdAt?: unknown;
  updatedAt?: unknown;
  source?: unknown;
  syncedAt?: unknown;
}

/** A stored GPX document record with its metadata completed (not yet in the list). */
export function makeImportedGpxRecord(input: StoredGpxInput): ImportedGpxFile {
  const record = {
    id: input.id,
    name: typeof input.name === 'string' ? input.name : '',
    content: typeof input.content === 'string' ? input.content : '',
    importedAt: normalizeIso(input.importedAt),
    createdAt: input.createdAt,
    updatedAt: input.updatedAt,
    source: input.source,
    syncedAt: input.syncedAt === undefined ? null : normalizeIso(input.syncedAt),
  };
  return ensureImportedGpxMeta(record) as unknown as ImportedGpxFile;
}

/** Adds a stored GPX document; one with the same id is replaced in place. */
export function addImportedGpxFile(input: StoredGpxInput): ImportedGpxFile {
  const record = makeImportedGpxRecord(input);
  const i = lists.gpxFiles.findIndex((f) => f.id === record.id);
  if (i >= 0) lists.gpxFiles[i] = record;
  else lists.gpxFiles.push(record);
  return record;
}

export function removeImportedGpxFile(id: string): boolean {
  const i = lists.gpxFiles.findIndex((f) => f.id === id);
  if (i < 0) return false;
  const [removed] = lists.gpxFiles.splice(i, 1);
  modelEvents.emit('gpxFileRemoved', removed);
  return true;
}

export function clearImportedGpxFiles(): void {
  lists.gpxFiles.length = 0;
}

/** format + "::" + path, or the name when the path is unknown. */
export function makeSourceKey(format: string, path: string | null | undefined, name: string): string {
  return `${format}::${path || name}`;
}

/** Trimmed, non-empty, without duplicates, in first-occurrence order; numbers become decimal text. */
export function normalizeEntityIdList(values: unknown): string[] {
  if (!Array.isArray(values)) return [];
  const seen = new Set<string>();
  const out: string[] = [];
  for (const v of values) {
    if (typeof v !== 'string' && typeof v !== 'number') continue;
    const s = String(v).trim();
    if (s === '' || seen.has(s)) continue;
    seen.add(s);
    out.push(s);
  }
  return out;
}

export function normalizeSourceEntityIds(ids: Partial<Record<keyof SourceEntityIds, unknown>> | null | undefined): SourceEntityIds {
  return {
    waypoints: normalizeEntityIdList(ids?.waypoints),
    tracks: normalizeEntityIdList(ids?.tracks),
    routes: normalizeEntityIdList(ids?.routes),
    gpxFiles: normalizeEntityIdList(ids?.gpxFiles),
  };
}

function count(value: unknown): number {
  const n = parseStrictNumber(value);
  return n !== null && n >= 0 ? Math.floor(n) : 0;
}

export function normalizeSourceEntityCounts(
  counts: Partial<Record<keyof SourceEntityCounts, unknown>> | null | undefined,
): SourceEntityCounts {
  return { waypoints: count(counts?.waypoints), tracks: count(counts?.tracks), routes: count(counts?.routes) };
}

export interface SourceFileInput {
  id?: unknown;
  key?: unknown;
  name?: unknown;
  path?: unknown;
  format?: unknown;
  importedAt?: unknown;
  updatedAt?: unknown;
  source?: unknown;
  entityCounts?: Partial<Record<keyof SourceEntityCounts, unknown>> | null;
  entityIds?: Partial<Record<keyof SourceEntityIds, unknown>> | null;
}

/** A registry entry with every field present and normalised (not yet in the list). */
export function makeLoadedSourceRecord(input: SourceFileInput): LoadedSourceFile {
  const now = getIsoNow();
  const name = typeof input.name === 'string' ? input.name : '';
  const path = typeof input.path === 'string' && input.path !== '' ? input.path : null;
  const format =
    typeof input.format === 'string' && input.format.trim() !== '' ? input.format.trim().toLowerCase() : 'file';
  const importedAt = normalizeIso(input.importedAt) ?? normalizeIso(input.updatedAt) ?? now;
  return {
    id: typeof input.id === 'string' && input.id.trim() !== '' ? input.id.trim() : makeEntityId('src'),
    key: typeof input.key === 'string' && input.key !== '' ? input.key : makeSourceKey(format, path, name),
    name,
    path,
    format,
    importedAt,
    updatedAt: normalizeIso(input.updatedAt) ?? importedAt,
    source: typeof input.source === 'string' && input.source !== '' ? input.source : SOURCE_DESKTOP,
    entityCounts: normalizeSourceEntityCounts(input.entityCounts),
    entityIds: normalizeSourceEntityIds(input.entityIds),
  };
}

export function findLoadedSourceFile(key: string): LoadedSourceFile | null {
  return lists.sources.find((s) => s.key === key) ?? null;
}

/** Adds a registry entry; an entry with the same key is replaced in place (keys are unique). */
export function putLoadedSourceFile(entry: LoadedSourceFile): void {
  const i = lists.sources.findIndex((s) => s.key === entry.key);
  if (i >= 0) lists.sources[i] = entry;
  else lists.sources.push(entry);
}

export function removeLoadedSourceFile(key: string): boolean {
  const i = lists.sources.findIndex((s) => s.key === key);
  if (i < 0) return false;
  lists.sources.splice(i, 1);
  return true;
}

export function clearLoadedSourceFiles(): void {
  lists.sources.length = 0;
}

/** An explicit format word wins; else the letters and digits after the name's last point; else "file". */
export function normalizeFileFormat(name: unknown, explicit?: unknown): string {
  if (typeof explicit === 'string' && explicit.trim() !== '') return explicit.trim().toLowerCase();
  const s = typeof name === 'string' ? name.trim().toLowerCase() : '';
  const dot = s.lastIndexOf('.');
  const ext = dot < 0 ? '' : s.slice(dot + 1);
  return /^[\p{L}\p{N}]+$/u.test(ext) ? ext : 'file';
}

/**
 * Drops registry entries whose entities are all gone. An entry that lists ids stays while
 * one of them still exists (ids are compared per kind: track 3 is not route 3); an entry
 * without ids stays only while there is any entity at all. Returns how many were removed.
 */
export function pruneLoadedSourceFiles(): number {
  const existing = {
    waypoints: new Set(lists.waypoints.map((w) => String(w.wpData.id).trim())),
    tracks: new Set(lists.tracks.map((t) => String(t.id))),
    routes: new Set(lists.routes.map((r) => String(r.id))),
    gpxFiles: new Set(lists.gpxFiles.map((g) => String(g.id).trim())),
  };
  const anyEntity = lists.waypoints.length + lists.tracks.length + lists.routes.length + lists.gpxFiles.length > 0;
  const doomed: string[] = [];
  for (const entry of lists.sources) {
    const ids = entry.entityIds;
    const kinds = ['waypoints', 'tracks', 'routes', 'gpxFiles'] as const;
    const listed = kinds.some((k) => (ids?.[k]?.length ?? 0) > 0);
    const keep = listed ? kinds.some((k) => (ids?.[k] ?? []).some((id) => existing[k].has(String(id).trim()))) : anyEntity;
    if (!keep) doomed.push(entry.key);
  }
  for (const key of doomed) removeLoadedSourceFile(key);
  if (doomed.length > 0) modelEvents.emit('sourceFilesChanged');
  return doomed.length;
}
