// Waypoints on the map: the marker with its drawn icon and label, the capture circle, showing and
// hiding, dragging and the lock, and the refresh after an edit. What a click, a right-click or a
// drag on a marker means is wired by install.ts through setMarkerHandlers.
import type * as Leaflet from 'leaflet';
import { mapState } from '../maps';
import { leaflet } from '../maps/leaflet-global';
import {
  ensureWaypointMeta,
  findWaypointSet,
  readDefaultRadius,
  touchWaypoint,
  type Waypoint,
  type WaypointData,
} from '../model';
import { readSettingsValues } from '../shell/settings-window';
import type { DisplaySettings } from '../shell/settings-values';
import { editorState } from './state';
import { nextCanvasMode } from '../maps/point-canvas/rules';
import { displaySymbol } from './marker-content';
import { createWaypointCanvasLayer, type WaypointCanvasLayer } from './marker-canvas';
import type { CaptureCircle } from './capture-circle';

export { displaySymbol };

declare module '../model/types' {
  interface WaypointView {
    marker?: Leaflet.Marker;
    /** The capture circle as a map layer: only while the markers are DOM markers. */
    circle?: Leaflet.Circle | null;
    /** The capture circle as built (radius, colours): on the canvas it is drawn from this. */
    captureCircle?: CaptureCircle | null;
    popup?: Leaflet.Popup | null;
  }
}

// ---- what the marker shows ----

/** The marker's content as DOM nodes: names and symbols are text, never markup. */
export function markerContent(data: Pick<WaypointData, 'name' | 'icon' | 'color'>): HTMLElement {
  const root = document.createElement('div');
  root.className = 'wpt-marker';
  const dot = document.createElement('span');
  dot.className = 'wpt-marker-dot';
  dot.style.backgroundColor = String(data.color ?? '');
  dot.textContent = displaySymbol(data.icon);
  const label = document.createElement('span');
  label.className = 'wpt-marker-label';
  label.textContent = String(data.name ?? '');
  root.append(dot, label);
  return root;
}

export function makeDivIcon(data: Pick<WaypointData, 'name' | 'icon' | 'color'>): Leaflet.DivIcon {
  return leaflet().divIcon({
    html: markerContent(data),
    className: 'wpt-marker-icon',
    iconSize: [22, 22],
    iconAnchor: [11, 11],
  });
}

// ---- settings ----

export function getDefaultRadius(): number {
  return readDefaultRadius(readSettingsValues().defaultRadius);
}

/** Colours of a capture circle from the settings, the waypoint's colour where a setting is unusable. */
export function circleStyle(data: Pick<WaypointData, 'color'>, s: DisplaySettings = readSettingsValues()): Leaflet.CircleMarkerOptions {
  const opacity = Number.isFinite(s.radiusOpacity) ? s.radiusOpacity : 15;
  return {
    color: s.colorRadiusStroke || data.color,
    weight: 1,
    opacity: 0.75,
    fillColor: s.colorRadiusFill || data.color,
    fillOpacity: Math.min(1, Math.max(0, opacity / 100)),
    interactive: false,
  };
}

function captureCircleOf(data: Pick<WaypointData, 'color' | 'radius'>, settings?: DisplaySettings): CaptureCircle | null {
  const radius = data.radius;
  if (!(typeof radius === 'number' && Number.isFinite(radius) && radius > 0)) return null;
  const style = circleStyle(data, settings);
  return {
    radius,
    color: String(style.color),
    weight: style.weight ?? 1,
    opacity: style.opacity ?? 1,
    fillColor: String(style.fillColor),
    fillOpacity: style.fillOpacity ?? 0,
  };
}

// ---- marker events ----

export interface MarkerHandlers {
  click(wp: Waypoint, event: Leaflet.LeafletMouseEvent): void;
  contextmenu(wp: Waypoint, event: Leaflet.LeafletMouseEvent): void;
  dragstart(wp: Waypoint): void;
  dragend(wp: Waypoint): void;
}

const handlers: MarkerHandlers = {
  click: () => {},
  contextmenu: () => {},
  dragstart: () => {},
  dragend: () => {},
};

export function setMarkerHandlers(partial: Partial<MarkerHandlers>): void {
  Object.assign(handlers, partial);
}

function guarded(name: keyof MarkerHandlers, run: () => void): void {
  try {
    run();
  } catch (error) {
    console.warn(`Waypoint marker ${name} failed:`, error);
  }
}

