// The route builder's state (selection, the route being built, its session) and the data side
// of the route window's operations. Each operation changes the model and answers what happened
// and which toast to show; the route layer draws, switches the mode and renders the lists.
//
// The route layer must call `forgetRoute` from the model's `routeRemoved` view hook and
// `installRouteBuilderUndo` once at start-up.
import {
  appendRoute,
  findRoute,
  fitToLatLngs,
  makeRouteRecord,
  pushUndo,
  registerUndoHandler,
  removeRouteRecord,
  restoreRouteRecordAt,
  routes,
  touchRoute,
} from '../model';
import type { FitRequest, LatLngLike, Route, UndoEntryOf, Waypoint } from '../model';
import { fixed } from './format';
import { routeLen } from './geometry';
import {
  appendCheckpoint,
  cloneRouteState,
  moveCheckpoint,
  removeCheckpoint,
  reorderRoutePoint,
  restoreRouteState,
  routeDashChoice,
  setCheckpointLabel,
  setCheckpointRadius,
} from './route-edit';
import type { CheckpointOptions, RouteStateCopy } from './route-edit';

export const MSG_ROUTE_STARTED = '⚑ Кликайте по точкам (КП) для добавления в маршрут. Двойной клик — завершить';
export const MSG_ROUTE_EDIT_STARTED = 'Режим редактирования маршрута: клик по карте или точке добавляет КП, двойной клик — сохранить';
export const MSG_SELECT_ROUTE = 'Сначала выберите маршрут';
export const MSG_FINISH_CURRENT_ROUTE_EDIT = 'Сначала завершите текущее редактирование маршрута';
export const MSG_ROUTE_NEEDS_TWO = '⚠ Нужно минимум 2 КП';
export const MSG_ROUTE_MIN_TWO = 'Минимум 2 точки в маршруте';
export const MSG_ROUTE_CLICK_WAYPOINTS = '⚠ Кликайте по существующим точкам (КП)';
export const MSG_ROUTE_EDIT_CANCELLED = 'Редактирование маршрута отменено';
export const MSG_ROUTE_CREATE_CANCELLED = 'Создание маршрута отменено';
export const MSG_ROUTE_POINT_DELETED = 'Точка маршрута удалена';
export const MSG_ROUTE_PROPS_APPLIED = 'Свойства маршрута обновлены';
export const MSG_ROUTE_DELETED = 'Маршрут удалён';
export const UNDO_ADD_ROUTE_POINT_MESSAGE = '↩ Отменено: точка маршрута';
export const UNDO_CANCEL_ROUTE_CREATE_MESSAGE = '↩ Создание маршрута восстановлено';
export const UNDO_CANCEL_ROUTE_EDIT_MESSAGE = '↩ Редактирование маршрута восстановлено';

export interface RouteOutcome {
  ok: boolean;
  message: string | null;
}

export type RouteSession = { mode: 'create' } | { mode: 'edit'; snapshot: RouteStateCopy };

/** Id of the route whose properties are shown and whose checkpoints are expanded, or null. */
export let selectedRouteId: number | null = null;
/** The route being built (new) or edited, or null. */
export let currentRouteDraw: Route | null = null;
/** How it is being built; an edit carries the copy that cancel puts back. */
export let currentRouteSession: RouteSession | null = null;
/** The checkpoint row being dragged in the list, or null. */
export let routeDrag: { routeId: number; index: number } | null = null;

function inList(route: Route | null | undefined): route is Route {
  return !!route && routes.includes(route);
}

function fail(message: string | null = null): RouteOutcome {
  return { ok: false, message };
}

/** A route is being built (new or edited). */
export function isRouteBuilding(): boolean {
  return currentRouteDraw !== null;
}

/** A route is being built and the mode is "route" or "routeedit": waypoint clicks become checkpoints. */
export function isRouteCaptureMode(mode: string): boolean {
  return currentRouteDraw !== null && (mode === 'route' || mode === 'routeedit');
}

export function routeBuildPointCount(): number {
  return currentRouteDraw?.points.length ?? 0;
}

/** The map menu's "↩ Убрать последнюю точку маршрута" shows in capture mode with at least one checkpoint. */
export function showsUndoRoutePointEntry(mode: string): boolean {
  return isRouteCaptureMode(mode) && routeBuildPointCount() > 0;
}

export function selectedRoute(): Route | null {
  return selectedRouteId === null ? null : findRoute(selectedRouteId);
}

/** Selects an existing route; an unknown id changes nothing and gives null. */
export function selectRouteById(id: unknown): Route | null {
  const route = findRoute(id);
  if (route) selectedRouteId = route.id;
  return route;
}

export function clearRouteSelection(): void {
  selectedRouteId = null;
}

/**
 * The list's empty and stale-selection rules: with no route the selection is cleared, and a
 * selected id that no longer exists is cleared. Returns the selected route.
 */
