// Device markers, popups and trails on the map.
import type * as Leaflet from 'leaflet';
import { fitToLatLngs } from '../../model';
import { leaflet } from '../../maps/leaflet-global';
import { mapState } from '../../maps/map-state';
import { element } from '../../shell/element';
import { nextCanvasMode } from '../../maps/point-canvas/rules';
import { hasPosition, liveMarkerColor, liveMarkerGeometry, liveMarkerId, type LiveDevice, type MarkerGeometry } from './devices';
import { cssRgb, liveMarkerLook, lookKey, type LiveMarkerLook } from './look';
import { createLiveCanvasLayer, type LiveCanvasLayer } from './marker-canvas';
import { liveState, type LiveMarker } from './state';
import { appendTrailPoint } from './trail';

function sizeSetting(id: string): string | undefined {
  return (document.getElementById(id) as HTMLInputElement | null)?.value;
}

export function markerSizes(): MarkerGeometry {
  return liveMarkerGeometry(sizeSetting('setting-live-marker-size'), sizeSetting('setting-live-label-size'));
}

function iconElement(look: LiveMarkerLook, g: MarkerGeometry): HTMLElement {
  const root = element('div', 'live-icon');
  root.style.width = `${g.width}px`;
  const diamond = element('div', 'live-diamond');
  diamond.style.width = diamond.style.height = `${g.diamond}px`;
  diamond.style.background = look.fill;
  const glyphEl = element('span', 'live-glyph', look.glyph);
  glyphEl.style.fontSize = `${look.glyphPx}px`;
  diamond.append(glyphEl);
  const label = element('div', 'live-label', look.label);
  label.style.fontSize = `${g.label}px`;
  root.append(diamond, label);
  if (look.speed) {
    const s = element('div', 'live-speed', look.speed);
    s.style.fontSize = `${Math.max(g.label - 2, 8)}px`;
    root.append(s);
  }
  return root;
}

// ---- drawing ----
// Up to a few hundred devices each is a DOM marker on the map. Past that they are drawn on one
// canvas, and only the device under the pointer has its DOM marker on the map: its click and
// popup are then the marker's own.

let onCanvas = false;
let canvasLayer: LiveCanvasLayer | null = null;
let hovered: LiveMarker | null = null;
/** The time of the poll the markers show (the canvas draws ages for it). */
let drawnAt = Date.now();

function domShown(held: LiveMarker): boolean {
  return !onCanvas || held === hovered;
}

/** Puts the held marker's DOM marker on the map, current with its record. */
function showMarker(held: LiveMarker, now: number, g: MarkerGeometry): void {
  const map = mapState.map;
  if (!map) return;
  const L = leaflet();
  const look = liveMarkerLook(held.device, now, held.dimmed, g);
  const key = lookKey(look, g);
  const { lat, lon } = held.device;
  const icon = () => L.divIcon({ className: 'live-icon-wrapper', html: iconElement(look, g), iconSize: [g.width, g.height], iconAnchor: g.anchor });
  if (!held.marker) {
    const marker = L.marker([lat, lon], { icon: icon(), zIndexOffset: 1000, opacity: look.opacity, keyboard: false });
    marker.on('click', () => liveShowPopup(held.device));
    held.marker = marker;
    held.look = key;
  } else {
    const pos = held.marker.getLatLng();
    if (pos.lat !== lat || pos.lng !== lon) held.marker.setLatLng([lat, lon]);
    if (held.look !== key) held.marker.setIcon(icon());
    if (held.marker.options.opacity !== look.opacity) held.marker.setOpacity(look.opacity);
    held.look = key;
  }
  if (!map.hasLayer(held.marker)) held.marker.addTo(map);
}

function hideMarker(held: LiveMarker): void {
  held.marker?.remove();
  held.marker = null;
  held.look = '';
}

function onCanvasHover(m: LiveMarker | null): void {
  if (m === hovered) return;
  const before = hovered;
  hovered = m;
  if (before) hideMarker(before);
  if (m) showMarker(m, drawnAt, markerSizes());
  canvasLayer?.invalidate();
}

