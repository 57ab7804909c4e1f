// The route layer: route lines on the map and the route window (build panel, route list with
// its checkpoint rows, properties). The data side is in route-session; this file draws.
import type * as Leaflet from 'leaflet';
import { leaflet } from '../maps/leaflet-global';
import { mapState } from '../maps';
import { pruneLoadedSourceFiles, routes, type LatLngLike, type Route } from '../model';
import { saveState } from '../workspace';
import { setCtxHandledByMarker, showMapCtxMenuAt } from '../shell/context-menu';
import { closeModal, openModal } from '../shell/modals';
import { showToast } from '../shell/toast';
import { getCurrentMode, setMode } from '../waypoints';
import { checkpointArrows, checkpointLegText, checkpointPositionText, routeBuildFigures, routeBuildRowText, routeSummary, syncTitle } from './format';
import { ROUTE_DASH_CHOICES, routeDashChoice, routeLineStyle } from './route-edit';
import * as R from './route-session';

const lines = new WeakMap<Route, Leaflet.Polyline>();

function show(message: string | null | undefined): void {
  if (message) showToast(message);
}

function el<T extends HTMLElement = HTMLElement>(id: string): T | null {
  return document.getElementById(id) as T | null;
}

function lineOptions(route: Route): Leaflet.PolylineOptions {
  const s = routeLineStyle(route);
  // a solid line needs the dash cleared explicitly when an existing line is restyled
  return { color: s.color, weight: s.weight, opacity: s.opacity, dashArray: s.dashArray ?? '' };
}

/**
 * Line on the map exactly when the route has checkpoints and is visible, or is being edited
 * (an edited hidden route still shows its line). Uses the map's default vector renderer.
 */
export function redrawRoute(route: Route): void {
  const map = mapState.map;
  let line = lines.get(route);
  const present = routes.includes(route) && route.points.length > 0;
  if (!present) {
    line?.remove();
    lines.delete(route);
    return;
  }
  if (!line) {
    line = leaflet().polyline(route.points, lineOptions(route));
    line.on('contextmenu', (e) => {
      const ev = e as Leaflet.LeafletMouseEvent;
      setCtxHandledByMarker(true);
      const at = ev.latlng.wrap();
      showMapCtxMenuAt(ev.originalEvent, { lat: at.lat, lng: at.lng });
    });
    lines.set(route, line);
  } else {
    line.setLatLngs(route.points);
    line.setStyle(lineOptions(route));
  }
  const wanted = route.visible !== false || (R.currentRouteDraw === route && R.currentRouteSession?.mode === 'edit');
  if (!map) return;
  if (wanted && !map.hasLayer(line)) line.addTo(map);
  if (!wanted) line.remove();
}

export function eraseRoute(route: Route): void {
  lines.get(route)?.remove();
  lines.delete(route);
}

/** Whether a route's line is on the map (automation read-out). */
export function routeLineShown(route: Route): { shown: boolean; dashArray: string | null } {
  const line = lines.get(route);
  const map = mapState.map;
  return { shown: !!line && !!map && map.hasLayer(line), dashArray: (line?.options.dashArray as string | undefined) ?? null };
}

// ---- window ----

function button(text: string, title: string, onClick: () => void, disabled = false): HTMLButtonElement {
  const b = document.createElement('button');
  b.type = 'button';
  b.className = 'rte-btn';
  b.textContent = text;
  b.title = title;
  b.disabled = disabled;
  b.addEventListener('click', (e) => {
    e.stopPropagation();
    onClick();
  });
  return b;
}

