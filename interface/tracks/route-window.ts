// The route window: the build panel with its checkpoint list, the route list with the selected
// route's checkpoint rows (drag and drop), and the properties block. It only renders; the
// operations its buttons and fields start come in through setRouteRowActions.
import { routes, type Route } from '../model';
import { checkpointArrows, checkpointLegText, checkpointPositionText, routeBuildFigures, routeBuildRowText, routeSummary } from './format';
import { byId, colourFieldValue, emptyListRow, nameField, syncMark } from './layer-kit';
import { ROUTE_DASH_CHOICES, routeDashChoice } from './route-edit';
import * as session from './route-session';

/** What the window's rows start; the tool operations fill it in at installation. */
export interface RouteRowActions {
  edit(id: number): void;
  toggleVisible(id: number): void;
  center(id: number): void;
  remove(id: number): void;
  rename(id: number, text: string): void;
  moveCheckpoint(id: number, index: number, direction: number): void;
  deleteCheckpoint(id: number, index: number): void;
  /** The dragged checkpoint was dropped on row `index`. */
  dropCheckpoint(index: number): void;
  setCheckpointLabel(id: number, index: number, text: string): void;
  setCheckpointRadius(id: number, index: number, text: string): void;
  moveBuildPoint(index: number, direction: number): void;
  removeBuildPoint(index: number): void;
}

const noAction = (): void => {};
let rowActions: RouteRowActions = {
  edit: noAction,
  toggleVisible: noAction,
  center: noAction,
  remove: noAction,
  rename: noAction,
  moveCheckpoint: noAction,
  deleteCheckpoint: noAction,
  dropCheckpoint: noAction,
  setCheckpointLabel: noAction,
  setCheckpointRadius: noAction,
  moveBuildPoint: noAction,
  removeBuildPoint: noAction,
};

export function setRouteRowActions(actions: RouteRowActions): void {
  rowActions = actions;
}

function button(text: string, title: string, onClick: () => void, disabled = false): HTMLButtonElement {
  const node = document.createElement('button');
  node.type = 'button';
  node.className = 'rte-btn';
  node.textContent = text;
  node.title = title;
  node.disabled = disabled;
  node.addEventListener('click', (e) => {
    e.stopPropagation();
    onClick();
  });
  return node;
}

/** The name field of the build panel. */
export function routeBuildNameField(): HTMLInputElement | null {
  return byId<HTMLInputElement>('route-build-name');
}

/** Puts a route's name into the build panel's field. */
export function showRouteBuildName(route: Route): void {
  const name = routeBuildNameField();
  if (name) name.value = route.name;
}

export function updateRouteBuildPanel(): void {
  const panel = byId('route-build-panel');
  if (!panel) return;
  const route = session.currentRouteDraw;
  if (!route) {
    panel.hidden = true;
    return;
  }
  const edit = session.currentRouteSession?.mode === 'edit';
  panel.hidden = false;
  byId('route-build-title')!.textContent = edit ? '✎ Редактирование маршрута' : '⚑ Создание маршрута';
  const name = routeBuildNameField()!;
  if (document.activeElement !== name) name.value = route.name;
  byId('route-build-hint')!.textContent = edit
    ? 'Клик по карте — добавить произвольную КП · клик по существующей точке — добавить её в маршрут · двойной клик — завершить'
    : 'Кликайте по существующим точкам (КП) для добавления · двойной клик — завершить';
  byId('route-build-figures')!.textContent = routeBuildFigures(route);
  const list = byId('route-build-list')!;
  list.replaceChildren();
  const count = route.points.length;
  for (let i = 0; i < count; i++) {
    const row = document.createElement('div');
    row.className = 'rte-build-row';
    const text = document.createElement('span');
    text.className = 'rte-build-text';
    text.textContent = routeBuildRowText(route, i);
    const arrows = checkpointArrows(count, i);
    row.append(
      text,
      button('↑', 'Выше', () => rowActions.moveBuildPoint(i, -1), arrows.upDisabled),
      button('↓', 'Ниже', () => rowActions.moveBuildPoint(i, 1), arrows.downDisabled),
      button('✕', 'Удалить', () => rowActions.removeBuildPoint(i)),
    );
    list.append(row);
  }
}

export function updateRoutePropLabels(): void {
  const width = byId<HTMLInputElement>('route-prop-width');
  if (width) byId('route-prop-width-val')!.textContent = `${width.value}px`;
}