export function reconcileRouteSelection(): Route | null {
  const route = selectedRoute();
  if (!route) selectedRouteId = null;
  return route;
}

/** Drops every reference of the builder to a route that left the list. */
export function forgetRoute(route: Route | null | undefined): { endedBuild: boolean; wasSelected: boolean } {
  if (!route) return { endedBuild: false, wasSelected: false };
  let endedBuild = false;
  if (currentRouteDraw === route) {
    currentRouteDraw = null;
    currentRouteSession = null;
    endedBuild = true;
  }
  if (routeDrag?.routeId === route.id) routeDrag = null;
  const wasSelected = selectedRouteId === route.id;
  if (wasSelected) selectedRouteId = null;
  return { endedBuild, wasSelected };
}

// ---- building ----

/**
 * Creates "Маршрут <id>" in the list and builds it. A route that was being built stays as it
 * is at this moment (an edited one keeps its changes).
 */
export function beginNewRoute(): RouteOutcome & { route: Route; previous: Route | null } {
  const previous = currentRouteDraw;
  const route = makeRouteRecord([], undefined, null);
  appendRoute(route);
  currentRouteDraw = route;
  currentRouteSession = { mode: 'create' };
  return { ok: true, message: MSG_ROUTE_STARTED, route, previous };
}

/**
 * Edits the checkpoints of a route (default the selected one): it becomes the one being built
 * and selected, with a copy for cancel. Its `visible` flag is left alone; the layer shows its
 * line while it is edited.
 */
export function beginRouteEdit(id?: unknown): RouteOutcome & { route: Route | null } {
  const route = id === undefined ? selectedRoute() : findRoute(id);
  if (!route) return { ...fail(MSG_SELECT_ROUTE), route: null };
  if (currentRouteDraw) return { ...fail(MSG_FINISH_CURRENT_ROUTE_EDIT), route: null };
  currentRouteDraw = route;
  currentRouteSession = { mode: 'edit', snapshot: cloneRouteState(route) };
  selectedRouteId = route.id;
  return { ok: true, message: MSG_ROUTE_EDIT_STARTED, route };
}

/** Appends a checkpoint to the route being built, with its "addRoutePoint" undo entry. */
export function addRouteBuildPoint(position: LatLngLike, label?: unknown, options: CheckpointOptions = {}): RouteOutcome & { firstPoint: boolean } {
  const route = currentRouteDraw;
  if (!inList(route) || !appendCheckpoint(route, position, label, options)) return { ...fail(), firstPoint: false };
  pushUndo({ type: 'addRoutePoint' });
  return { ok: true, message: null, firstPoint: route.points.length === 1 };
}

/** A waypoint click in capture mode: its position, name, radius and id. */
export function captureWaypoint(wp: Waypoint): RouteOutcome & { firstPoint: boolean } {
  const d = wp?.wpData;
  if (!d) return { ...fail(), firstPoint: false };
  return addRouteBuildPoint({ lat: d.lat, lng: d.lng }, d.name, { radius: d.radius, waypointId: d.id });
}

/**
 * A plain map click while building: in "routeedit" a free checkpoint КП<n+1> (no radius, no
 * link); in "route" only the warning.
 */
export function routeMapClick(mode: string, position: LatLngLike): RouteOutcome & { firstPoint: boolean } {
  if (!currentRouteDraw) return { ...fail(), firstPoint: false };
  if (mode === 'route') return { ...fail(MSG_ROUTE_CLICK_WAYPOINTS), firstPoint: false };
  if (mode !== 'routeedit') return { ...fail(), firstPoint: false };
  return addRouteBuildPoint(position);
}

/** Removes a checkpoint of the route being built (no minimum). `empty`: no checkpoint is left, the line goes. */
export function removeRouteBuildPoint(index: number): RouteOutcome & { empty: boolean } {
  const route = currentRouteDraw;
  if (!inList(route) || !removeCheckpoint(route, index)) return { ...fail(), empty: false };
  return { ok: true, message: null, empty: route.points.length === 0 };
}

export function removeLastRouteBuildPoint(): RouteOutcome & { empty: boolean } {
  return removeRouteBuildPoint(routeBuildPointCount() - 1);
}

/** "↑"/"↓" of the build list. */
export function moveRouteBuildPoint(index: number, direction: number): boolean {
  const route = currentRouteDraw;
  return inList(route) && moveCheckpoint(route, index, direction);
}