// ---- drawing ----
// Up to a few hundred waypoints each is a DOM marker on the map. Past that they are drawn on one
// canvas, and only the waypoint under the pointer (or one being dragged or moved) has its DOM
// marker on the map: its clicks, menu, drag and popup are then the marker's own. Capture circles
// follow: map circles beside DOM markers, drawn on the canvas with the markers (thousands of map
// circles cost a redraw of them all in every frame while a file is added).

function map(): Leaflet.Map | null {
  return mapState.map;
}

/** Waypoints shown on the map, in the order they were put there. */
const shown = new Set<Waypoint>();
let onCanvas = false;
let canvasLayer: WaypointCanvasLayer | null = null;
/** On the canvas: waypoints whose DOM marker is on the map instead. */
const lifted = new Set<Waypoint>();
/** On the canvas: lifted until their drag ends (the menu's move, a drag under way). */
const pinned = new Set<Waypoint>();
let hovered: Waypoint | null = null;
let draggingMarker = false;
let modeCheckQueued = false;
/** Files being added: the canvas draws once they are in, not in every frame while they come. */
let adding = 0;

function markerOnMap(wp: Waypoint): boolean {
  const m = map();
  return !!m && !!wp.view.marker && m.hasLayer(wp.view.marker);
}

function putMarker(wp: Waypoint): void {
  const m = map();
  const marker = wp.view.marker;
  if (!m || !marker) return;
  if (!m.hasLayer(marker)) marker.addTo(m);
  applyDragState(wp, marker.options.draggable === true);
}

function lift(wp: Waypoint): void {
  if (!onCanvas || !shown.has(wp) || lifted.has(wp)) return;
  lifted.add(wp);
  putMarker(wp);
  canvasLayer?.invalidate();
}

function lower(wp: Waypoint): void {
  if (!onCanvas || pinned.has(wp) || !lifted.has(wp)) return;
  lifted.delete(wp);
  wp.view.marker?.remove();
  canvasLayer?.invalidate();
}

function onCanvasHover(wp: Waypoint | null): void {
  if (draggingMarker || wp === hovered) return;
  const before = hovered;
  hovered = wp;
  if (before) lower(before);
  if (wp) lift(wp);
}

function enterCanvas(): void {
  const m = map();
  if (!m) return;
  onCanvas = true;
  for (const wp of shown) {
    if (pinned.has(wp)) lifted.add(wp);
    else wp.view.marker?.remove();
    removeMapCircle(wp);
  }
  canvasLayer ??= createWaypointCanvasLayer({
    drawn: () => shown,
    isLifted: (wp) => lifted.has(wp),
    hover: onCanvasHover,
    circle: (wp) => wp.view.captureCircle ?? null,
  });
  canvasLayer.addTo(m);
}

function leaveCanvas(): void {
  onCanvas = false;
  canvasLayer?.remove();
  lifted.clear();
  pinned.clear();
  hovered = null;
  for (const wp of shown) {
    putMarker(wp);
    putMapCircle(wp);
  }
}

function checkModeSoon(): void {
  if (modeCheckQueued) return;
  modeCheckQueued = true;
  // after the whole change (a clear before a restore, a set hidden): one switch, not many
  queueMicrotask(() => {
    modeCheckQueued = false;
    if (onCanvas && !nextCanvasMode(true, shown.size)) leaveCanvas();
  });
}

function placeOnMap(wp: Waypoint): void {
  if (!map()) return;
  shown.add(wp);
  if (onCanvas) {
    if (adding === 0) canvasLayer?.invalidate();
  } else if (nextCanvasMode(false, shown.size)) enterCanvas();
  else putMarker(wp);
}

function takeOffMap(wp: Waypoint): void {
  if (!shown.delete(wp)) {
    wp.view.marker?.remove();
    return;
  }
  lifted.delete(wp);
  pinned.delete(wp);
  if (hovered === wp) hovered = null;
  wp.view.marker?.remove();
  if (onCanvas) {
    canvasLayer?.invalidate();
    checkModeSoon();
  }
}

/**
 * Many waypoints are about to be shown one by one (a file read): when they will take the map past
 * the canvas threshold it switches now, so the first few hundred are not put on the map as DOM
 * markers only to be taken off again. `settleWaypointDrawing` afterwards switches back if fewer came.
 */
