// Checkpoint route records: construction defaults, the parallel-list invariant, the
// effective capture radius of a checkpoint and its linked waypoint. Building and editing
// belong to the route tool.
import { parseStrictNumber } from './numbers';
import { distanceMeters } from './geo';
import { ensureRouteMeta, normalizeIso } from './meta';
import { modelEvents } from './events';
import { lists, takeRouteId } from './state';
import type { LatLngLike, Route, Waypoint } from './types';
import { DEFAULT_WAYPOINT_RADIUS } from './waypoints';

export const ROUTE_PALETTE: readonly string[] = ['#df4a4a', '#4a8adf', '#dfdf4a', '#4adf7a', '#df7a4a', '#df4adf'];
export const DEFAULT_ROUTE_WIDTH = 3;
export const DEFAULT_ROUTE_DASH = '8 4';
/** A waypoint this close to a checkpoint may be the one it was taken from. */
export const ROUTE_POINT_MATCH_DISTANCE_M = 2;

/** Colour of a route that was given none: palette entry (id − 1) mod 6. */
export function routePaletteColor(id: number): string {
  const n = ROUTE_PALETTE.length;
  return ROUTE_PALETTE[(((id - 1) % n) + n) % n];
}

/** Label of a checkpoint that was given none, by 0-based position: КП1, КП2… */
export function defaultCheckpointLabel(index: number): string {
  return `КП${index + 1}`;
}

/** Line width as drawn: a missing, zero or unusable width reads as 3. */
export function routeWidth(route: { width?: unknown }): number {
  const w = route.width;
  return typeof w === 'number' && Number.isFinite(w) && w > 0 ? w : DEFAULT_ROUTE_WIDTH;
}

function countFor(route: Route, count?: unknown): number {
  return typeof count === 'number' && Number.isInteger(count) && count >= 0 ? count : (route.points?.length ?? 0);
}

function radiusEntry(value: unknown): number {
  const n = parseStrictNumber(value);
  return n !== null && n > 0 ? n : 0;
}

function waypointIdEntry(value: unknown): string | null {
  if (value === null || value === undefined) return null;
  if (typeof value !== 'string' && typeof value !== 'number') return null;
  const s = String(value).trim();
  return s === '' ? null : s;
}

/** Makes `pointRadii` exactly `count` long (default: the point count); unusable or non-positive entries become 0. */
export function normalizeRoutePointRadii(route: Route, count?: number): number[] {
  if (!route || typeof route !== 'object') return [];
  const n = countFor(route, count);
  const given = Array.isArray(route.pointRadii) ? route.pointRadii : [];
  const out: number[] = [];
  for (let i = 0; i < n; i++) out.push(radiusEntry(given[i]));
  route.pointRadii = out;
  return out;
}

/** Makes `pointWaypointIds` exactly `count` long; entries are trimmed text, and missing or empty ones null. */
export function normalizeRoutePointWaypointIds(route: Route, count?: number): (string | null)[] {
  if (!route || typeof route !== 'object') return [];
  const n = countFor(route, count);
  const given = Array.isArray(route.pointWaypointIds) ? route.pointWaypointIds : [];
  const out: (string | null)[] = [];
  for (let i = 0; i < n; i++) out.push(waypointIdEntry(given[i]));
  route.pointWaypointIds = out;
  return out;
}

/**
 * The waypoint a checkpoint was taken from: by its stored id; otherwise, among waypoints
 * within 2 m, the first whose name equals the label (trimmed, any case), else the nearest.
 */
export function findWaypointForRoutePoint(
  route: Route,
  index: number,
  candidates: readonly Waypoint[] = lists.waypoints,
): Waypoint | null {
  if (!route || typeof route !== 'object' || !Number.isInteger(index) || index < 0) return null;
  const id = waypointIdEntry(route.pointWaypointIds?.[index]);
  if (id !== null) {
    const byId = candidates.find((wp) => waypointIdEntry(wp.wpData.id) === id);
    if (byId) return byId;
  }
  const point = route.points?.[index];
  if (!point || !Number.isFinite(point.lat) || !Number.isFinite(point.lng)) return null;
  const rawLabel = route.labels?.[index];
  const label = typeof rawLabel === 'string' ? rawLabel.trim().toLowerCase() : '';
  let nearest: Waypoint | null = null;
  let nearestDistance = Infinity;
  for (const wp of candidates) {
    const d = distanceMeters(point, wp.wpData);
    if (!(d <= ROUTE_POINT_MATCH_DISTANCE_M)) continue;
    if (label !== '' && typeof wp.wpData.name === 'string' && wp.wpData.name.trim().toLowerCase() === label) {
      return wp;
    }
    if (d < nearestDistance) {
      nearest = wp;
      nearestDistance = d;
    }
  }
  return nearest;
}

