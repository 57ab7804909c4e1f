// The waypoint window's rules as plain functions: which rows the search keeps, how sets and
// waypoints are labelled, how typed radii read, what a bulk edit changes, and the question texts.
import { formatDm, type Waypoint, type WaypointData, type WaypointSet } from '../model';

/** The search text as compared: trimmed and lower-cased. */
export function normalizeSearch(text: unknown): string {
  return typeof text === 'string' ? text.trim().toLowerCase() : '';
}

/** Rows kept by the search: an empty query keeps all, else the name or description contains it. */
export function filterWaypoints(list: readonly Waypoint[], query: unknown): Waypoint[] {
  const q = normalizeSearch(query);
  if (q === '') return [...list];
  return list.filter((wp) => {
    const name = String(wp.wpData.name ?? '').toLowerCase();
    const desc = String(wp.wpData.desc ?? '').toLowerCase();
    return name.includes(q) || desc.includes(q);
  });
}

/** A set in the selector: name, waypoint count in parentheses, " [скрыт]" when hidden. */
export function setOptionLabel(set: Pick<WaypointSet, 'name' | 'visible' | 'waypoints'>): string {
  return `${set.name} (${set.waypoints.length})${set.visible ? '' : ' [скрыт]'}`;
}

/** Latitude and longitude as the table and the dialog show them. */
export function coordinatesText(data: Pick<WaypointData, 'lat' | 'lng'>): string {
  return `${formatDm(data.lat, 'N', 'S')} ${formatDm(data.lng, 'E', 'W')}`;
}

/** Tooltip of the cloud mark, or null when the waypoint was never synced. */
export function syncTooltip(data: Pick<WaypointData, 'syncedAt' | 'source'>, formatDate: (iso: string) => string = ruDateTime): string | null {
  if (!data.syncedAt) return null;
  const from = data.source === 'android' ? 'Android' : 'desktop';
  return `Синхр. с ${from} · ${formatDate(data.syncedAt)}`;
}

/** The small source word after a name: shown for everything not made or edited here. */
export function sourceWord(data: Pick<WaypointData, 'source'>): string | null {
  return data.source && data.source !== 'desktop' ? data.source : null;
}

export function ruDateTime(iso: string): string {
  const date = new Date(iso);
  return Number.isFinite(date.getTime()) ? date.toLocaleString('ru-RU') : iso;
}

/** Whole-number part of a typed radius; empty or not a number gives 0, and it never drops below 0. */
export function readRadiusField(text: unknown): number {
  const s = typeof text === 'string' ? text.trim() : text === null || text === undefined ? '' : String(text);
  if (s === '') return 0;
  // A number field gives canonical text (5.7, 1e3); typed text elsewhere may trail letters (12м).
  let n = Number(s);
  if (!Number.isFinite(n)) n = parseInt(s, 10);
  n = Math.trunc(n);
  return Number.isFinite(n) && n > 0 ? n : 0;
}

export interface BulkEditInput {
  /** The radius field as typed; empty leaves radii alone. */
  radiusText: string;
  colorApply: boolean;
  color: string;
  /** The chosen icon; empty leaves icons alone. */
  icon: string;
}

/** The fields a bulk edit writes into every checked waypoint. */
export interface BulkEditChange {
  radius?: number;
  color?: string;
  icon?: string;
}

export function bulkEditChange(input: BulkEditInput): BulkEditChange {
  const change: BulkEditChange = {};
  if (input.radiusText.trim() !== '') change.radius = readRadiusField(input.radiusText);
  if (input.colorApply) change.color = input.color;
  if (input.icon !== '') change.icon = input.icon;
  return change;
}

export function applyBulkChange(data: WaypointData, change: BulkEditChange): void {
  if (change.radius !== undefined) data.radius = change.radius;
  if (change.color !== undefined) data.color = change.color;
  if (change.icon !== undefined) data.icon = change.icon;
}

export function deleteSetQuestion(set: Pick<WaypointSet, 'name' | 'waypoints'>): string {
  return `Удалить набор "${set.name}" и все его ${set.waypoints.length} точек?`;
}

export function clearQuestion(count: number, set: Pick<WaypointSet, 'name'> | null): string {
  return `Удалить ${count} точек${set ? ` из набора "${set.name}"` : ''}?`;
}

/** Checked row positions (indices into the global waypoint list), valid and without repeats. */
export function checkedIndices(values: readonly string[], listLength: number): number[] {
  const seen = new Set<number>();
  for (const value of values) {
    const n = Number(value);
    if (Number.isInteger(n) && n >= 0 && n < listLength) seen.add(n);
  }
  return [...seen];
}
