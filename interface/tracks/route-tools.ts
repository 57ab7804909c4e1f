// The route builder's operations as the user starts them (building, editing, checkpoints,
// properties, visibility, deletion) and the one factory of routes made outside the builder.
// Each calls route-session, then redraws the line and the window.
import { appendRoute, findRoute, isValidLatLng, makeRouteRecord, type LatLngLike, type Route, type RouteOptions } from '../model';
import { closeModal, isModalOpen, openModal } from '../shell/modals';
import { setMode } from '../waypoints';
import { afterRecordDeleted, afterToolEnded, fitMapTo, leaveToolModes, showMessage, type RecordLayers } from './layer-kit';
import { redrawRoute } from './route-map';
import * as session from './route-session';
import { readRouteProps, refreshRoutePanels, routeBuildNameField, showRouteBuildName, updateRouteList } from './route-window';

const ROUTE_LAYERS: RecordLayers<Route> = {
  modes: ['route', 'routeedit'],
  windowId: 'modal-routes',
  redraw: redrawRoute,
  refreshPanels: refreshRoutePanels,
};

/** Back to the hand mode after the builder ended, unless another tool already took over. */
export function endRouteBuildMode(): void {
  leaveToolModes(ROUTE_LAYERS.modes);
}

function afterRouteChange(route: Route, redraw = true): void {
  if (redraw) redrawRoute(route);
  refreshRoutePanels();
}

// ---- building and editing ----

export function startNewRoute(): void {
  const r = session.beginNewRoute();
  if (r.previous) redrawRoute(r.previous);
  setMode('route');
  showRouteBuildName(r.route);
  refreshRoutePanels();
  closeModal('modal-routes');
  showMessage(r.message);
}

export function startRouteEdit(id?: unknown): void {
  const r = session.beginRouteEdit(id);
  if (!r.ok || !r.route) {
    showMessage(r.message);
    return;
  }
  redrawRoute(r.route);
  setMode('routeedit');
  showRouteBuildName(r.route);
  refreshRoutePanels();
  openModal('modal-routes');
  showMessage(r.message);
}

/** A cancelled build came back through undo: its mode, line and build panel. */
export function resumeRouteBuild(route: Route, mode: 'create' | 'edit'): void {
  redrawRoute(route);
  setMode(mode === 'edit' ? 'routeedit' : 'route');
  showRouteBuildName(route);
  refreshRoutePanels();
}

export function addRoutePoint(position: LatLngLike, label: string, options: { radius?: number; waypointId?: string | null }): void {
  const r = session.addRouteBuildPoint(position, label, options);
  if (!r.ok || !session.currentRouteDraw) return;
  afterRouteChange(session.currentRouteDraw);
}

export function removeRouteBuildPoint(index: number): void {
  const route = session.currentRouteDraw;
  const r = session.removeRouteBuildPoint(index);
  if (r.ok && route) afterRouteChange(route);
}

export function removeLastRouteBuildPoint(): void {
  removeRouteBuildPoint(session.routeBuildPointCount() - 1);
}

export function moveBuildPoint(index: number, direction: number): void {
  const route = session.currentRouteDraw;
  if (route && session.moveRouteBuildPoint(index, direction)) afterRouteChange(route);
}

export function finishRouteDraw(): void {
  const r = session.finishRouteBuild(routeBuildNameField()?.value);
  if (!r.ok || !r.route) {
    showMessage(r.message);
    return;
  }
  afterToolEnded(ROUTE_LAYERS, r.route, r.message, { openWindow: true, save: true });
}

export function cancelRouteDraw(): void {
  const r = session.cancelRouteBuild();
  if (r.ok) afterToolEnded(ROUTE_LAYERS, r.restored, r.message, { openWindow: true, save: false });
}

// ---- checkpoints of a saved route ----

export function moveRoutePoint(id: unknown, index: number, direction: number): void {
  if (!session.moveRoutePoint(id, index, direction)) return;
  const route = session.selectedRoute();
  if (route) afterRouteChange(route);
}

