// The ruler on the map with its floating panel, and the track player's markers and controls.
import type * as Leaflet from 'leaflet';
import { leaflet } from '../maps/leaflet-global';
import { mapState } from '../maps';
import type { LatLngLike } from '../model';
import { saveState } from '../workspace';
import { openModal } from '../shell/modals';
import { showToast } from '../shell/toast';
import { getCurrentMode, setMode } from '../waypoints';
import { createTrackPlayer, playerMarkerIcon, type TrackPlayerEngine } from './player';
import * as Ruler from './ruler';
import { redrawTrack } from './track-map';
import { refreshTrackPanels, tickedTrackIds } from './track-window';

let rulerGroup: Leaflet.LayerGroup | null = null;

function group(): Leaflet.LayerGroup | null {
  const map = mapState.map;
  if (!map) return null;
  if (!rulerGroup) rulerGroup = leaflet().layerGroup().addTo(map);
  return rulerGroup;
}

function drawRulerPoint(p: LatLngLike): void {
  // not interactive: a click next to a ruler point still adds the next point
  group()?.addLayer(leaflet().circleMarker(p, { ...Ruler.RULER_POINT_STYLE, interactive: false }));
}

function drawRulerLeg(leg: Ruler.RulerLeg): void {
  const g = group();
  if (!g) return;
  g.addLayer(leaflet().polyline([leg.from, leg.to], { ...Ruler.RULER_LEG_STYLE, interactive: false }));
  g.addLayer(
    leaflet()
      .tooltip({ permanent: true, direction: 'center', className: 'ruler-label', interactive: false })
      .setLatLng(leg.mid)
      .setContent(leg.label),
  );
}

function redrawRuler(): void {
  rulerGroup?.clearLayers();
  for (const p of Ruler.rulerPoints) drawRulerPoint(p);
  for (const leg of Ruler.rulerLegs) drawRulerLeg(leg);
}

export function updateRulerPanel(): void {
  const panel = document.getElementById('ruler-panel');
  if (!panel) return;
  panel.hidden = !Ruler.rulerPanelVisible(getCurrentMode());
  const t = Ruler.rulerPanelTexts();
  const total = document.getElementById('ruler-total');
  const count = document.getElementById('ruler-count');
  const save = document.getElementById('ruler-to-track') as HTMLButtonElement | null;
  if (total) total.textContent = t.totalText;
  if (count) count.textContent = t.countText;
  if (save) save.disabled = !t.canSave;
}

export function addRulerPoint(position: LatLngLike): void {
  const r = Ruler.addRulerPoint(position);
  if (!r.added) return;
  drawRulerPoint(Ruler.rulerPoints[Ruler.rulerPoints.length - 1]);
  if (r.leg) drawRulerLeg(r.leg);
  updateRulerPanel();
  if (r.message) showToast(r.message);
}

export function startRulerFrom(position: LatLngLike): void {
  clearRuler();
  if (getCurrentMode() !== 'ruler') setMode('ruler');
  addRulerPoint(position);
}

export function undoRulerPoint(): void {
  const r = Ruler.undoRulerPoint();
  if (!r.changed) return;
  redrawRuler();
  updateRulerPanel();
  if (r.message) showToast(r.message);
}

export function clearRuler(): void {
  Ruler.clearRuler();
  rulerGroup?.clearLayers();
  updateRulerPanel();
}

/** "✕": the hand mode, which clears the ruler. */
export function closeRuler(): void {
  setMode('hand');
  clearRuler();
}

export function saveRulerAsTrack(): void {
  const r = Ruler.saveRulerAsTrackRecord();
  if (!r.ok || !r.track) {
    showToast(r.message);
    return;
  }
  rulerGroup?.clearLayers();
  redrawTrack(r.track);
  setMode('hand');
  updateRulerPanel();
  refreshTrackPanels();
  openModal('modal-tracks');
  showToast(r.message);
  saveState();
}

// ---- player ----

let engine: TrackPlayerEngine<Leaflet.Marker> | null = null;

export function trackPlayer(): TrackPlayerEngine<Leaflet.Marker> {
  if (!engine) {
    engine = createTrackPlayer<Leaflet.Marker>({
      markers: {
        place: (track, point) => {
          const icon = leaflet().divIcon({ ...playerMarkerIcon(track.color), className: 'track-player-marker' });
          const marker = leaflet().marker(point, { icon, interactive: false, keyboard: false });
          if (mapState.map) marker.addTo(mapState.map);
          return marker;
        },
        move: (marker, point) => marker.setLatLng(point),
        remove: (marker) => marker.remove(),
      },
      notify: showToast,
    });
  }
  return engine;
}

function speedSlider(): HTMLInputElement | null {
  return document.getElementById('track-player-speed') as HTMLInputElement | null;
}

export function playSelectedTracks(): void {
  trackPlayer().play(tickedTrackIds(), speedSlider()?.value);
}

export function pauseTrackPlayer(): void {
  trackPlayer().pause();
}

export function stopTrackPlayer(): void {
  trackPlayer().stop();
}

export function onTrackSpeedChange(value: unknown): void {
  const label = trackPlayer().setSpeed(value);
  const out = document.getElementById('track-player-speed-val');
  if (out) out.textContent = label;
}

/** Automation read-out: where each player stands. */
export function playerStatus(): { trackId: number; pointIdx: number; paused: boolean; running: boolean }[] {
  return trackPlayer().players.map((p) => ({ trackId: p.trackId, pointIdx: p.pointIdx, paused: p.paused, running: p.intervalId !== null }));
}