export function updateRouteBuildPanel(): void {
  const panel = el('route-build-panel');
  if (!panel) return;
  const route = R.currentRouteDraw;
  if (!route) {
    panel.hidden = true;
    return;
  }
  const edit = R.currentRouteSession?.mode === 'edit';
  panel.hidden = false;
  el('route-build-title')!.textContent = edit ? '✎ Редактирование маршрута' : '⚑ Создание маршрута';
  const name = el<HTMLInputElement>('route-build-name')!;
  if (document.activeElement !== name) name.value = route.name;
  el('route-build-hint')!.textContent = edit
    ? 'Клик по карте — добавить произвольную КП · клик по существующей точке — добавить её в маршрут · двойной клик — завершить'
    : 'Кликайте по существующим точкам (КП) для добавления · двойной клик — завершить';
  el('route-build-figures')!.textContent = routeBuildFigures(route);
  const list = el('route-build-list')!;
  list.replaceChildren();
  const n = route.points.length;
  for (let i = 0; i < n; i++) {
    const row = document.createElement('div');
    row.className = 'rte-build-row';
    const text = document.createElement('span');
    text.className = 'rte-build-text';
    text.textContent = routeBuildRowText(route, i);
    const arrows = checkpointArrows(n, i);
    row.append(
      text,
      button('↑', 'Выше', () => moveBuildPoint(i, -1), arrows.upDisabled),
      button('↓', 'Ниже', () => moveBuildPoint(i, 1), arrows.downDisabled),
      button('✕', 'Удалить', () => removeRouteBuildPoint(i)),
    );
    list.append(row);
  }
}

export function updateRoutePropLabels(): void {
  const w = el<HTMLInputElement>('route-prop-width');
  if (w) el('route-prop-width-val')!.textContent = `${w.value}px`;
}

function fillRouteProps(route: Route | null): void {
  const block = el('route-props');
  if (!block) return;
  if (!route) {
    block.hidden = true;
    return;
  }
  block.hidden = false;
  el<HTMLInputElement>('route-prop-name')!.value = route.name;
  el<HTMLInputElement>('route-prop-color')!.value = /^#[0-9a-fA-F]{6}$/.test(route.color) ? route.color : '#4a8adf';
  el<HTMLInputElement>('route-prop-width')!.value = String(route.width > 0 ? route.width : 3);
  const dash = el<HTMLSelectElement>('route-prop-dash')!;
  // a pattern outside the four choices leaves the selector without a choice
  const known = ROUTE_DASH_CHOICES.some((c) => c.value === route.dashArray);
  dash.value = routeDashChoice(route.dashArray);
  if (!known) dash.selectedIndex = -1;
  updateRoutePropLabels();
}

function checkpointRow(route: Route, i: number): HTMLElement {
  const row = document.createElement('div');
  row.className = 'rte-kp-row';
  row.draggable = true;
  row.dataset.index = String(i);
  row.addEventListener('dragstart', (e) => {
    R.beginRoutePointDrag(route.id, i);
    if (e.dataTransfer) {
      e.dataTransfer.effectAllowed = 'move';
      e.dataTransfer.setData('text/plain', String(i));
    }
    row.style.opacity = '0.4';
    setTimeout(() => (row.style.opacity = ''), 300);
  });
  row.addEventListener('dragover', (e) => {
    e.preventDefault();
    if (e.dataTransfer) e.dataTransfer.dropEffect = 'move';
    row.classList.add('rte-drop-hint');
  });
  row.addEventListener('dragleave', () => row.classList.remove('rte-drop-hint'));
  row.addEventListener('drop', (e) => {
    e.preventDefault();
    row.classList.remove('rte-drop-hint');
    const dragged = R.routeDrag ? findRouteById(R.routeDrag.routeId) : null;
    if (R.dropRoutePoint(i) && dragged) afterRouteChange(dragged);
  });
  row.addEventListener('dragend', () => R.cancelRoutePointDrag());
  const handle = document.createElement('span');
  handle.className = 'rte-handle';
  handle.textContent = '☰';
  const label = document.createElement('input');
  label.type = 'text';
  label.className = 'rte-kp-label';
  label.value = route.labels[i] ?? `КП${i + 1}`;
  label.style.color = route.color;
  label.spellcheck = false;
  label.addEventListener('change', () => {
    if (R.updateRoutePointLabel(route.id, i, label.value)) afterRouteChange(route, false);
  });
  const pos = document.createElement('span');
  pos.className = 'rte-kp-pos';
  pos.textContent = checkpointPositionText(route.points[i]);
  const leg = document.createElement('span');
  leg.className = 'rte-kp-leg';
  leg.textContent = checkpointLegText(route, i);
  const radius = document.createElement('input');
  radius.type = 'number';
  radius.min = '0';
  radius.step = '1';
  radius.className = 'rte-kp-radius';
  radius.title = 'Радиус КП, м';
  radius.value = String(route.pointRadii[i] ?? 0);
  radius.addEventListener('change', () => {
    if (R.updateRoutePointRadius(route.id, i, radius.value)) afterRouteChange(route, false);
  });
  const arrows = checkpointArrows(route.points.length, i);
  row.append(
    handle,
    label,
    pos,
    leg,
    radius,
    button('↑', 'Выше', () => moveRoutePoint(route.id, i, -1), arrows.upDisabled),
    button('↓', 'Ниже', () => moveRoutePoint(route.id, i, 1), arrows.downDisabled),
    button('✕', 'Удалить', () => deleteRoutePoint(route.id, i)),
  );
  return row;
}

