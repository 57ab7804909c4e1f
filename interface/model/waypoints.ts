// Waypoints and waypoint sets: the data side of adding, restoring, deleting and grouping.
// Views draw through the model events; each operation here reports removed or restored
// records one by one and leaves redrawing the table to its caller (imports add thousands).
import { modelEvents } from './events';
import { parseStrictNumber } from './numbers';
import { isValidLatLng } from './geo';
import { ensureWaypointMeta, getIsoNow, makeEntityId, normalizeIso, SOURCE_DESKTOP } from './meta';
import {
  activeSetId,
  lists,
  membersOf,
  raiseWpCounter,
  resetWpCounterIfEmpty,
  setActiveSetIdValue,
  takeWaypointSetId,
  takeWpNum,
  wpCounter,
} from './state';
import type { LatLngLike, UndoEntryOf, Waypoint, WaypointData, WaypointSet } from './types';
import { pushUndo } from './undo';

export const DEFAULT_WAYPOINT_COLOR = '#df7a4a';
export const DEFAULT_WAYPOINT_ICON = '⬤';
export const DEFAULT_WAYPOINT_RADIUS = 30;
/** Name of the set made when a waypoint needs one and there is none. */
export const FIRST_SET_NAME = 'Набор 1';

function nonEmptyText(value: unknown): string | null {
  return typeof value === 'string' && value.trim() !== '' ? value : null;
}

