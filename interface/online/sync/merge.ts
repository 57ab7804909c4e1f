// Merging the server's copy of the working state into the local one, entity by entity.
import { isObject, trimmedText, type Loose } from './loose';
import { isDeletedBefore, type DeletionList } from './deletions';

/** The four kinds a user picks in the sync window; they govern push and pull alike. */
export interface SyncKinds {
  waypoints: boolean;
  tracks: boolean;
  routes: boolean;
  gpx: boolean;
}

export const ALL_KINDS: Readonly<SyncKinds> = Object.freeze({ waypoints: true, tracks: true, routes: true, gpx: true });

/** Item type of each entity list, as used in the entity keys. */
export const ENTITY_LISTS = [
  { list: 'waypoints', type: 'waypoints', kind: 'waypoints' },
  { list: 'tracks', type: 'tracks', kind: 'tracks' },
  { list: 'routes', type: 'routes', kind: 'routes' },
  { list: 'gpxFiles', type: 'gpx', kind: 'gpx' },
] as const;

export type EntityType = (typeof ENTITY_LISTS)[number]['type'];

/** Milliseconds of the first non-empty of updatedAt, syncedAt, createdAt, importedAt; 0 when it does not parse. */
export function toSyncTimestamp(item: unknown): number {
  if (!isObject(item)) return 0;
  for (const field of ['updatedAt', 'syncedAt', 'createdAt', 'importedAt']) {
    const value = item[field];
    if (value === undefined || value === null || value === '') continue;
    const ms = typeof value === 'number' ? value : Date.parse(String(value));
    return Number.isFinite(ms) ? ms : 0;
  }
  return 0;
}

/** Local's counters, each Remote counter taking the larger value when both are numbers. */
export function mergeSyncCounters(local: unknown, remote: unknown): Loose {
  const out: Loose = isObject(local) ? { ...local } : {};
  if (!isObject(remote)) return out;
  for (const [key, value] of Object.entries(remote)) {
    const held = out[key];
    out[key] = typeof held === 'number' && typeof value === 'number' ? Math.max(held, value) : value;
  }
  return out;
}

function hasId(id: unknown): boolean {
  return id !== undefined && id !== null && id !== '';
}

/** The identity two copies of one entity share, or null when the item has none. */
export function getSyncEntityKey(item: unknown, type: string): string | null {
  if (!isObject(item)) return null;
  if (hasId(item.id)) return `${type}:id:${String(item.id)}`;
  const name = typeof item.name === 'string' ? item.name.trim() : '';
  if (type === 'waypoints' && typeof item.lat === 'number' && typeof item.lng === 'number') {
    return `${type}:geo:${name}:${item.lat.toFixed(6)}:${item.lng.toFixed(6)}`;
  }
  const time = trimmedText(item.createdAt) ?? trimmedText(item.importedAt) ?? '';
  if (time !== '' || name !== '') return `${type}:meta:${time}:${name}`;
  return null;
}

/**
 * Local's items, then Remote's, one per key: a later copy overlays the held one field by field
 * when it is at least as new. Items without key follow, each distinct one once (so merging the
 * same remote list again adds nothing). `deleted` drops remote copies not newer than their local deletion.
 */
export function mergeSyncItems(local: unknown, remote: unknown, type: string, deleted: DeletionList = []): Loose[] {
  const keyed = new Map<string, Loose>();
  const keyless = new Map<string, Loose>();
  const take = (item: unknown, fromRemote: boolean) => {
    if (!isObject(item)) return;
    const key = getSyncEntityKey(item, type);
    if (key === null) {
      const text = JSON.stringify(item);
      if (!keyless.has(text)) keyless.set(text, item);
      return;
    }
    if (fromRemote && isDeletedBefore(deleted, key, toSyncTimestamp(item))) return;
    const held = keyed.get(key);
    if (held === undefined) keyed.set(key, item);
    else if (toSyncTimestamp(item) >= toSyncTimestamp(held)) keyed.set(key, { ...held, ...item });
  };
  if (Array.isArray(local)) for (const item of local) take(item, false);
  if (Array.isArray(remote)) for (const item of remote) take(item, true);
  return [...keyed.values(), ...keyless.values()];
}

/** Local's sets in order, Remote's overlaid on the same id or appended; sets without id are dropped. */
export function mergeWaypointSets(local: unknown, remote: unknown): Loose[] {
  const sets = new Map<string, Loose>();
  const take = (set: unknown) => {
    if (!isObject(set) || !hasId(set.id)) return;
    const key = String(set.id);
    const held = sets.get(key);
    sets.set(key, held ? { ...held, ...set } : set);
  };
  if (Array.isArray(local)) local.forEach(take);
  if (Array.isArray(remote)) remote.forEach(take);
  return [...sets.values()];
}

function overlay(local: unknown, remote: unknown): Loose {
  return { ...(isObject(local) ? local : {}), ...(isObject(remote) ? remote : {}) };
}

/** The state a pull applies: Local with Remote merged in for the chosen kinds. */
export function mergeSyncState(local: Loose, remote: Loose, kinds: SyncKinds, deleted: DeletionList = []): Loose {
  const merged: Loose = { ...local };
  merged.version = 1;
  merged._source = trimmedText(remote._source) ?? trimmedText(local._source) ?? 'desktop';
  merged.settings = overlay(local.settings, remote.settings);
  merged.map = overlay(local.map, remote.map);
  merged.counters = mergeSyncCounters(local.counters, remote.counters);
  if (kinds.waypoints) {
    merged.waypointSets = mergeWaypointSets(local.waypointSets, remote.waypointSets);
    merged.activeSetId = remote.activeSetId ?? local.activeSetId ?? null;
  }
  for (const { list, type, kind } of ENTITY_LISTS) {
    if (kinds[kind]) merged[list] = mergeSyncItems(local[list], remote[list], type, deleted);
  }
  return merged;
}
