// The routing window's DOM: endpoint fields, pick highlights, the info block and the route list.
// Every text from a service or a field is inserted as plain text.
import { actionButton, element } from '../dom';
import type { EndpointKey } from './endpoints';
import { activeVisibleRoute, type RoadRoute, type RoadRouteList } from './road-routes';
import { formatAverageSpeed, formatOsrmDuration, formatRouteDistance, routeFiguresLine } from './text';

export const EMPTY_ROUTE_LIST_TEXT = 'Маршрутов пока нет. Постройте первый A→B маршрут.';

const FIELD_IDS: Record<EndpointKey, string> = { A: 'route-from-input', B: 'route-to-input' };
const PICK_IDS: Record<EndpointKey, string> = { A: 'route-pick-a', B: 'route-pick-b' };

function byId<T extends HTMLElement>(id: string): T | null {
  return document.getElementById(id) as T | null;
}

export function fieldText(key: EndpointKey): string {
  return byId<HTMLInputElement>(FIELD_IDS[key])?.value ?? '';
}

export function writeField(key: EndpointKey, text: string): void {
  const field = byId<HTMLInputElement>(FIELD_IDS[key]);
  if (field) field.value = text;
}

/** Highlights the pick button of the endpoint being picked (none: both plain). */
export function showPickHighlight(key: EndpointKey | null): void {
  for (const k of ['A', 'B'] as const) byId(PICK_IDS[k])?.classList.toggle('active', k === key);
}

export function updateRoutingInfo(list: RoadRouteList): void {
  const route = activeVisibleRoute(list);
  const set = (id: string, text: string) => {
    const el = byId(id);
    if (el) el.textContent = text;
  };
  set('routing-distance', route ? formatRouteDistance(route.distance) : '—');
  set('routing-duration', route ? formatOsrmDuration(route.duration) : '—');
  set('routing-speed', route ? formatAverageSpeed(route.distance, route.duration) : '—');
  const block = byId('routing-info');
  if (block) block.hidden = route === null;
}

function button(label: string, action: string): HTMLButtonElement {
  return actionButton('route-btn', label, action);
}

function routeEntry(route: RoadRoute, active: boolean): HTMLElement {
  const item = element('div', `osrm-item${active ? ' active' : ''}`);
  item.dataset.id = String(route.id);
  // the actions carry the route's id, a number of ours
  const head = actionButton('osrm-head', '', `app.selectOsrmRoute(${route.id}, true)`);
  const dot = element('span', 'osrm-dot');
  dot.style.background = route.color;
  head.append(dot, element('span', 'osrm-name', route.name));
  const state = element('div', `osrm-state${route.visible ? '' : ' osrm-hidden'}`, route.visible ? 'видим' : 'скрыт');
  const buttons = element('div', 'osrm-buttons');
  buttons.append(
    button(route.visible ? '👁 Скрыть' : '◌ Показать', `app.toggleOsrmRouteVisible(${route.id})`),
    button('🎯 Центр', `app.centerOsrmRoute(${route.id})`),
    button('💾 В треки', `app.saveOsrmRouteAsTrack(${route.id})`),
    button('✕ Удалить', `app.deleteOsrmRoute(${route.id})`),
  );
  item.append(head, element('div', 'osrm-figures', routeFiguresLine(route.distance, route.duration)), state, buttons);
  return item;
}

export function renderOsrmRouteList(list: RoadRouteList): void {
  const box = byId('osrm-route-list');
  if (!box) return;
  if (list.items.length === 0) {
    box.replaceChildren(element('div', 'routing-empty', EMPTY_ROUTE_LIST_TEXT));
    return;
  }
  box.replaceChildren(...list.items.map((r) => routeEntry(r, r.id === list.activeId)));
}