/** Ends building with at least 2 checkpoints; the name field's trimmed text renames it when not empty. */
export function finishRouteBuild(nameText?: unknown): RouteOutcome & { route: Route | null } {
  const route = currentRouteDraw;
  const session = currentRouteSession;
  if (!route) return { ...fail(), route: null };
  if (route.points.length < 2) return { ...fail(MSG_ROUTE_NEEDS_TWO), route };
  const name = typeof nameText === 'string' ? nameText.trim() : '';
  if (name !== '') route.name = name;
  touchRoute(route);
  currentRouteDraw = null;
  currentRouteSession = null;
  selectedRouteId = route.id;
  const figures = `${route.name} · ${fixed(routeLen(route), 1)} км · ${route.points.length} КП`;
  const edited = session?.mode === 'edit';
  return { ok: true, message: edited ? `✓ Маршрут обновлён: ${figures}` : `✓ Маршрут: ${figures}`, route };
}

/**
 * Abandons building: an edited route gets its copy back exactly (`restored`); a new route
 * leaves the list (`removed`; its id stays used).
 */
export function cancelRouteBuild(): RouteOutcome & { removed: Route | null; restored: Route | null } {
  const route = currentRouteDraw;
  const session = currentRouteSession;
  if (!route) return { ...fail(), removed: null, restored: null };
  rememberCancel(route, session);
  currentRouteDraw = null;
  currentRouteSession = null;
  if (session?.mode === 'edit') {
    restoreRouteState(route, session.snapshot);
    return { ok: true, message: MSG_ROUTE_EDIT_CANCELLED, removed: null, restored: route };
  }
  if (selectedRouteId === route.id) selectedRouteId = null;
  removeRouteRecord(route);
  return { ok: true, message: MSG_ROUTE_CREATE_CANCELLED, removed: route, restored: null };
}

/** What building can change of a route, without the metadata every change touches. */
function contentOf(copy: RouteStateCopy): string {
  const { createdAt, updatedAt, source, syncedAt, ...content } = copy;
  return JSON.stringify(content);
}

/**
 * Pushes the "cancelRouteBuild" entry when cancelling throws work away: a new route with
 * checkpoints, or an edit that changed the route.
 */
function rememberCancel(route: Route, session: RouteSession | null): void {
  const built = cloneRouteState(route);
  const editCopy = session?.mode === 'edit' ? session.snapshot : null;
  if (editCopy ? contentOf(built) === contentOf(editCopy) : built.points.length === 0) return;
  pushUndo({ type: 'cancelRouteBuild', route, built, editCopy, index: routes.indexOf(route) });
}

/**
 * Undo of a cancel: building is back on the route with the checkpoints it had when it was
 * cancelled (a new route returns to its list position). While another route is being built the
 * entry stays on the stack and the refusal is shown; a route that is gone (or whose id another
 * route took) drops it.
 */
function undoCancelRouteBuild(entry: UndoEntryOf<'cancelRouteBuild'>, resumed: (route: Route, mode: 'create' | 'edit') => void): string | null {
  const { route, built, editCopy } = entry;
  if (!route || !built) return null;
  if (currentRouteDraw) {
    pushUndo(entry);
    return MSG_FINISH_CURRENT_ROUTE_EDIT;
  }
  if (editCopy) {
    if (!inList(route)) return null;
  } else if (!restoreRouteRecordAt(route, entry.index)) {
    return null;
  }
  restoreRouteState(route, built);
  currentRouteDraw = route;
  currentRouteSession = editCopy ? { mode: 'edit', snapshot: editCopy } : { mode: 'create' };
  if (editCopy) selectedRouteId = route.id;
  try {
    resumed(route, editCopy ? 'edit' : 'create');
  } catch (err) {
    console.warn('Route redraw after undo failed:', err);
  }
  return editCopy ? UNDO_CANCEL_ROUTE_EDIT_MESSAGE : UNDO_CANCEL_ROUTE_CREATE_MESSAGE;
}

/**
 * Installs the route builder's undo kinds. "addRoutePoint" removes the last checkpoint of the
 * route being built, if any (`changed` lets the route layer redraw it); "cancelRouteBuild" brings
 * a cancelled build back (`resumed` lets the layer switch the mode and redraw).
 */
export function installRouteBuilderUndo(
  changed: (route: Route, empty: boolean) => void = () => {},
  resumed: (route: Route, mode: 'create' | 'edit') => void = () => {},
): void {
  registerUndoHandler('cancelRouteBuild', (entry) => undoCancelRouteBuild(entry, resumed));
  registerUndoHandler('addRoutePoint', () => {
    const route = currentRouteDraw;
    if (route && route.points.length > 0) {
      const { ok, empty } = removeLastRouteBuildPoint();
      if (ok) {
        try {
          changed(route, empty);
        } catch (err) {
          console.warn('Route redraw after undo failed:', err);
        }
      }
    }
    return UNDO_ADD_ROUTE_POINT_MESSAGE;
  });
}

// ---- list operations on any route ----

/** "↑"/"↓" of a checkpoint row; the route becomes selected when it changed. */
export function moveRoutePoint(id: unknown, index: number, direction: number): boolean {
  const route = findRoute(id);
  if (!route || !moveCheckpoint(route, index, direction)) return false;
  selectedRouteId = route.id;
  return true;
}

