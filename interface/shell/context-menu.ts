// The three context menus (waypoint, track point, map): which one opens where, placement at the
// pointer, closing, and the entries of the waypoint and map menus. The menus only dispatch; the
// waypoint operations come from the waypoint editor through setContextMenuHooks, the later tools
// through the tool hooks.
import type { LatLngLike, Waypoint } from '../model';
import { openMapAtLatLng, openWaypointMarkerMap } from './external-maps';
import { placeMenu, type MenuKind } from './menu-placement';
import { showToast } from './toast';
import { callTool } from './tool-hooks';

export const MENU_IDS = ['ctx-menu', 'ctx-menu-track', 'ctx-menu-map'] as const;
export type MenuId = (typeof MENU_IDS)[number];

export interface ContextMenuHooks {
  /** The waypoint at a position of the waypoint list. */
  waypointAt(index: number): Waypoint | null;
  /** Still in the waypoint list (a menu's target may have been deleted meanwhile). */
  isWaypointPresent(wp: Waypoint): boolean;
  /** The map position under a pointer event on the map. */
  latLngOfEvent(event: MouseEvent): LatLngLike | null;
  openWaypointProps(wp: Waypoint): void;
  moveWaypoint(wp: Waypoint): void;
  deleteWaypoint(wp: Waypoint): void;
  addWaypointAt(position: LatLngLike): void;
  centerMapOn(position: LatLngLike): void;
}

const hooks: ContextMenuHooks = {
  waypointAt: () => null,
  isWaypointPresent: () => false,
  latLngOfEvent: () => null,
  openWaypointProps: () => {},
  moveWaypoint: () => {},
  deleteWaypoint: () => {},
  addWaypointAt: () => {},
  centerMapOn: () => {},
};

export function setContextMenuHooks(partial: Partial<ContextMenuHooks>): void {
  Object.assign(hooks, partial);
}

/** The waypoint of the last waypoint menu; cleared only by the map menu (the Delete key acts on it). */
let ctxTarget: Waypoint | null = null;
/** The map position of the last map menu. */
let ctxLatLng: LatLngLike | null = null;
/** Set by a marker's own right-click handling so that the map container does not open its menu too. */
let ctxHandledByMarker = false;

export function getCtxTarget(): Waypoint | null {
  return ctxTarget;
}

export function getCtxLatLng(): LatLngLike | null {
  return ctxLatLng;
}

export function setCtxHandledByMarker(value: boolean): void {
  ctxHandledByMarker = value;
}

function menu(id: MenuId): HTMLElement | null {
  return document.getElementById(id);
}

export function isMenuOpen(id: MenuId): boolean {
  const el = menu(id);
  return !!el && !el.hidden;
}

export function closeCtxMenu(): void {
  for (const id of MENU_IDS) {
    const el = menu(id);
    if (el) el.hidden = true;
  }
}

function suppress(event: Event | null | undefined): void {
  if (!event) return;
  event.preventDefault?.();
  event.stopPropagation?.();
}

/** Shows a menu at the pointer; exported for the track-point menu of the track editor. */
export function openMenuAt(id: MenuId, kind: MenuKind, event: MouseEvent | null | undefined): void {
  const el = menu(id);
  if (!el) return;
  // Measured at the window's top-left, unseen: its size there is its own, not squeezed by an edge.
  el.style.visibility = 'hidden';
  el.style.left = '0px';
  el.style.top = '0px';
  el.hidden = false;
  const rect = el.getBoundingClientRect();
  const size = { width: rect.width, height: rect.height };
  const { left, top } = placeMenu(kind, event?.clientX ?? 0, event?.clientY ?? 0, size, window.innerWidth, window.innerHeight);
  el.style.left = `${left}px`;
  el.style.top = `${top}px`;
  el.style.visibility = '';
}

/** Waypoint menu for a marker (its right-click handler). */
export function showCtxMenu(event: MouseEvent | null | undefined, wp: Waypoint): void {
  suppress(event);
  closeCtxMenu();
  ctxTarget = wp;
  openMenuAt('ctx-menu', 'waypoint', event);
}

/** Waypoint menu for a row of the waypoint table; the other menus stay as they are. */
export function showCtxMenuTable(event: MouseEvent | null | undefined, index: number): void {
  suppress(event);
  const wp = hooks.waypointAt(index);
  if (!wp) return;
  ctxTarget = wp;
  openMenuAt('ctx-menu', 'waypoint', event);
}

