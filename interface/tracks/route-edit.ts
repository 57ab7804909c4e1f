// Checkpoint lists of a route as data: the state copy that cancelling an edit puts back, and
// the edits that keep `points`, `labels`, `pointRadii` and `pointWaypointIds` in step. Every
// function takes any input without throwing; an unknown index changes nothing.
import {
  defaultCheckpointLabel,
  normalizeRoutePointRadii,
  normalizeRoutePointWaypointIds,
  routeWidth,
  SOURCE_DESKTOP,
  touchRoute,
} from '../model';
import type { LatLngLike, Route, RouteStateCopy } from '../model';
import { isPointIndex } from './geometry';

export type { RouteStateCopy };

function copyPoint(p: LatLngLike): LatLngLike {
  return { lat: p?.lat, lng: p?.lng };
}

function isRoute(route: unknown): route is Route {
  return !!route && typeof route === 'object' && Array.isArray((route as Route).points);
}

/** Makes the four checkpoint lists as long as `points` (labels default to КП<i+1>). */
export function normalizeRouteLists(route: Route): void {
  if (!isRoute(route)) return;
  const n = route.points.length;
  const labels = Array.isArray(route.labels) ? route.labels : [];
  route.labels = route.points.map((_, i) => {
    const l = labels[i];
    return typeof l === 'string' && l !== '' ? l : defaultCheckpointLabel(i);
  });
  normalizeRoutePointRadii(route, n);
  normalizeRoutePointWaypointIds(route, n);
}

/** The copy taken when editing starts. */
export function cloneRouteState(route: Route): RouteStateCopy {
  return {
    name: route.name,
    color: route.color,
    width: route.width,
    dashArray: typeof route.dashArray === 'string' ? route.dashArray : '',
    visible: route.visible !== false,
    points: (route.points ?? []).map(copyPoint),
    labels: [...(route.labels ?? [])],
    pointRadii: [...(route.pointRadii ?? [])],
    pointWaypointIds: [...(route.pointWaypointIds ?? [])],
    createdAt: route.createdAt,
    updatedAt: route.updatedAt,
    source: route.source || SOURCE_DESKTOP,
    syncedAt: route.syncedAt ?? null,
  };
}

/** Puts a copy back (as copies again, so it can be used twice), lists normalised. */
export function restoreRouteState(route: Route, copy: RouteStateCopy): void {
  if (!isRoute(route) || !copy || typeof copy !== 'object') return;
  route.name = copy.name;
  route.color = copy.color;
  route.width = copy.width;
  route.dashArray = copy.dashArray;
  route.visible = copy.visible !== false;
  route.points = (copy.points ?? []).map(copyPoint);
  route.labels = [...(copy.labels ?? [])];
  route.pointRadii = [...(copy.pointRadii ?? [])];
  route.pointWaypointIds = [...(copy.pointWaypointIds ?? [])];
  route.createdAt = copy.createdAt;
  route.updatedAt = copy.updatedAt;
  route.source = copy.source || SOURCE_DESKTOP;
  route.syncedAt = copy.syncedAt ?? null;
  normalizeRouteLists(route);
}

function radiusOption(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : 0;
}

function waypointIdOption(value: unknown): string | null {
  if (value === null || value === undefined) return null;
  if (typeof value !== 'string' && typeof value !== 'number') return null;
  const s = String(value).trim();
  return s === '' ? null : s;
}

/** Options of an appended checkpoint. */
export interface CheckpointOptions {
  radius?: unknown;
  waypointId?: unknown;
}

/**
 * Appends a checkpoint: label given or КП<n+1>, radius when a finite number above 0 (else
 * 0), the linked waypoint id as text (else null). Touches. False for an unusable position.
 */
export function appendCheckpoint(route: Route, position: LatLngLike, label?: unknown, options: CheckpointOptions = {}): boolean {
  if (!isRoute(route) || !position || !Number.isFinite(position.lat) || !Number.isFinite(position.lng)) return false;
  normalizeRouteLists(route);
  const n = route.points.length;
  route.points.push({ lat: position.lat, lng: position.lng });
  route.labels.push(typeof label === 'string' && label !== '' ? label : defaultCheckpointLabel(n));
  route.pointRadii.push(radiusOption(options?.radius));
  route.pointWaypointIds.push(waypointIdOption(options?.waypointId));
  touchRoute(route);
  return true;
}