export function deleteRoutePoint(id: unknown, index: number): void {
  const r = session.deleteRoutePoint(id, index);
  const route = findRoute(Number(id));
  if (r.ok && route) afterRouteChange(route);
  showMessage(r.message);
}

export function dropRoutePoint(index: number): void {
  const dragged = session.routeDrag ? findRoute(session.routeDrag.routeId) : null;
  if (session.dropRoutePoint(index) && dragged) afterRouteChange(dragged);
}

export function setRoutePointLabel(id: number, index: number, text: string): void {
  const route = findRoute(id);
  if (route && session.updateRoutePointLabel(id, index, text)) afterRouteChange(route, false);
}

export function setRoutePointRadius(id: number, index: number, text: string): void {
  const route = findRoute(id);
  if (route && session.updateRoutePointRadius(id, index, text)) afterRouteChange(route, false);
}

// ---- the route as a whole ----

export function renameRoute(id: unknown, text: unknown): void {
  const r = session.renameRoute(id, text);
  if (!r.ok) return;
  refreshRoutePanels();
  showMessage(r.message);
}

export function applyRouteProps(): void {
  const route = session.selectedRoute();
  const r = session.applyRouteProps(route, readRouteProps());
  if (!r.ok || !route) return;
  afterRouteChange(route);
  showMessage(r.message);
}

export function toggleRouteVisible(id: unknown): void {
  const r = session.toggleRouteVisible(id);
  if (!r.ok || !r.route) return;
  afterRouteChange(r.route);
  showMessage(r.message);
}

export function toggleSelectedRouteVisible(): void {
  const route = session.selectedRoute();
  if (route) toggleRouteVisible(route.id);
}

export function centerRoute(id: unknown): void {
  fitMapTo(session.centerRoute(id));
}

export function centerSelectedRoute(): void {
  const route = session.selectedRoute();
  if (route) centerRoute(route.id);
}

export function deleteRoute(id: unknown): void {
  const r = session.deleteRoute(id);
  if (r.ok) afterRecordDeleted(ROUTE_LAYERS, r.endedBuild, r.message);
}

export function deleteSelectedRoute(): void {
  const route = session.selectedRoute();
  if (route) deleteRoute(route.id);
}

// ---- the factory ----

/**
 * The one constructor for routes made outside the build tool (file readers, automation), the
 * counterpart of createTrackFromPoints: unusable points are dropped together with their label,
 * radius and link, the route is appended and drawn unless hidden. No toast, nothing saved.
 */
export function createRouteFromPoints(
  points: readonly unknown[],
  name?: unknown,
  labels: readonly unknown[] = [],
  options: RouteOptions = {},
): Route {
  const source = Array.isArray(points) ? points : [];
  const radii = Array.isArray(options.pointRadii) ? (options.pointRadii as unknown[]) : [];
  const links = Array.isArray(options.pointWaypointIds) ? (options.pointWaypointIds as unknown[]) : [];
  const keep: LatLngLike[] = [];
  const keptLabels: string[] = [];
  const keptRadii: number[] = [];
  const keptLinks: (string | null)[] = [];
  source.forEach((p, i) => {
    const q = p as Partial<LatLngLike> | null;
    const lat = Number(q?.lat);
    const lng = Number(q?.lng);
    if (!isValidLatLng(lat, lng)) return;
    keep.push({ lat, lng });
    keptLabels.push(typeof labels[i] === 'string' ? (labels[i] as string) : '');
    const r = Number(radii[i]);
    keptRadii.push(Number.isFinite(r) && r > 0 ? r : 0);
    keptLinks.push(typeof links[i] === 'string' && links[i] !== '' ? (links[i] as string) : null);
  });
  const route = makeRouteRecord(keep, name, keptLabels, { ...options, pointRadii: keptRadii, pointWaypointIds: keptLinks });
  appendRoute(route);
  redrawRoute(route);
  if (isModalOpen('modal-routes')) updateRouteList();
  return route;
}