export function expectShownWaypoints(count: number): void {
  adding++;
  if (!onCanvas && map() && nextCanvasMode(false, shown.size + count)) enterCanvas();
}

/** The waypoints announced by `expectShownWaypoints` are in: drawn now, in this task. */
export function settleWaypointDrawing(): void {
  adding = Math.max(0, adding - 1);
  if (onCanvas && !nextCanvasMode(true, shown.size)) leaveCanvas();
  else if (onCanvas && adding === 0) {
    canvasLayer?.invalidate();
    canvasLayer?.flush();
  }
}

/** The menu's move: on the canvas the marker is kept on the map until it has been dragged. */
export function holdMarkerOnMap(wp: Waypoint): void {
  if (!onCanvas || !shown.has(wp)) return;
  pinned.add(wp);
  lift(wp);
}

/** Whether waypoints are drawn on the canvas now, and how many it drew last. */
export function waypointCanvasStatus(): { onCanvas: boolean; drawn: number; lifted: number } {
  canvasLayer?.flush();
  return { onCanvas, drawn: onCanvas ? (canvasLayer?.drawnCount() ?? 0) - lifted.size : 0, lifted: lifted.size };
}

/** The icon is built when the marker goes on the map, from the waypoint as it is then. */
function markerIcon(wp: Waypoint): Leaflet.DivIcon {
  const icon = leaflet().divIcon({ className: 'wpt-marker-icon', iconSize: [22, 22], iconAnchor: [11, 11] });
  const create = icon.createIcon.bind(icon);
  icon.createIcon = (old?: HTMLElement) => {
    icon.options.html = markerContent(wp.wpData);
    return create(old);
  };
  return icon;
}

/** The marker of a waypoint, made on first use. */
export function ensureMarker(wp: Waypoint): Leaflet.Marker {
  if (wp.view.marker) return wp.view.marker;
  const L = leaflet();
  const marker = L.marker([wp.wpData.lat, wp.wpData.lng], {
    icon: markerIcon(wp),
    draggable: !editorState.objectsLocked,
    keyboard: false,
    autoPan: true,
  });
  marker.on('click', (e) => guarded('click', () => handlers.click(wp, e as Leaflet.LeafletMouseEvent)));
  marker.on('contextmenu', (e) => guarded('contextmenu', () => handlers.contextmenu(wp, e as Leaflet.LeafletMouseEvent)));
  marker.on('dragstart', () => {
    draggingMarker = true;
    if (onCanvas) pinned.add(wp);
    guarded('dragstart', () => handlers.dragstart(wp));
  });
  marker.on('drag', () => {
    const at = marker.getLatLng();
    wp.wpData.lat = at.lat;
    wp.wpData.lng = at.lng;
    wp.view.circle?.setLatLng(at);
    if (onCanvas && wp.view.captureCircle) canvasLayer?.invalidate();
  });
  marker.on('dragend', () => {
    draggingMarker = false;
    pinned.delete(wp);
    // A marker dragged onto a neighbouring copy of the world keeps a real longitude.
    const at = marker.getLatLng();
    if (Math.abs(at.lng) > 180) marker.setLatLng(at.wrap());
    guarded('dragend', () => handlers.dragend(wp));
    canvasLayer?.invalidate();
  });
  wp.view.marker = marker;
  return marker;
}

export function isMarkerShown(wp: Waypoint): boolean {
  return !!map() && !!wp.view.marker && shown.has(wp);
}

/** Dragging follows the lock; a marker off the map (or drawn on the canvas) gets it when it is put back. */
export function applyDragState(wp: Waypoint, draggable = !editorState.objectsLocked): void {
  const marker = wp.view.marker;
  if (!marker) return;
  marker.options.draggable = draggable;
  if (!markerOnMap(wp) || !marker.dragging) return;
  if (draggable) marker.dragging.enable();
  else marker.dragging.disable();
}

export function isMarkerDraggable(wp: Waypoint): boolean {
  const marker = wp.view.marker;
  if (!marker) return false;
  return markerOnMap(wp) ? marker.dragging?.enabled() === true : marker.options.draggable === true;
}

/** The marker's label text as shown (by the DOM marker or on the canvas); null when not shown. */
export function shownMarkerLabel(wp: Waypoint): string | null {
  const element = markerOnMap(wp) ? wp.view.marker?.getElement() : null;
  if (element) return element.querySelector('.wpt-marker-label')?.textContent ?? null;
  return onCanvas && shown.has(wp) ? String(wp.wpData.name ?? '') : null;
}