/** Map menu at a position (default: the map position under the pointer). */
export function showMapCtxMenuAt(event: MouseEvent | null | undefined, position?: LatLngLike | null): void {
  suppress(event);
  closeCtxMenu();
  const at = position ?? (event ? hooks.latLngOfEvent(event) : null);
  if (!at) return;
  ctxLatLng = { lat: at.lat, lng: at.lng };
  ctxTarget = null;
  const undoRoute = document.getElementById('ctx-undo-route');
  if (undoRoute) undoRoute.hidden = !(callTool('isRouteCaptureMode') === true && (callTool('routeBuildPointCount') ?? 0) > 0);
  openMenuAt('ctx-menu-map', 'map', event);
}

/** "lat, lng" with five decimals, as the copy entries write it. */
export function coordinateText(position: LatLngLike): string {
  return `${position.lat.toFixed(5)}, ${position.lng.toFixed(5)}`;
}

async function writeClipboard(text: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(text);
    return;
  } catch {
    /* no asynchronous clipboard here: try the older command */
  }
  try {
    const area = document.createElement('textarea');
    area.value = text;
    area.style.position = 'fixed';
    area.style.opacity = '0';
    document.body.appendChild(area);
    area.select();
    document.execCommand('copy');
    area.remove();
  } catch {
    /* a clipboard failure is not the user's problem: the toast still shows the text */
  }
}

function copyCoordinates(position: LatLngLike): void {
  const text = coordinateText(position);
  void writeClipboard(text);
  showToast(`Скопировано: ${text}`);
}

function mapKind(key: string): string | null {
  return key.startsWith('map:') ? key.slice(4) : null;
}

/** An entry of the waypoint menu. */
export function ctxAction(key: string): void {
  const wp = ctxTarget;
  closeCtxMenu();
  if (!wp || !hooks.isWaypointPresent(wp)) return;
  const at = { lat: wp.wpData.lat, lng: wp.wpData.lng };
  const kind = mapKind(key);
  if (kind) {
    void openWaypointMarkerMap(wp, kind);
    return;
  }
  switch (key) {
    case 'props':
      hooks.openWaypointProps(wp);
      break;
    case 'move':
      hooks.moveWaypoint(wp);
      break;
    case 'center':
      hooks.centerMapOn(at);
      break;
    case 'copy':
      copyCoordinates(at);
      break;
    case 'delete':
      hooks.deleteWaypoint(wp);
      break;
    default:
      console.warn(`Unknown waypoint menu entry ${key}`);
  }
}

/** The Delete key: the waypoint menu's delete entry for the remembered target, while it exists. */
export function deleteCtxTarget(): boolean {
  if (!ctxTarget || !hooks.isWaypointPresent(ctxTarget)) return false;
  ctxAction('delete');
  return true;
}

/** An entry of the map menu. */
export function ctxMapAction(key: string): void {
  closeCtxMenu();
  const at = ctxLatLng;
  if (!at) return;
  const kind = mapKind(key);
  if (kind) {
    void openMapAtLatLng(at, kind, 'точка на карте');
    return;
  }
  switch (key) {
    case 'addwpt':
      hooks.addWaypointAt(at);
      break;
    case 'center':
      hooks.centerMapOn(at);
      break;
    case 'copycoords':
      copyCoordinates(at);
      break;
    case 'measure':
      callTool('startRulerFrom', at);
      break;
    case 'undoroute':
      if (callTool('isRouteBuilding') === true && (callTool('routeBuildPointCount') ?? 0) > 0) callTool('removeLastRouteBuildPoint');
      break;
    case 'routefrom':
      callTool('routeFromHere', at);
      break;
    case 'routeto':
      callTool('routeToHere', at);
      break;
    default:
      console.warn(`Unknown map menu entry ${key}`);
  }
}

function insideMenus(target: EventTarget | null): boolean {
  return target instanceof Element && MENU_IDS.some((id) => menu(id)?.contains(target));
}

let installed = false;

/**
 * A click anywhere outside the menus closes them (capture phase, so a control that stops its click
 * still closes them); a right-click on the map opens the map menu unless a marker took it or the
 * waypoint menu is open. The native menu never shows over the map or the menus.
 */
export function installContextMenus(mapContainer: HTMLElement | null = document.getElementById('map')): void {
  if (installed) return;
  installed = true;
  document.addEventListener(
    'click',
    (event) => {
      if (!insideMenus(event.target)) closeCtxMenu();
    },
    true,
  );
  for (const id of MENU_IDS) menu(id)?.addEventListener('contextmenu', (event) => event.preventDefault());
  mapContainer?.addEventListener('contextmenu', (event) => {
    event.preventDefault();
    if (ctxHandledByMarker) {
      ctxHandledByMarker = false;
      return;
    }
    if (isMenuOpen('ctx-menu')) return;
    showMapCtxMenuAt(event);
  });
}
