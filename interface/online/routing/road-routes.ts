// The road routes built since the routing window opened: records, the active one, visibility,
// deletion, the line styles of each state and the track a route becomes. Pure (no map, no DOM).
import type { LatLngLike } from '../../model';
import type { RouteGeometry } from './query';
import { buildOsrmRouteName } from './text';

export const OSRM_ROUTE_COLORS = ['#4adf7a', '#df7a4a', '#df4adf', '#df4a4a', '#4adfe0'] as const;
export const OSRM_OUTLINE_COLOR = '#102844';
export const OSRM_MARKER_COLORS = { A: '#4adf7a', B: '#e07070' } as const;

export interface RoadRoute {
  id: number;
  name: string;
  fromLabel: string;
  toLabel: string;
  fromLatLng: LatLngLike;
  toLatLng: LatLngLike;
  coords: LatLngLike[];
  distance: number;
  duration: number;
  color: string;
  visible: boolean;
}

export interface RoadRouteList {
  /** Newest first. */
  items: RoadRoute[];
  activeId: number | null;
  nextId: number;
}

export function createRoadRouteList(): RoadRouteList {
  return { items: [], activeId: null, nextId: 1 };
}

export interface BuildInput {
  fromLabel: string;
  toLabel: string;
  from: LatLngLike;
  to: LatLngLike;
  /** The road-route colour setting: the first route's colour. */
  mainColor: string;
}

/**
 * Road routes of one answer, put in front of the list in answer order; the first becomes active.
 * Returns the new routes (none when the answer had none).
 */
export function addRoadRoutes(list: RoadRouteList, geometries: readonly RouteGeometry[], input: BuildInput): RoadRoute[] {
  const made = geometries.map((g, k) => ({
    id: list.nextId++,
    name: buildOsrmRouteName(input.fromLabel, input.toLabel, k + 1, geometries.length),
    fromLabel: input.fromLabel,
    toLabel: input.toLabel,
    fromLatLng: { lat: input.from.lat, lng: input.from.lng },
    toLatLng: { lat: input.to.lat, lng: input.to.lng },
    coords: g.coords.map((p) => ({ lat: p.lat, lng: p.lng })),
    distance: g.distance,
    duration: g.duration,
    color: k === 0 ? input.mainColor : OSRM_ROUTE_COLORS[(k - 1) % OSRM_ROUTE_COLORS.length],
    visible: true,
  }));
  if (made.length === 0) return made;
  list.items.unshift(...made);
  list.activeId = made[0].id;
  return made;
}

export function findRoadRoute(list: RoadRouteList, id: unknown): RoadRoute | null {
  return list.items.find((r) => r.id === id) ?? null;
}

/** The active route while it is visible (what the info block shows), else null. */
export function activeVisibleRoute(list: RoadRouteList): RoadRoute | null {
  const r = findRoadRoute(list, list.activeId);
  return r && r.visible ? r : null;
}

function firstVisible(list: RoadRouteList, except: number | null): number | null {
  return list.items.find((r) => r.visible && r.id !== except)?.id ?? null;
}

/** Makes a route active, hidden or not. False when there is no such route. */
export function selectRoadRoute(list: RoadRouteList, id: unknown): boolean {
  const r = findRoadRoute(list, id);
  if (!r) return false;
  list.activeId = r.id;
  return true;
}

/**
 * Hiding the active route hands the activity to the first other visible route (or none); showing a
 * route while none is active makes it active.
 */
export function toggleRoadRouteVisible(list: RoadRouteList, id: unknown): RoadRoute | null {
  const r = findRoadRoute(list, id);
  if (!r) return null;
  r.visible = !r.visible;
  if (!r.visible && list.activeId === r.id) list.activeId = firstVisible(list, r.id);
  else if (r.visible && list.activeId === null) list.activeId = r.id;
  return r;
}

/** Removes a route; when it was active, the first visible remaining one becomes active (or none). */
export function deleteRoadRoute(list: RoadRouteList, id: unknown): RoadRoute | null {
  const index = list.items.findIndex((r) => r.id === id);
  if (index < 0) return null;
  const [r] = list.items.splice(index, 1);
  if (list.activeId === r.id) list.activeId = firstVisible(list, null);
  return r;
}

/** Removes every route; the ids go on counting. */
export function clearRoadRoutes(list: RoadRouteList): RoadRoute[] {
  const removed = list.items.splice(0);
  list.activeId = null;
  return removed;
}

export interface RoadRouteStyle {
  /** Null: the lines are off the map. */
  outline: { weight: number; opacity: number } | null;
  main: { weight: number; opacity: number; dashArray: string | null } | null;
  markers: boolean;
  /** Both lines are brought in front of the others. */
  front: boolean;
}

export function roadRouteStyle(route: Pick<RoadRoute, 'id' | 'visible'>, activeId: number | null): RoadRouteStyle {
  if (!route.visible) return { outline: null, main: null, markers: false, front: false };
  if (route.id === activeId) {
    return { outline: { weight: 8, opacity: 0.58 }, main: { weight: 4, opacity: 0.95, dashArray: null }, markers: true, front: true };
  }
  return { outline: { weight: 6, opacity: 0.2 }, main: { weight: 3, opacity: 0.55, dashArray: '12 8' }, markers: false, front: false };
}

export interface RoadRouteTrack {
  points: LatLngLike[];
  name: string;
  options: { color: string; width: number; pointSize: number };
}

/** The track "💾 В треки" makes: copies of the route's positions, its name and colour, width 4, no point markers. */
export function roadRouteTrack(route: RoadRoute): RoadRouteTrack {
  return {
    points: route.coords.map((p) => ({ lat: p.lat, lng: p.lng })),
    name: route.name,
    options: { color: route.color, width: 4, pointSize: 0 },
  };
}