/** Removes checkpoint `index` from the four lists (no minimum); touches. */
export function removeCheckpoint(route: Route, index: number): boolean {
  if (!isRoute(route) || !isPointIndex(route.points, index)) return false;
  normalizeRouteLists(route);
  route.points.splice(index, 1);
  route.labels.splice(index, 1);
  route.pointRadii.splice(index, 1);
  route.pointWaypointIds.splice(index, 1);
  touchRoute(route);
  return true;
}

/**
 * Moves checkpoint `from` so that it ends exactly at `to` (clamped to the list), taking its
 * label, radius and waypoint link along; labels are not renumbered. An unknown source or an
 * unchanged position does nothing. Touches; true when the order changed.
 */
export function reorderRoutePoint(route: Route, from: number, to: number): boolean {
  if (!isRoute(route) || !isPointIndex(route.points, from)) return false;
  if (typeof to !== 'number' || Number.isNaN(to)) return false;
  const n = route.points.length;
  const target = Math.min(Math.max(Math.trunc(to), 0), n - 1);
  if (target === from) return false;
  normalizeRouteLists(route);
  const lists: unknown[][] = [route.points, route.labels, route.pointRadii, route.pointWaypointIds];
  for (const list of lists) {
    const [item] = list.splice(from, 1);
    list.splice(target, 0, item);
  }
  touchRoute(route);
  return true;
}

/** An arrow of a checkpoint row: one place up (−1) or down (+1). */
export function moveCheckpoint(route: Route, index: number, direction: number): boolean {
  if (direction !== 1 && direction !== -1) return false;
  return reorderRoutePoint(route, index, index + direction);
}

/** A label field: trimmed text, or КП<i+1> when empty. Touches. */
export function setCheckpointLabel(route: Route, index: number, text: unknown): boolean {
  if (!isRoute(route) || !isPointIndex(route.points, index)) return false;
  normalizeRouteLists(route);
  const t = typeof text === 'string' ? text.trim() : '';
  route.labels[index] = t !== '' ? t : defaultCheckpointLabel(index);
  touchRoute(route);
  return true;
}

/** A radius field: max(0, the integer read from the text), 0 when unreadable. Touches. */
export function setCheckpointRadius(route: Route, index: number, text: unknown): boolean {
  if (!isRoute(route) || !isPointIndex(route.points, index)) return false;
  normalizeRouteLists(route);
  const n = typeof text === 'number' ? Math.trunc(text) : parseInt(String(text ?? '').trim(), 10);
  route.pointRadii[index] = Number.isFinite(n) && n > 0 ? n : 0;
  touchRoute(route);
  return true;
}

/** The dash choices of the properties block (value, label). */
export const ROUTE_DASH_CHOICES: readonly { value: string; label: string }[] = Object.freeze([
  { value: '8 4', label: 'Пунктир' },
  { value: '', label: 'Сплошная' },
  { value: '3 6', label: 'Редкий пунктир' },
  { value: '2 8', label: 'Точки' },
]);

/** The choice that shows a pattern; a pattern that is none of the four shows (and applies as) solid. */
export function routeDashChoice(pattern: unknown): string {
  const p = typeof pattern === 'string' ? pattern : '';
  return ROUTE_DASH_CHOICES.some((c) => c.value === p) ? p : '';
}

export const ROUTE_LINE_OPACITY = 0.9;

/** Line style of a route: its colour, width (3 when missing or zero), opacity 0.9, its pattern (null: solid). */
export function routeLineStyle(route: Pick<Route, 'color' | 'width' | 'dashArray'>): {
  color: string;
  weight: number;
  opacity: number;
  dashArray: string | null;
} {
  const dash = typeof route?.dashArray === 'string' && route.dashArray.trim() !== '' ? route.dashArray : null;
  return { color: route?.color || '#4a8adf', weight: routeWidth(route ?? {}), opacity: ROUTE_LINE_OPACITY, dashArray: dash };
}