/** Starts dragging a checkpoint row. */
export function beginRoutePointDrag(id: unknown, index: number): boolean {
  const route = findRoute(id);
  if (!route || !Number.isInteger(index) || index < 0 || index >= route.points.length) {
    routeDrag = null;
    return false;
  }
  routeDrag = { routeId: route.id, index };
  return true;
}

/** Dropping on a row: the dragged checkpoint of the dragged row's route goes to that row's index. */
export function dropRoutePoint(targetIndex: number): boolean {
  const drag = routeDrag;
  routeDrag = null;
  if (!drag) return false;
  const route = findRoute(drag.routeId);
  if (!route || !reorderRoutePoint(route, drag.index, targetIndex)) return false;
  selectedRouteId = route.id;
  return true;
}

export function cancelRoutePointDrag(): void {
  routeDrag = null;
}

/** "✕" of a checkpoint row: refused below 3 checkpoints. */
export function deleteRoutePoint(id: unknown, index: number): RouteOutcome {
  const route = findRoute(id);
  if (!route || !Number.isInteger(index) || index < 0 || index >= route.points.length) return fail();
  if (route.points.length <= 2) return fail(MSG_ROUTE_MIN_TWO);
  removeCheckpoint(route, index);
  return { ok: true, message: MSG_ROUTE_POINT_DELETED };
}

export function updateRoutePointLabel(id: unknown, index: number, text: unknown): boolean {
  const route = findRoute(id);
  return !!route && setCheckpointLabel(route, index, text);
}

export function updateRoutePointRadius(id: unknown, index: number, text: unknown): boolean {
  const route = findRoute(id);
  return !!route && setCheckpointRadius(route, index, text);
}

/** Renaming in a list header: trimmed, empty keeps the old name; touches. */
export function renameRoute(id: unknown, text: unknown): RouteOutcome & { route: Route | null } {
  const route = findRoute(id);
  if (!route) return { ...fail(), route: null };
  const name = typeof text === 'string' ? text.trim() : '';
  if (name !== '') route.name = name;
  touchRoute(route);
  return { ok: true, message: `Маршрут переименован: ${route.name}`, route };
}

const COLOR_FORM = /^#[0-9a-fA-F]{6}$/;

export interface RoutePropsInput {
  name?: unknown;
  color?: unknown;
  width?: unknown;
  dashArray?: unknown;
}

/**
 * "✓ Применить": trimmed name (empty keeps the old), colour, width 1–8 (unreadable gives 3),
 * pattern (one of the four choices; anything else is solid). Touches.
 */
export function applyRouteProps(route: Route | null | undefined, input: RoutePropsInput): RouteOutcome {
  if (!inList(route)) return fail();
  const name = typeof input.name === 'string' ? input.name.trim() : '';
  if (name !== '') route.name = name;
  if (typeof input.color === 'string' && COLOR_FORM.test(input.color)) route.color = input.color;
  const w = typeof input.width === 'number' ? Math.trunc(input.width) : parseInt(String(input.width ?? ''), 10);
  route.width = Number.isFinite(w) && w > 0 ? Math.min(w, 8) : 3;
  route.dashArray = routeDashChoice(input.dashArray);
  touchRoute(route);
  return { ok: true, message: MSG_ROUTE_PROPS_APPLIED };
}

/** Flips visibility; unlike a track's, a route's visibility is synchronised, so it touches. */
export function toggleRouteVisible(id: unknown): RouteOutcome & { route: Route | null } {
  const route = findRoute(id);
  if (!route) return { ...fail(), route: null };
  route.visible = route.visible === false;
  touchRoute(route);
  return {
    ok: true,
    message: route.visible ? `Маршрут показан: ${route.name}` : `Маршрут скрыт: ${route.name}`,
    route,
  };
}

/** Where centring moves the map, with its toast; null for a route without checkpoints. */
export function centerRoute(id: unknown): { fit: FitRequest; message: string } | null {
  const route = findRoute(id);
  if (!route) return null;
  const fit = fitToLatLngs(route.points);
  return fit ? { fit, message: `Переход к маршруту: ${route.name}` } : null;
}

/**
 * Deletes a route (`endedBuild`: it was being built, the layer hides the panel and returns to
 * the hand mode when in a route mode). No confirmation.
 */
export function deleteRoute(id: unknown): RouteOutcome & { endedBuild: boolean; wasSelected: boolean } {
  const route = findRoute(id);
  if (!route) return { ...fail(), endedBuild: false, wasSelected: false };
  const { endedBuild, wasSelected } = forgetRoute(route);
  removeRouteRecord(route);
  return { ok: true, message: MSG_ROUTE_DELETED, endedBuild, wasSelected };
}
