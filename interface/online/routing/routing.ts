// Road routing: the endpoints, the pick on the map, calculating, and the operations of the route
// list. State lives here; the rules are in the pure modules beside it.
import type { LatLngLike } from '../../model';
import { INVALID_COORDINATES_MESSAGE, touchTrack } from '../../model';
import { isModalOpen, onModalClose, openModal } from '../../shell/modals';
import { readSettingsValues } from '../../shell/settings-window';
import { showToast } from '../../shell/toast';
import { createTrackFromPoints } from '../../tracks/track-tools';
import { refreshTrackPanels, selectTrack } from '../../tracks/track-window';
import { saveState } from '../../workspace';
import { buildSearchUrl, parseSearchAnswer } from '../search/query';
import { fetchServiceJson, routingServiceBase, searchServiceBase } from '../service';
import { emptyEndpoint, resolveEndpoint, setEndpoint, swapEndpoints, type EndpointKey, type GeocodeHit } from './endpoints';
import { buildRouteUrl, parseRouteAnswer } from './query';
import {
  addRoadRoutes,
  clearRoadRoutes,
  createRoadRouteList,
  deleteRoadRoute,
  findRoadRoute,
  roadRouteTrack,
  selectRoadRoute,
  toggleRoadRouteVisible,
  type RoadRoute,
} from './road-routes';
import { fitOsrmRoute, syncOsrmRouteLayers } from './route-layers';
import { fieldText, renderOsrmRouteList, showPickHighlight, updateRoutingInfo, writeField } from './routing-window';
import { positionText } from './text';

export const MSG_BOTH_ENDPOINTS = 'Укажите обе точки маршрута';
export const MSG_NO_ROUTE = 'Маршрут не найден';
export const MSG_ROUTE_REQUEST_FAILED = 'Ошибка запроса маршрута';

const endpoints = { A: emptyEndpoint(), B: emptyEndpoint() };
export const osrmState = createRoadRouteList();
let routePickMode: EndpointKey | null = null;
// Bumped by every calculation, clearing and closing: a late answer of an older calculation is dropped.
let calculation = 0;
let inFlight: AbortController | null = null;

function refresh(): void {
  syncOsrmRouteLayers(osrmState);
  updateRoutingInfo(osrmState);
  renderOsrmRouteList(osrmState);
}

function endpointKey(value: unknown): EndpointKey | null {
  return value === 'A' || value === 'B' ? value : null;
}

/** Sets an endpoint and writes its field; false for an unusable position. */
function putEndpoint(key: EndpointKey, position: LatLngLike, text: string): boolean {
  if (!Number.isFinite(position.lat) || !Number.isFinite(position.lng)) return false;
  setEndpoint(endpoints[key], position, text);
  writeField(key, text);
  return true;
}

function endPick(): void {
  routePickMode = null;
  showPickHighlight(null);
}

export function isRoutePickActive(): boolean {
  return routePickMode !== null;
}

export function startRoutePick(which: unknown): void {
  const key = endpointKey(which);
  if (!key) return;
  routePickMode = key;
  showPickHighlight(key);
  showToast(`Кликните на карте — точка ${key}`);
}

/** The map click while picking: the endpoint takes the clicked position. Picking does not calculate. */
export function pickRouteEndpoint(position: LatLngLike): void {
  const key = routePickMode;
  if (!key) return;
  putEndpoint(key, position, positionText(position));
  endPick();
}

/** An endpoint from a search result: when both are now set the route is calculated at once. */
export function setRoutePoint(which: unknown, lat: number, lon: number, name: string): void {
  const key = endpointKey(which);
  if (!key || !putEndpoint(key, { lat, lng: lon }, name)) return;
  openModal('modal-routing');
  if (endpoints.A.position && endpoints.B.position) void calculateOsrmRoute();
  else showToast(`Точка ${key} задана: ${name}`);
}

/** "🟢 Маршрут отсюда" of the map menu. */
export function routeFromHere(position: LatLngLike): void {
  putEndpoint('A', position, positionText(position));
  openModal('modal-routing');
  showToast('Точка A выбрана');
}

/** "🔴 Маршрут сюда" of the map menu: calculates at once when A is set. */
export function routeToHere(position: LatLngLike): void {
  putEndpoint('B', position, positionText(position));
  openModal('modal-routing');
  if (endpoints.A.position) void calculateOsrmRoute();
  else showToast('Точка B выбрана. Укажите точку A');
}

export function swapRouteEndpoints(): void {
  swapEndpoints(endpoints.A, endpoints.B);
  const a = fieldText('A');
  writeField('A', fieldText('B'));
  writeField('B', a);
  if (endpoints.A.position && endpoints.B.position) showToast('Точки маршрута обменены');
}

async function geocode(text: string, signal: AbortSignal): Promise<GeocodeHit | null> {
  const base = searchServiceBase();
  if (!base) return null;
  const [place] = parseSearchAnswer(await fetchServiceJson(buildSearchUrl(base, text, 1), signal), 1);
  return place ? { name: place.name, position: { lat: place.lat, lng: place.lon } } : null;
}

function endpointLabel(key: EndpointKey, position: LatLngLike): string {
  return fieldText(key).trim() || positionText(position);
}