function finiteNumber(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

/** The default-radius setting as metres: whole number, 0 kept; missing, non-numeric or negative reads as 30. */
export function readDefaultRadius(setting: unknown): number {
  const n = parseStrictNumber(setting);
  if (n === null || n < 0) return DEFAULT_WAYPOINT_RADIUS;
  return Math.floor(n);
}

/** A capture radius as stored: a finite number, never below 0. */
export function clampRadius(value: unknown): number {
  const n = finiteNumber(value);
  return n === null || n < 0 ? 0 : n;
}

// ---- sets ----

export function findWaypointSet(id: unknown): WaypointSet | null {
  return lists.sets.find((s) => s.id === id) ?? null;
}

/** Appends a new set and makes it active. A blank name gives "Набор <id>". */
export function createWaypointSet(name?: unknown): WaypointSet {
  const id = takeWaypointSetId();
  const set: WaypointSet = { id, name: nonEmptyText(name)?.trim() ?? `Набор ${id}`, visible: true, waypoints: [] };
  lists.sets.push(set);
  setActiveSetIdValue(id);
  modelEvents.emit('setsChanged');
  return set;
}

/** Puts back a set read from a snapshot, keeping its id when that id is free; the active set is left alone. */
export function restoreWaypointSet(entry: { id?: unknown; name?: unknown; visible?: unknown }): WaypointSet {
  const wanted = findWaypointSet(entry.id) ? undefined : entry.id;
  const id = takeWaypointSetId(wanted);
  const name = typeof entry.name === 'string' && entry.name !== '' ? entry.name : `Набор ${id}`;
  const set: WaypointSet = { id, name, visible: entry.visible !== false, waypoints: [] };
  lists.sets.push(set);
  return set;
}

/** The active set; when none is marked (or it is gone) but sets exist, the first becomes active. */
export function getActiveSet(): WaypointSet | null {
  if (lists.sets.length === 0) return null;
  const active = findWaypointSet(activeSetId);
  if (active) return active;
  setActiveSetIdValue(lists.sets[0].id);
  return lists.sets[0];
}

/** The active set, creating "Набор 1" when there are no sets at all. */
export function ensureActiveSet(): WaypointSet {
  return getActiveSet() ?? createWaypointSet(FIRST_SET_NAME);
}

/** Makes a set active (null: none); false when no such set exists. */
export function setActiveSet(id: number | null): boolean {
  if (id !== null && !findWaypointSet(id)) return false;
  setActiveSetIdValue(id);
  modelEvents.emit('setsChanged');
  return true;
}

/** A non-blank name (trimmed) replaces the set's name; false when nothing changed. */
export function renameWaypointSetRecord(id: number, name: unknown): boolean {
  const set = findWaypointSet(id);
  const text = nonEmptyText(name)?.trim();
  if (!set || !text) return false;
  set.name = text;
  modelEvents.emit('setsChanged');
  return true;
}

/** Shows or hides a set; putting its markers on or off the map is the waypoint layer's part. */
export function setWaypointSetVisibility(id: number, visible: boolean): WaypointSet | null {
  const set = findWaypointSet(id);
  if (!set) return null;
  set.visible = visible;
  modelEvents.emit('setsChanged');
  return set;
}

/**
 * Deletes a set with all its waypoints (no undo entry). When it was active, the first
 * remaining set (or none) becomes active. Returns the number of waypoints removed, or
 * null when there is no such set.
 */
export function removeWaypointSetRecord(id: number): number | null {
  const set = findWaypointSet(id);
  if (!set) return null;
  const removed = removeWaypointRecords([...set.waypoints]);
  lists.sets.splice(lists.sets.indexOf(set), 1);
  if (activeSetId === id) setActiveSetIdValue(lists.sets[0]?.id ?? null);
  modelEvents.emit('setsChanged');
  return removed;
}

/** Empties the set list (before a snapshot is applied); the active set id and the set counter stay. */
export function clearWaypointSets(): void {
  lists.sets.length = 0;
}

// ---- waypoints ----

/** Optional parts of a new waypoint, as given by an import, a search result or a menu. */
export interface WaypointExtra {
  id?: unknown;
  desc?: unknown;
  icon?: unknown;
  color?: unknown;
  /** Used only when it is a finite number; below 0 becomes 0. */
  radius?: unknown;
  createdAt?: unknown;
  importedAt?: unknown;
  updatedAt?: unknown;
  source?: unknown;
  syncedAt?: unknown;
}

/** The current settings that new waypoints take when the caller gives nothing. */
export interface WaypointDefaults {
  color?: unknown;
  radius?: unknown;
  /** The set to add into instead of the active one (an import spread over several tasks keeps its set). */
  setId?: number;
}

function makeWaypoint(data: WaypointData, setId: number | null): Waypoint {
  return { wpData: data, setId, view: {} };
}

/**
 * Adds a waypoint at a position: into the waypoint list and the given or else the active set
 * (created when there is none), numbered from the counter, with an "addWaypoint" undo entry. Returns
 * null for a position that is not a valid coordinate.
 */
export function addWaypointRecord(
  position: LatLngLike,
  nameHint?: unknown,
  extra: WaypointExtra = {},
  defaults: WaypointDefaults = {},
): Waypoint | null {
  if (!position || !isValidLatLng(position.lat, position.lng)) return null;
  const now = getIsoNow();
  const num = wpCounter;
  const createdAt = normalizeIso(nonEmptyText(extra.createdAt) ?? extra.importedAt) ?? now;
  const extraRadius = finiteNumber(extra.radius);
  const data: WaypointData = {
    id: nonEmptyText(extra.id)?.trim() ?? makeEntityId('wp'),
    name: nonEmptyText(nameHint) ?? `wp${num}`,
    desc: typeof extra.desc === 'string' ? extra.desc : '',
    icon: nonEmptyText(extra.icon) ?? DEFAULT_WAYPOINT_ICON,
    color: nonEmptyText(extra.color) ?? nonEmptyText(defaults.color) ?? DEFAULT_WAYPOINT_COLOR,
    radius: extraRadius !== null ? clampRadius(extraRadius) : readDefaultRadius(defaults.radius),
    lat: position.lat,
    lng: position.lng,
    num,
    createdAt,
    updatedAt: normalizeIso(extra.updatedAt) ?? createdAt,
    source: nonEmptyText(extra.source) ?? SOURCE_DESKTOP,
    syncedAt: normalizeIso(extra.syncedAt),
  };
  const set = (defaults.setId !== undefined ? findWaypointSet(defaults.setId) : null) ?? ensureActiveSet();
  const wp = makeWaypoint(data, set.id);
  lists.waypoints.push(wp);
  membersOf(set).push(wp);
  takeWpNum();
  pushUndo({ type: 'addWaypoint', marker: wp });
  return wp;
}

/** A waypoint as a snapshot or sync document holds it. */
export interface StoredWaypoint extends WaypointExtra {
  lat?: unknown;
  lng?: unknown;
  name?: unknown;
  num?: unknown;
  setId?: unknown;
}

/**
 * Puts back a waypoint from a snapshot: no undo entry, metadata completed without touching,
 * joined to the set its setId names when that set exists (else it stays an orphan that
 * still carries the id). The counter stays above its number. Null for an unusable position.
 */
export function restoreWaypointRecord(entry: StoredWaypoint): Waypoint | null {
  if (!entry || typeof entry !== 'object') return null;
  // A missing or blank coordinate is no 0: Number(null) would put the waypoint on the equator.
  const lat = parseStrictNumber(entry.lat);
  const lng = parseStrictNumber(entry.lng);
  if (lat === null || lng === null || !isValidLatLng(lat, lng)) return null;
  const num =
    typeof entry.num === 'number' && Number.isInteger(entry.num) && entry.num >= 1 ? entry.num : takeWpNum();
  raiseWpCounter(num);
  const data = ensureWaypointMeta({
    id: nonEmptyText(entry.id)?.trim() ?? null,
    name: nonEmptyText(entry.name) ?? `wp${num}`,
    desc: typeof entry.desc === 'string' ? entry.desc : '',
    icon: nonEmptyText(entry.icon) ?? DEFAULT_WAYPOINT_ICON,
    color: nonEmptyText(entry.color) ?? DEFAULT_WAYPOINT_COLOR,
    radius: clampRadius(entry.radius),
    lat,
    lng,
    num,
    createdAt: entry.createdAt ?? null,
    updatedAt: entry.updatedAt ?? null,
    source: nonEmptyText(entry.source) ?? SOURCE_DESKTOP,
    syncedAt: normalizeIso(entry.syncedAt),
  });
  const setId = typeof entry.setId === 'number' && Number.isInteger(entry.setId) ? entry.setId : null;
  const wp = makeWaypoint(data as WaypointData, setId);
  lists.waypoints.push(wp);
  const set = findWaypointSet(setId);
  if (set) membersOf(set).push(wp);
  return wp;
}

/** Takes a waypoint out of the list and out of every set (its setId stays); false when it was in neither. */
export function removeWaypointRecord(wp: Waypoint): boolean {
  let found = false;
  const i = lists.waypoints.indexOf(wp);
  if (i >= 0) {
    lists.waypoints.splice(i, 1);
    found = true;
  }
  for (const set of lists.sets) {
    const members = membersOf(set);
    const j = members.indexOf(wp);
    if (j >= 0) {
      members.splice(j, 1);
      found = true;
    }
  }
  if (found) modelEvents.emit('waypointRemoved', wp);
  return found;
}

/** Keeps the entries of `list` that `keep` accepts, in place (one pass, not one splice each). */
function keepOnly(list: Waypoint[], keep: (wp: Waypoint) => boolean): void {
  let n = 0;
  for (let i = 0; i < list.length; i++) if (keep(list[i])) list[n++] = list[i];
  list.length = n;
}

/** Removes many waypoints (selection, a set, a clear); no undo entry. Returns how many were removed. */
export function removeWaypointRecords(list: readonly Waypoint[]): number {
  const wanted = new Set(list);
  const removed = new Set<Waypoint>();
  const drop = (wp: Waypoint) => {
    if (!wanted.has(wp)) return true;
    removed.add(wp);
    return false;
  };
  keepOnly(lists.waypoints, drop);
  for (const set of lists.sets) keepOnly(membersOf(set), drop);
  for (const wp of wanted) if (removed.has(wp)) modelEvents.emit('waypointRemoved', wp);
  return removed.size;
}

/** Removes waypoints as the clear button does: numbering restarts when none is left anywhere. */
export function clearWaypointRecords(list: readonly Waypoint[]): number {
  const count = removeWaypointRecords(list);
  resetWpCounterIfEmpty();
  return count;
}

/**
 * The single deletion (context menu, Delete key): removes the waypoint and pushes a
 * "deleteWaypoint" entry. `hadCircle` defaults to whether it has a capture radius.
 */
export function deleteWaypointRecord(wp: Waypoint, hadCircle: boolean = wp.wpData.radius > 0): boolean {
  if (!removeWaypointRecord(wp)) return false;
  pushUndo({ type: 'deleteWaypoint', marker: wp, hadCircle });
  return true;
}

/** Empties the waypoint list and every set's membership (before a snapshot is applied); no counter change. */
export function clearWaypointList(): void {
  removeWaypointRecords(lists.waypoints);
  for (const set of lists.sets) membersOf(set).length = 0;
}

/** The first waypoint with that display number. */
export function findWaypointByNum(num: unknown): Waypoint | null {
  const n = typeof num === 'string' ? Number(num) : num;
  return lists.waypoints.find((wp) => wp.wpData.num === n) ?? null;
}

export function findWaypointById(id: unknown): Waypoint | null {
  if (typeof id !== 'string' || id.trim() === '') return null;
  const wanted = id.trim();
  return lists.waypoints.find((wp) => typeof wp.wpData.id === 'string' && wp.wpData.id.trim() === wanted) ?? null;
}

/** The waypoints the table lists and the clear button removes: the active set's, or all without one. */
export function getActiveSetWaypoints(): readonly Waypoint[] {
  const set = getActiveSet();
  return set ? set.waypoints : lists.waypoints;
}

/** True when no existing set holds the waypoint. */
export function isOrphanWaypoint(wp: Waypoint): boolean {
  return !lists.sets.some((s) => s.waypoints.includes(wp));
}

// ---- undo of waypoint kinds ----

export const UNDO_ADD_WAYPOINT_MESSAGE = '↩ Отменено: добавление точки';
export const UNDO_DELETE_WAYPOINT_PREFIX = '↩ Восстановлена точка: ';

/** Takes an added waypoint away again; one already gone only yields the message. */
export function undoAddWaypoint(entry: UndoEntryOf<'addWaypoint'>): string {
  if (entry.marker && removeWaypointRecord(entry.marker)) modelEvents.emit('waypointsChanged');
  return UNDO_ADD_WAYPOINT_MESSAGE;
}

/**
 * Brings a deleted waypoint back to the list and to the set whose id it still carries,
 * when that set exists (else it comes back as an orphan); works even after a clear.
 */
export function undoDeleteWaypoint(entry: UndoEntryOf<'deleteWaypoint'>): string | null {
  const wp = entry.marker;
  if (!wp) return null;
  if (!lists.waypoints.includes(wp)) {
    lists.waypoints.push(wp);
    const set = findWaypointSet(wp.setId);
    if (set && !set.waypoints.includes(wp)) membersOf(set).push(wp);
    raiseWpCounter(wp.wpData.num);
    modelEvents.emit('waypointRestored', { waypoint: wp, hadCircle: entry.hadCircle === true });
  }
  modelEvents.emit('waypointsChanged');
  return UNDO_DELETE_WAYPOINT_PREFIX + wp.wpData.name;
}