function fillRouteProps(route: Route | null): void {
  const block = byId('route-props');
  if (!block) return;
  if (!route) {
    block.hidden = true;
    return;
  }
  block.hidden = false;
  byId<HTMLInputElement>('route-prop-name')!.value = route.name;
  byId<HTMLInputElement>('route-prop-color')!.value = colourFieldValue(route.color, '#4a8adf');
  byId<HTMLInputElement>('route-prop-width')!.value = String(route.width > 0 ? route.width : 3);
  const dash = byId<HTMLSelectElement>('route-prop-dash')!;
  // a pattern outside the four choices leaves the selector without a choice
  const known = ROUTE_DASH_CHOICES.some((c) => c.value === route.dashArray);
  dash.value = routeDashChoice(route.dashArray);
  if (!known) dash.selectedIndex = -1;
  updateRoutePropLabels();
}

/** The properties as typed into the block, for applyRouteProps. */
export function readRouteProps(): { name?: string; color?: string; width?: string; dashArray: string } {
  const dash = byId<HTMLSelectElement>('route-prop-dash');
  return {
    name: byId<HTMLInputElement>('route-prop-name')?.value,
    color: byId<HTMLInputElement>('route-prop-color')?.value,
    width: byId<HTMLInputElement>('route-prop-width')?.value,
    dashArray: dash && dash.selectedIndex >= 0 ? dash.value : '',
  };
}

function bindCheckpointDrag(row: HTMLElement, route: Route, i: number): void {
  row.draggable = true;
  row.addEventListener('dragstart', (e) => {
    session.beginRoutePointDrag(route.id, i);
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
    rowActions.dropCheckpoint(i);
  });
  row.addEventListener('dragend', () => session.cancelRoutePointDrag());
}

function checkpointRow(route: Route, i: number): HTMLElement {
  const row = document.createElement('div');
  row.className = 'rte-kp-row';
  row.dataset.index = String(i);
  bindCheckpointDrag(row, route, i);
  const handle = document.createElement('span');
  handle.className = 'rte-handle';
  handle.textContent = '☰';
  const label = document.createElement('input');
  label.type = 'text';
  label.className = 'rte-kp-label';
  label.value = route.labels[i] ?? `КП${i + 1}`;
  label.style.color = route.color;
  label.spellcheck = false;
  label.addEventListener('change', () => rowActions.setCheckpointLabel(route.id, i, label.value));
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
  radius.addEventListener('change', () => rowActions.setCheckpointRadius(route.id, i, radius.value));
  const arrows = checkpointArrows(route.points.length, i);
  row.append(
    handle,
    label,
    pos,
    leg,
    radius,
    button('↑', 'Выше', () => rowActions.moveCheckpoint(route.id, i, -1), arrows.upDisabled),
    button('↓', 'Ниже', () => rowActions.moveCheckpoint(route.id, i, 1), arrows.downDisabled),
    button('✕', 'Удалить', () => rowActions.deleteCheckpoint(route.id, i)),
  );
  return row;
}

function routeHead(route: Route, expanded: boolean): HTMLElement {
  const head = document.createElement('div');
  head.className = 'rte-head';
  const dot = document.createElement('span');
  dot.className = 'rte-dot';
  dot.style.background = route.color;
  head.append(dot, nameField(route.name, (text) => rowActions.rename(route.id, text)));
  const cloud = syncMark(route);
  if (cloud) head.append(cloud);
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
    button('✎', 'Редактировать КП', () => rowActions.edit(route.id)),
    button(route.visible === false ? '○' : '👁', 'Скрыть/показать', () => rowActions.toggleVisible(route.id)),
    button('🎯', 'Центрировать', () => rowActions.center(route.id)),
    button('✕', 'Удалить', () => rowActions.remove(route.id)),
  );
  head.addEventListener('click', () => selectRoute(route.id));
  return head;
}

export function updateRouteList(): void {
  const list = byId('route-list');
  if (!list) return;
  const selected = session.reconcileRouteSelection();
  list.replaceChildren();
  if (routes.length === 0) {
    list.append(emptyListRow('Маршрутов нет. Нажмите «+ Новый маршрут»'));
    return;
  }
  for (const route of routes) {
    const block = document.createElement('div');
    block.className = 'rte-block';
    block.dataset.routeId = String(route.id);
    const expanded = route === selected;
    if (expanded) block.classList.add('selected');
    block.append(routeHead(route, expanded));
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
  fillRouteProps(session.selectedRoute());
  updateRouteBuildPanel();
}

export function selectRoute(id: unknown): void {
  if (session.selectRouteById(id)) refreshRoutePanels();
}