function findRouteById(id: number): Route | null {
  return routes.find((r) => r.id === id) ?? null;
}

export function updateRouteList(): void {
  const list = el('route-list');
  if (!list) return;
  const selected = R.reconcileRouteSelection();
  list.replaceChildren();
  if (routes.length === 0) {
    const empty = document.createElement('div');
    empty.className = 'trk-empty';
    empty.textContent = 'Маршрутов нет. Нажмите «+ Новый маршрут»';
    list.append(empty);
    return;
  }
  for (const route of routes) {
    const block = document.createElement('div');
    block.className = 'rte-block';
    block.dataset.routeId = String(route.id);
    const expanded = route === selected;
    if (expanded) block.classList.add('selected');
    const head = document.createElement('div');
    head.className = 'rte-head';
    const dot = document.createElement('span');
    dot.className = 'rte-dot';
    dot.style.background = route.color;
    const name = document.createElement('input');
    name.type = 'text';
    name.className = 'trk-name';
    name.value = route.name;
    name.spellcheck = false;
    name.addEventListener('click', (e) => e.stopPropagation());
    name.addEventListener('change', () => renameRoute(route.id, name.value));
    head.append(dot, name);
    const sync = syncTitle(route);
    if (sync) {
      const cloud = document.createElement('span');
      cloud.className = 'trk-cloud';
      cloud.title = sync;
      cloud.textContent = '☁';
      head.append(cloud);
    }
    const summary = document.createElement('span');
    summary.className = 'trk-meta';
    summary.textContent = routeSummary(route);
    head.append(summary);
    if (typeof route.source === 'string' && route.source !== '' && route.source !== 'desktop') {
      const tag = document.createElement('span');
      tag.className = 'trk-tag';
      tag.textContent = route.source;
      head.append(tag);
    }
    const arrow = document.createElement('span');
    arrow.className = 'rte-arrow';
    arrow.textContent = expanded ? '▾' : '▸';
    head.append(
      arrow,
      button('✎', 'Редактировать КП', () => startRouteEdit(route.id)),
      button(route.visible === false ? '○' : '👁', 'Скрыть/показать', () => toggleRouteVisible(route.id)),
      button('🎯', 'Центрировать', () => centerRoute(route.id)),
      button('✕', 'Удалить', () => deleteRoute(route.id)),
    );
    head.addEventListener('click', () => selectRoute(route.id));
    block.append(head);
    if (expanded) {
      const rows = document.createElement('div');
      rows.className = 'rte-kp-list';
      for (let i = 0; i < route.points.length; i++) rows.append(checkpointRow(route, i));
      block.append(rows);
    }
    list.append(block);
  }
}

export function refreshRoutePanels(): void {
  updateRouteList();
  fillRouteProps(R.selectedRoute());
  updateRouteBuildPanel();
}

export function selectRoute(id: unknown): void {
  if (!R.selectRouteById(id)) return;
  refreshRoutePanels();
}

function afterRouteChange(route: Route, redraw = true): void {
  if (redraw) redrawRoute(route);
  updateRouteList();
  fillRouteProps(R.selectedRoute());
  updateRouteBuildPanel();
}

function endBuildMode(): void {
  const mode = getCurrentMode();
  if (mode === 'route' || mode === 'routeedit') setMode('hand');
}

// ---- operations ----

export function startNewRoute(): void {
  const r = R.beginNewRoute();
  if (r.previous) redrawRoute(r.previous);
  setMode('route');
  const name = el<HTMLInputElement>('route-build-name');
  if (name) name.value = r.route.name;
  refreshRoutePanels();
  closeModal('modal-routes');
  show(r.message);
}

export function startRouteEdit(id?: unknown): void {
  const r = R.beginRouteEdit(id);
  if (!r.ok || !r.route) {
    show(r.message);
    return;
  }
  redrawRoute(r.route);
  setMode('routeedit');
  const name = el<HTMLInputElement>('route-build-name');
  if (name) name.value = r.route.name;
  refreshRoutePanels();
  openModal('modal-routes');
  show(r.message);
}

