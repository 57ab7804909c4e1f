// Device markers, popups and trails on the map.
import type * as Leaflet from 'leaflet';
import { fitToLatLngs } from '../../model';
import { leaflet } from '../../maps/leaflet-global';
import { mapState } from '../../maps/map-state';
import { element } from '../../shell/element';
import { hasPosition, liveDiamondFill, liveLabel, liveMarkerColor, liveMarkerGeometry, type LiveDevice } from './devices';
import { liveState } from './state';
import { liveStatusGlyph } from './statuses';
import { appendTrailPoint } from './trail';

function sizeSetting(id: string): string | undefined {
  return (document.getElementById(id) as HTMLInputElement | null)?.value;
}

function markerSizes() {
  return liveMarkerGeometry(sizeSetting('setting-live-marker-size'), sizeSetting('setting-live-label-size'));
}

function speedText(d: LiveDevice): string | null {
  const speed = d.speed === null ? null : Math.round(d.speed);
  return speed !== null && speed > 1 ? `${speed} км/ч` : null;
}

function iconElement(d: LiveDevice, now: number, g: ReturnType<typeof markerSizes>): HTMLElement {
  const root = element('div', 'live-icon');
  root.style.width = `${g.width}px`;
  const diamond = element('div', 'live-diamond');
  diamond.style.width = diamond.style.height = `${g.diamond}px`;
  diamond.style.background = liveDiamondFill(d, now);
  const glyph = liveStatusGlyph(d.status);
  const glyphEl = element('span', 'live-glyph', glyph);
  glyphEl.style.fontSize = `${glyph === 'SOS' ? Math.max(8, Math.round(g.glyph * 0.68)) : g.glyph}px`;
  diamond.append(glyphEl);
  const label = element('div', 'live-label', liveLabel(d.name));
  label.style.fontSize = `${g.label}px`;
  root.append(diamond, label);
  const speed = speedText(d);
  if (speed) {
    const s = element('div', 'live-speed', speed);
    s.style.fontSize = `${Math.max(g.label - 2, 8)}px`;
    root.append(s);
  }
  return root;
}

/** Everything the icon shows, so an unchanged device keeps its icon element. */
function lookOf(d: LiveDevice, now: number, g: ReturnType<typeof markerSizes>, dimmed: boolean): string {
  return [d.name, d.status.code, liveDiamondFill(d, now), speedText(d), g.diamond, g.label, dimmed].join('|');
}

export function liveUpdateMarker(id: string, d: LiveDevice & { lat: number; lon: number }, now: number, dimmed: boolean): void {
  const map = mapState.map;
  if (!map) return;
  const L = leaflet();
  const g = markerSizes();
  const look = lookOf(d, now, g, dimmed);
  const held = liveState.markers.get(id);
  const icon = () =>
    L.divIcon({ className: 'live-icon-wrapper', html: iconElement(d, now, g), iconSize: [g.width, g.height], iconAnchor: g.anchor });
  if (held) {
    const pos = held.marker.getLatLng();
    if (pos.lat !== d.lat || pos.lng !== d.lon) held.marker.setLatLng([d.lat, d.lon]);
    if (held.look !== look) held.marker.setIcon(icon());
    const opacity = dimmed ? 0.3 : 1;
    if (held.marker.options.opacity !== opacity) held.marker.setOpacity(opacity);
    held.device = d;
    held.look = look;
  } else {
    const marker = L.marker([d.lat, d.lon], { icon: icon(), zIndexOffset: 1000, opacity: dimmed ? 0.3 : 1, keyboard: false });
    const entry = { marker, device: d, look };
    marker.on('click', () => liveShowPopup(entry.device));
    marker.addTo(map);
    liveState.markers.set(id, entry);
  }
  liveAppendTrail(d, now);
}

export function liveRemoveMarker(id: string): void {
  const held = liveState.markers.get(id);
  if (!held) return;
  held.marker.remove();
  liveState.markers.delete(id);
}

export function liveRemoveAllMarkers(): void {
  for (const id of [...liveState.markers.keys()]) liveRemoveMarker(id);
}

/** Redraws every marker from its latest record (after a size setting moved). */
export function applyLiveMarkerSize(): void {
  const now = Date.now();
  for (const [id, held] of liveState.markers) {
    const d = held.device;
    if (!hasPosition(d)) continue;
    held.look = '';
    liveUpdateMarker(id, d, now, held.marker.options.opacity === 0.3);
  }
}

/** Markers at opacity 0.3 after repeated failed polls, until the next good poll redraws them. */
export function liveDimMarkers(): void {
  for (const held of liveState.markers.values()) if (held.marker.options.opacity !== 0.3) held.marker.setOpacity(0.3);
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
  const points = [...liveState.markers.values()].map((m) => m.marker.getLatLng());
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