function removeMapCircle(wp: Waypoint): void {
  if (!wp.view.circle) return;
  wp.view.circle.remove();
  wp.view.circle = null;
}

/** The map circle of a waypoint drawn as a DOM marker, from the circle as built. */
function putMapCircle(wp: Waypoint): void {
  const m = map();
  const c = wp.view.captureCircle;
  removeMapCircle(wp);
  if (!c) return;
  const circle = leaflet().circle([wp.wpData.lat, wp.wpData.lng], { ...c, interactive: false });
  wp.view.circle = circle;
  if (m && isMarkerShown(wp)) circle.addTo(m);
}

function dropCircle(wp: Waypoint): void {
  removeMapCircle(wp);
  if (wp.view.captureCircle && onCanvas && shown.has(wp)) canvasLayer?.invalidate();
  wp.view.captureCircle = null;
}

/** Rebuilds the capture circle (the old one removed); it is on the map only while the marker is. */
export function updateWaypointCircle(wp: Waypoint, settings?: DisplaySettings): void {
  const had = !!wp.view.captureCircle;
  wp.view.captureCircle = captureCircleOf(wp.wpData, settings);
  if (!onCanvas || !shown.has(wp)) {
    putMapCircle(wp);
    return;
  }
  removeMapCircle(wp);
  if ((had || wp.view.captureCircle) && adding === 0) canvasLayer?.invalidate();
}

/** The capture circle as the map shows it: a map circle, or one drawn on the canvas; null when there is none. */
export function shownCaptureCircle(wp: Waypoint): (CaptureCircle & { lat: number; lng: number; onMap: boolean }) | null {
  const m = map();
  const circle = wp.view.circle;
  if (circle) {
    const o = circle.options;
    const at = circle.getLatLng();
    return {
      radius: circle.getRadius(),
      lat: at.lat,
      lng: at.lng,
      onMap: !!m && m.hasLayer(circle),
      color: String(o.color),
      weight: Number(o.weight),
      opacity: Number(o.opacity),
      fillColor: String(o.fillColor),
      fillOpacity: Number(o.fillOpacity),
    };
  }
  const c = wp.view.captureCircle;
  if (!c || !onCanvas) return null;
  return { ...c, lat: wp.wpData.lat, lng: wp.wpData.lng, onMap: !!m && shown.has(wp) };
}

/** Puts marker and circle on the map (the circle coloured from `settings` when given, else from the controls). */
export function showWaypoint(wp: Waypoint, settings?: DisplaySettings): void {
  const m = map();
  if (!m) return;
  ensureMarker(wp);
  placeOnMap(wp);
  applyDragState(wp);
  updateWaypointCircle(wp, settings);
}

/** Takes marker, circle and an open popup off the map; the waypoint stays in the lists. */
export function hideWaypoint(wp: Waypoint): void {
  wp.view.popup?.remove();
  wp.view.popup = null;
  dropCircle(wp);
  takeOffMap(wp);
}

/** A waypoint's set is hidden (an orphan or a waypoint of a missing set is shown). */
export function isInHiddenSet(wp: Waypoint): boolean {
  const set = findWaypointSet(wp.setId);
  return !!set && !set.visible && set.waypoints.includes(wp);
}

/** Draws a waypoint that came from the model (snapshot restore, undo): shown unless its set is hidden. */
export function drawWaypoint(wp: Waypoint, withCircle = true): void {
  ensureMarker(wp);
  if (isInHiddenSet(wp)) {
    hideWaypoint(wp);
    return;
  }
  showWaypoint(wp);
  if (!withCircle) dropCircle(wp);
}

/**
 * After an edit: completes (and by default touches) the metadata, redraws the icon, copies the
 * marker position into lat/lng and rebuilds the capture circle.
 */
export function refreshWaypoint(wp: Waypoint, options: { touch?: boolean } = {}): void {
  if (options.touch === false) ensureWaypointMeta(wp.wpData);
  else touchWaypoint(wp);
  const marker = wp.view.marker;
  if (marker) {
    marker.setIcon(markerIcon(wp));
    const at = marker.getLatLng();
    wp.wpData.lat = at.lat;
    wp.wpData.lng = at.lng;
  }
  if (onCanvas && shown.has(wp)) canvasLayer?.invalidate();
  updateWaypointCircle(wp);
}