/**
 * Effective capture radius of a checkpoint in metres: its own radius, else its linked
 * waypoint's, else the fallback (the given one when above 0, else 30).
 */
export function getRoutePointRadius(
  route: Route,
  index: number,
  fallbackRadius?: unknown,
  candidates: readonly Waypoint[] = lists.waypoints,
): number {
  const fallback =
    typeof fallbackRadius === 'number' && Number.isFinite(fallbackRadius) && fallbackRadius > 0
      ? fallbackRadius
      : DEFAULT_WAYPOINT_RADIUS;
  if (!route || typeof route !== 'object') return fallback;
  const radii = normalizeRoutePointRadii(route);
  const own = radii[index];
  if (typeof own === 'number' && own > 0) return own;
  const wp = findWaypointForRoutePoint(route, index, candidates);
  const r = wp?.wpData.radius;
  if (typeof r === 'number' && Number.isFinite(r) && r > 0) return r;
  return fallback;
}

export interface RouteOptions {
  id?: unknown;
  color?: unknown;
  width?: unknown;
  /** Present (even empty) means the caller chose the pattern; absent gives "8 4". */
  dashArray?: unknown;
  pointRadii?: unknown;
  pointWaypointIds?: unknown;
  visible?: unknown;
  createdAt?: unknown;
  updatedAt?: unknown;
  source?: unknown;
  syncedAt?: unknown;
}

/**
 * A new route record (not yet in the list), with the id rule of tracks, palette colour,
 * width 3, dash "8 4" unless a pattern was given, labels КП1… where none is given, and
 * the radius and waypoint lists normalised to the point count.
 */
export function makeRouteRecord(
  points: readonly LatLngLike[],
  name?: unknown,
  labels?: readonly unknown[] | null,
  options: RouteOptions = {},
): Route {
  const id = takeRouteId(options.id);
  const pts = [...(points ?? [])];
  const givenLabels = Array.isArray(labels) && labels.length > 0 ? labels : [];
  const dash = 'dashArray' in options ? options.dashArray : DEFAULT_ROUTE_DASH;
  const record = {
    id,
    name: typeof name === 'string' && name.trim() !== '' ? name : `Маршрут ${id}`,
    color: typeof options.color === 'string' && options.color !== '' ? options.color : routePaletteColor(id),
    width: routeWidth(options),
    dashArray: typeof dash === 'string' ? dash : '',
    points: pts,
    labels: pts.map((_, i) => {
      const l = givenLabels[i];
      return typeof l === 'string' && l !== '' ? l : defaultCheckpointLabel(i);
    }),
    pointRadii: Array.isArray(options.pointRadii) ? [...options.pointRadii] : [],
    pointWaypointIds: Array.isArray(options.pointWaypointIds) ? [...options.pointWaypointIds] : [],
    visible: options.visible !== false,
    view: {},
    createdAt: options.createdAt,
    updatedAt: options.updatedAt,
    source: options.source,
    syncedAt: options.syncedAt === undefined ? null : normalizeIso(options.syncedAt),
  } as unknown as Route;
  normalizeRoutePointRadii(record);
  normalizeRoutePointWaypointIds(record);
  return ensureRouteMeta(record);
}

export function findRoute(id: unknown): Route | null {
  return lists.routes.find((r) => r.id === id) ?? null;
}

/** Appends a route to the list (once). */
export function appendRoute(route: Route): void {
  if (!lists.routes.includes(route)) lists.routes.push(route);
}

/**
 * Brings a route that left the list back at an index clamped to the list (a non-integer index
 * appends), unless it is in the list or its id is taken by another route; its id stays reserved.
 */
export function restoreRouteRecordAt(route: Route, index: unknown): boolean {
  if (!route || lists.routes.includes(route) || findRoute(route.id)) return false;
  takeRouteId(route.id);
  const at =
    typeof index === 'number' && Number.isInteger(index) ? Math.min(Math.max(index, 0), lists.routes.length) : lists.routes.length;
  lists.routes.splice(at, 0, route);
  return true;
}

/** Takes a route out of the list; false when it was not there. */
export function removeRouteRecord(route: Route): boolean {
  const i = lists.routes.indexOf(route);
  if (i < 0) return false;
  lists.routes.splice(i, 1);
  modelEvents.emit('routeRemoved', route);
  return true;
}

/** Empties the route list (before a snapshot is applied). */
export function clearRoutes(): void {
  for (const r of [...lists.routes]) removeRouteRecord(r);
}