/** A cancelled build came back through undo: its mode, line and build panel. */
export function resumeRouteBuild(route: Route, mode: 'create' | 'edit'): void {
  redrawRoute(route);
  setMode(mode === 'edit' ? 'routeedit' : 'route');
  const name = el<HTMLInputElement>('route-build-name');
  if (name) name.value = route.name;
  refreshRoutePanels();
}

export function addRoutePoint(position: LatLngLike, label: string, options: { radius?: number; waypointId?: string | null }): void {
  const r = R.addRouteBuildPoint(position, label, options);
  if (!r.ok || !R.currentRouteDraw) return;
  afterRouteChange(R.currentRouteDraw);
}

export function removeRouteBuildPoint(index: number): void {
  const route = R.currentRouteDraw;
  const r = R.removeRouteBuildPoint(index);
  if (r.ok && route) afterRouteChange(route);
}

export function removeLastRouteBuildPoint(): void {
  removeRouteBuildPoint(R.routeBuildPointCount() - 1);
}

function moveBuildPoint(index: number, direction: number): void {
  const route = R.currentRouteDraw;
  if (route && R.moveRouteBuildPoint(index, direction)) afterRouteChange(route);
}

export function finishRouteDraw(): void {
  const name = el<HTMLInputElement>('route-build-name');
  const r = R.finishRouteBuild(name?.value);
  if (!r.ok || !r.route) {
    show(r.message);
    return;
  }
  redrawRoute(r.route);
  endBuildMode();
  refreshRoutePanels();
  openModal('modal-routes');
  show(r.message);
  saveState();
}

export function cancelRouteDraw(): void {
  const r = R.cancelRouteBuild();
  if (!r.ok) return;
  if (r.restored) redrawRoute(r.restored);
  endBuildMode();
  refreshRoutePanels();
  openModal('modal-routes');
  show(r.message);
}

export function moveRoutePoint(id: unknown, index: number, direction: number): void {
  if (!R.moveRoutePoint(id, index, direction)) return;
  const route = R.selectedRoute();
  if (route) afterRouteChange(route);
}

export function deleteRoutePoint(id: unknown, index: number): void {
  const r = R.deleteRoutePoint(id, index);
  const route = findRouteById(Number(id));
  if (r.ok && route) afterRouteChange(route);
  show(r.message);
}

export function renameRoute(id: unknown, text: unknown): void {
  const r = R.renameRoute(id, text);
  if (!r.ok) return;
  refreshRoutePanels();
  show(r.message);
}

export function applyRouteProps(): void {
  const route = R.selectedRoute();
  const dash = el<HTMLSelectElement>('route-prop-dash');
  const r = R.applyRouteProps(route, {
    name: el<HTMLInputElement>('route-prop-name')?.value,
    color: el<HTMLInputElement>('route-prop-color')?.value,
    width: el<HTMLInputElement>('route-prop-width')?.value,
    dashArray: dash && dash.selectedIndex >= 0 ? dash.value : '',
  });
  if (!r.ok || !route) return;
  afterRouteChange(route);
  show(r.message);
}

export function toggleRouteVisible(id: unknown): void {
  const r = R.toggleRouteVisible(id);
  if (!r.ok || !r.route) return;
  afterRouteChange(r.route);
  show(r.message);
}

export function toggleSelectedRouteVisible(): void {
  const route = R.selectedRoute();
  if (route) toggleRouteVisible(route.id);
}

export function centerRoute(id: unknown): void {
  const c = R.centerRoute(id);
  if (!c) return;
  mapState.map?.fitBounds(c.fit.bounds, { padding: c.fit.padding });
  show(c.message);
}

export function centerSelectedRoute(): void {
  const route = R.selectedRoute();
  if (route) centerRoute(route.id);
}

export function deleteRoute(id: unknown): void {
  const r = R.deleteRoute(id);
  if (!r.ok) return;
  if (r.endedBuild) endBuildMode();
  pruneLoadedSourceFiles();
  refreshRoutePanels();
  saveState();
  show(r.message);
}

export function deleteSelectedRoute(): void {
  const route = R.selectedRoute();
  if (route) deleteRoute(route.id);
}