/** "🛣 Построить": resolves A then B (geocoding typed addresses), asks for driving routes, lists them. */
export async function calculateOsrmRoute(): Promise<void> {
  const asked = ++calculation;
  inFlight?.abort();
  const controller = new AbortController();
  inFlight = controller;
  const current = () => asked === calculation;
  const resolved: Partial<Record<EndpointKey, LatLngLike>> = {};
  for (const key of ['A', 'B'] as const) {
    const r = await resolveEndpoint(endpoints[key], fieldText(key), (text) => geocode(text, controller.signal));
    if (!current()) return;
    if (r === 'out-of-range') {
      showToast(INVALID_COORDINATES_MESSAGE);
      return;
    }
    if (r === 'none') break;
    if (r.fieldText !== null) writeField(key, r.fieldText);
    resolved[key] = r.position;
  }
  const from = resolved.A;
  const to = resolved.B;
  if (!from || !to) {
    showToast(MSG_BOTH_ENDPOINTS);
    return;
  }
  const base = routingServiceBase();
  if (!base) {
    showToast(MSG_ROUTE_REQUEST_FAILED);
    return;
  }
  showToast('Строим маршрут...');
  let answer: unknown;
  try {
    answer = await fetchServiceJson(buildRouteUrl(base, from, to), controller.signal);
  } catch {
    if (current()) showToast(MSG_ROUTE_REQUEST_FAILED);
    return;
  }
  if (!current()) return;
  inFlight = null;
  const made = addRoadRoutes(osrmState, parseRouteAnswer(answer), {
    fromLabel: endpointLabel('A', from),
    toLabel: endpointLabel('B', to),
    from,
    to,
    mainColor: readSettingsValues().colorOsrm,
  });
  if (made.length === 0) {
    showToast(MSG_NO_ROUTE);
    return;
  }
  refresh();
  fitOsrmRoute(made[0]);
  showToast(made.length > 1 ? `✓ Построено ${made.length} вариантов маршрута` : '✓ Маршрут построен');
}

/** Forgets a pending calculation: its answer, when it comes, is dropped. */
function dropPendingCalculation(): void {
  calculation++;
  inFlight?.abort();
  inFlight = null;
}

/** "Очистить": routes, endpoints, fields and the pick. */
export function clearOsrmRoute(): void {
  dropPendingCalculation();
  clearRoadRoutes(osrmState);
  for (const key of ['A', 'B'] as const) {
    endpoints[key] = emptyEndpoint();
    writeField(key, '');
  }
  endPick();
  refresh();
}

export function selectOsrmRoute(id: unknown, fit?: unknown): void {
  if (!selectRoadRoute(osrmState, id)) return;
  refresh();
  const route = findRoadRoute(osrmState, id);
  if (fit === true && route) fitOsrmRoute(route);
}

export function centerOsrmRoute(id: unknown): void {
  selectOsrmRoute(id, true);
}

export function toggleOsrmRouteVisible(id: unknown): void {
  if (toggleRoadRouteVisible(osrmState, id)) refresh();
}

export function deleteOsrmRoute(id: unknown): void {
  if (deleteRoadRoute(osrmState, id)) refresh();
}

/** "💾 В треки": a new track from the route; the road route stays. */
export function saveOsrmRouteAsTrack(id: unknown): void {
  const route = findRoadRoute(osrmState, id);
  if (!route) return;
  const t = roadRouteTrack(route);
  const track = createTrackFromPoints(t.points, t.name, t.options);
  touchTrack(track);
  selectTrack(track.id);
  refreshTrackPanels();
  showToast('Маршрут сохранён как трек');
  saveState();
}

/** The active road route while it is visible, for the GPX shares. */
export function activeOsrmRoute(): RoadRoute | null {
  const r = findRoadRoute(osrmState, osrmState.activeId);
  return r && r.visible ? r : null;
}

/** The window's routes live while it is open; closing it removes them (endpoints stay). */
function onRoutingWindowClosed(): void {
  dropPendingCalculation();
  clearRoadRoutes(osrmState);
  endPick();
  refresh();
}

/** For automation: endpoints, pick mode and the list. */
export function getRoutingStatus() {
  return {
    endpoints: { A: endpoints.A.position, B: endpoints.B.position },
    fields: { A: fieldText('A'), B: fieldText('B') },
    pickMode: routePickMode,
    activeId: osrmState.activeId,
    windowOpen: isModalOpen('modal-routing'),
    routes: osrmState.items.map((r) => ({
      id: r.id,
      name: r.name,
      color: r.color,
      visible: r.visible,
      distance: r.distance,
      duration: r.duration,
      points: r.coords.length,
      from: r.fromLatLng,
      to: r.toLatLng,
    })),
  };
}

let installed = false;

export function installRouting(): void {
  if (installed) return;
  installed = true;
  onModalClose('modal-routing', onRoutingWindowClosed);
  for (const id of ['route-from-input', 'route-to-input']) {
    document.getElementById(id)?.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter' || event.isComposing) return;
      event.preventDefault();
      void calculateOsrmRoute();
    });
  }
  refresh();
}
