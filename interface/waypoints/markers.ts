// Waypoints on the map: the marker with its drawn icon and label, the capture circle, showing and
// hiding, dragging and the lock, and the refresh after an edit. What a click, a right-click or a
// drag on a marker means is wired by install.ts through setMarkerHandlers.
import type * as Leaflet from 'leaflet';
import { mapState } from '../maps';
import { leaflet } from '../maps/leaflet-global';
import {
  garminToEmoji,
  DEFAULT_WAYPOINT_ICON,
  ensureWaypointMeta,
  findWaypointSet,
  readDefaultRadius,
  touchWaypoint,
  type Waypoint,
  type WaypointData,
} from '../model';
import { readSettingsValues } from '../shell/settings-window';
import { editorState } from './state';

declare module '../model/types' {
  interface WaypointView {
    marker?: Leaflet.Marker;
    circle?: Leaflet.Circle | null;
    popup?: Leaflet.Popup | null;
  }
}

// ---- what the marker shows ----

/** The symbol drawn in the marker: the icon, "⬤" when empty, a symbol name translated. */
export function displaySymbol(icon: unknown): string {
  const text = typeof icon === 'string' ? icon : '';
  if (text.trim() === '') return DEFAULT_WAYPOINT_ICON;
  if (text.length <= 2) return text;
  try {
    return garminToEmoji(text) || DEFAULT_WAYPOINT_ICON;
  } catch {
    return text;
  }
}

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
export function circleStyle(data: Pick<WaypointData, 'color'>): Leaflet.CircleMarkerOptions {
  const s = readSettingsValues();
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

function map(): Leaflet.Map | null {
  return mapState.map;
}

/** The marker of a waypoint, made on first use. */
export function ensureMarker(wp: Waypoint): Leaflet.Marker {
  if (wp.view.marker) return wp.view.marker;
  const L = leaflet();
  const marker = L.marker([wp.wpData.lat, wp.wpData.lng], {
    icon: makeDivIcon(wp.wpData),
    draggable: !editorState.objectsLocked,
    keyboard: false,
    autoPan: true,
  });
  marker.on('click', (e) => guarded('click', () => handlers.click(wp, e as Leaflet.LeafletMouseEvent)));
  marker.on('contextmenu', (e) => guarded('contextmenu', () => handlers.contextmenu(wp, e as Leaflet.LeafletMouseEvent)));
  marker.on('dragstart', () => guarded('dragstart', () => handlers.dragstart(wp)));
  marker.on('drag', () => {
    const at = marker.getLatLng();
    wp.wpData.lat = at.lat;
    wp.wpData.lng = at.lng;
    wp.view.circle?.setLatLng(at);
  });
  marker.on('dragend', () => {
    // A marker dragged onto a neighbouring copy of the world keeps a real longitude.
    const at = marker.getLatLng();
    if (Math.abs(at.lng) > 180) marker.setLatLng(at.wrap());
    guarded('dragend', () => handlers.dragend(wp));
  });
  wp.view.marker = marker;
  return marker;
}

export function isMarkerShown(wp: Waypoint): boolean {
  const m = map();
  return !!m && !!wp.view.marker && m.hasLayer(wp.view.marker);
}

/** Dragging follows the lock; a marker off the map gets it when it is put back. */
export function applyDragState(wp: Waypoint, draggable = !editorState.objectsLocked): void {
  const marker = wp.view.marker;
  if (!marker) return;
  marker.options.draggable = draggable;
  if (!isMarkerShown(wp) || !marker.dragging) return;
  if (draggable) marker.dragging.enable();
  else marker.dragging.disable();
}

export function isMarkerDraggable(wp: Waypoint): boolean {
  const marker = wp.view.marker;
  if (!marker) return false;
  return isMarkerShown(wp) ? marker.dragging?.enabled() === true : marker.options.draggable === true;
}

/** Rebuilds the capture circle (the old one removed); it is on the map only while the marker is. */
export function updateWaypointCircle(wp: Waypoint): void {
  const m = map();
  if (wp.view.circle) {
    wp.view.circle.remove();
    wp.view.circle = null;
  }
  const radius = wp.wpData.radius;
  if (!(typeof radius === 'number' && Number.isFinite(radius) && radius > 0)) return;
  const circle = leaflet().circle([wp.wpData.lat, wp.wpData.lng], { ...circleStyle(wp.wpData), radius });
  wp.view.circle = circle;
  if (m && isMarkerShown(wp)) circle.addTo(m);
}

/** Puts marker and circle on the map. */
export function showWaypoint(wp: Waypoint): void {
  const m = map();
  if (!m) return;
  const marker = ensureMarker(wp);
  if (!m.hasLayer(marker)) marker.addTo(m);
  applyDragState(wp);
  updateWaypointCircle(wp);
}

/** Takes marker, circle and an open popup off the map; the waypoint stays in the lists. */
export function hideWaypoint(wp: Waypoint): void {
  wp.view.popup?.remove();
  wp.view.popup = null;
  wp.view.circle?.remove();
  wp.view.circle = null;
  wp.view.marker?.remove();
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
  if (!withCircle && wp.view.circle) {
    wp.view.circle.remove();
    wp.view.circle = null;
  }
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
    marker.setIcon(makeDivIcon(wp.wpData));
    const at = marker.getLatLng();
    wp.wpData.lat = at.lat;
    wp.wpData.lng = at.lng;
  }
  updateWaypointCircle(wp);
}