function enterCanvas(): void {
  const map = mapState.map;
  if (!map) return;
  onCanvas = true;
  hovered = null;
  for (const held of liveState.markers.values()) hideMarker(held);
  canvasLayer ??= createLiveCanvasLayer({
    drawn: () => liveState.markers.values(),
    isLifted: (m) => m === hovered,
    hover: onCanvasHover,
    geometry: markerSizes,
    now: () => drawnAt,
  });
  canvasLayer.addTo(map);
}

function leaveCanvas(): void {
  onCanvas = false;
  hovered = null;
  canvasLayer?.remove();
  const g = markerSizes();
  for (const held of liveState.markers.values()) showMarker(held, drawnAt, g);
}

export function liveUpdateMarker(id: string, d: LiveDevice & { lat: number; lon: number }, now: number, dimmed: boolean): void {
  if (!mapState.map) return;
  drawnAt = now;
  let held = liveState.markers.get(id);
  if (held) {
    held.device = d;
    held.dimmed = dimmed;
  } else {
    held = { device: d, dimmed, marker: null, look: '' };
    liveState.markers.set(id, held);
  }
  if (domShown(held)) showMarker(held, now, markerSizes());
  else canvasLayer?.invalidate();
  liveAppendTrail(d, now);
}

/**
 * After a poll's updates and removals: many markers go to the canvas, few back to DOM markers;
 * the canvas is drawn now, so the poll's time includes it.
 */
export function liveMarkersUpdated(): void {
  liveMarkerMode(liveState.markers.size);
  if (onCanvas) canvasLayer?.flush();
}

/** The drawing mode for this many markers; set before a poll's updates, so they go where they belong. */
export function liveMarkerMode(count: number): void {
  if (!mapState.map) return;
  const many = nextCanvasMode(onCanvas, count);
  if (many && !onCanvas) enterCanvas();
  else if (!many && onCanvas) leaveCanvas();
}

export function liveRemoveMarker(id: string): void {
  const held = liveState.markers.get(id);
  if (!held) return;
  hideMarker(held);
  if (held === hovered) hovered = null;
  liveState.markers.delete(id);
  canvasLayer?.invalidate();
}

export function liveRemoveAllMarkers(): void {
  for (const id of [...liveState.markers.keys()]) liveRemoveMarker(id);
  liveMarkersUpdated();
}

/** Redraws every marker from its latest record (after a size setting moved). */
export function applyLiveMarkerSize(): void {
  const now = Date.now();
  drawnAt = now;
  const g = markerSizes();
  for (const held of liveState.markers.values()) if (domShown(held)) showMarker(held, now, g);
  canvasLayer?.invalidate();
}

/** Markers at opacity 0.3 after repeated failed polls, until the next good poll redraws them. */
export function liveDimMarkers(): void {
  const g = markerSizes();
  for (const held of liveState.markers.values()) {
    if (held.dimmed) continue;
    held.dimmed = true;
    if (domShown(held)) showMarker(held, drawnAt, g);
  }
  canvasLayer?.invalidate();
}

/** What a marker shows, read from the map where it is a DOM marker, else from the canvas's look. */
export function liveMarkerReadout(id: string, held: LiveMarker) {
  const el = held.marker?.getElement();
  if (held.marker && el) {
    return {
      id,
      drawn: 'marker' as const,
      lat: held.marker.getLatLng().lat,
      lng: held.marker.getLatLng().lng,
      fill: el.querySelector<HTMLElement>('.live-diamond')?.style.background ?? '',
      glyph: el.querySelector('.live-glyph')?.textContent ?? '',
      label: el.querySelector('.live-label')?.textContent ?? '',
      opacity: held.marker.options.opacity ?? 1,
    };
  }
  const look = liveMarkerLook(held.device, drawnAt, held.dimmed, markerSizes());
  return { id, drawn: 'canvas' as const, lat: held.device.lat, lng: held.device.lon, fill: cssRgb(look.fill), glyph: look.glyph, label: look.label, opacity: look.opacity };
}

/** Automation read-out: the drawing mode, how many the canvas drew, whether one is lifted off it. */
export function liveCanvasStatus() {
  return { onCanvas, drawn: onCanvas ? (canvasLayer?.drawnCount() ?? 0) : 0, lifted: onCanvas && hovered ? liveMarkerId(hovered.device) : null };
}

/** The map point of a device's marker, relative to the map's corner; null when it has none. */
export function liveMarkerPixel(id: string): { x: number; y: number } | null {
  const held = liveState.markers.get(id);
  const map = mapState.map;
  if (!held || !map) return null;
  const p = map.latLngToContainerPoint([held.device.lat, held.device.lon]);
  return { x: p.x, y: p.y };
}

// Made once: a formatter per call (toLocaleString with options) costs more than the rest of a list row.
const fullTime = new Intl.DateTimeFormat('ru-RU', { day: '2-digit', month: '2-digit', hour: '2-digit', minute: '2-digit', second: '2-digit' });
const shortTime = new Intl.DateTimeFormat('ru-RU', { hour: '2-digit', minute: '2-digit' });

function formatTime(ms: number | null, withSeconds: boolean): string {
  if (ms === null) return '—';
  return (withSeconds ? fullTime : shortTime).format(ms);
}

export function formatReportTime(ms: number | null): string {
  return formatTime(ms, false);
}

export function liveShowPopup(d: LiveDevice): void {
  const map = mapState.map;
  if (!map || !hasPosition(d)) return;
  const root = element('div', 'live-popup');
  root.append(element('div', 'live-popup-name', d.name));
  root.append(element('div', '', `${d.status.emoji} ${d.status.label}`));
  const speed = d.speed === null ? '—' : `${Math.round(d.speed)} км/ч`;
  const altitude = d.altitude === null ? '—' : `${Math.round(d.altitude)} м`;
  root.append(element('div', '', `🏎 ${speed} · 📡 ${altitude}`));
  const battery = d.battery === null ? '—' : `${d.battery}%`;
  root.append(element('div', '', `🔋 ${battery} · 🕐 ${formatTime(d.lastUpdateMs, true)}`));
  if (d.id) {
    const button = element('button', 'btn-secondary live-popup-write', '💬 Написать');
    button.type = 'button';
    button.dataset.device = d.id;
    button.setAttribute('onclick', 'app.liveOpenDeviceThread(this.dataset.device)');
    root.append(button);
  }
  root.append(element('div', 'live-popup-pos', `${d.lat.toFixed(5)}, ${d.lon.toFixed(5)}`));
  leaflet().popup({ offset: [0, -15] }).setLatLng([d.lat, d.lon]).setContent(root).openOn(map);
}

export function liveZoomTo(lat: number, lng: number): void {
  const map = mapState.map;
  if (!map || !Number.isFinite(lat) || !Number.isFinite(lng)) return;
  map.setView([lat, lng], Math.max(map.getZoom(), 14), { animate: true });
}

export function liveShowAll(): void {
  const map = mapState.map;
  if (!map || liveState.markers.size === 0) return;
  const points = [...liveState.markers.values()].map((m) => ({ lat: m.device.lat, lng: m.device.lon }));
  const fit = fitToLatLngs(points);
  if (!fit) return;
  map.fitBounds(leaflet().latLngBounds(fit.bounds).pad(0.1));
}

export function liveAppendTrail(d: LiveDevice, now: number): void {
  const map = mapState.map;
  if (!map || !liveState.myTrailsEnabled || !d.id || !liveState.myDeviceIds.has(d.id) || !hasPosition(d)) return;
  const color = liveMarkerColor(d, now);
  const held = liveState.trails.get(d.id);
  if (!held) {
    const points = [{ lat: d.lat, lng: d.lon }];
    const line: Leaflet.Polyline = leaflet()
      .polyline(points, { color, weight: 3, opacity: 0.55, interactive: false })
      .addTo(map);
    liveState.trails.set(d.id, { points, line });
    return;
  }
  if (appendTrailPoint(held.points, { lat: d.lat, lng: d.lon })) held.line.setLatLngs(held.points);
  held.line.setStyle({ color });
}

export function liveClearTrails(): void {
  for (const trail of liveState.trails.values()) trail.line.remove();
  liveState.trails.clear();
}
