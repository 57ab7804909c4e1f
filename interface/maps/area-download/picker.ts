// The area picker on the map: clicks add up to 8 points, their convex hull is drawn, the polygon
// toolbar counts them, and finishing hands the hull to the download dialog. Escape cancels.
import type * as Leaflet from 'leaflet';
import { showToast } from '../../shell/toast';
import { leaflet } from '../leaflet-global';
import { mapState } from '../map-state';
import { grahamScan, type LatLng } from './geometry';
import type { AreaBounds } from './estimate';

export const MAX_POINTS = 8;
export const MIN_POINTS = 3;
const COLOR = '#e0a050';

export const picker = {
  dlPolygonMode: false,
  dlPolygonPoints: [] as LatLng[],
  dlPolygonMarkers: [] as Leaflet.CircleMarker[],
  dlPolygonShape: null as Leaflet.Polygon | null,
};

/** Where a finished hull goes (the dialog); set once by the download module. */
let onFinished: (hull: LatLng[], bounds: AreaBounds) => void = () => {};

export function setAreaFinishedHandler(handler: (hull: LatLng[], bounds: AreaBounds) => void): void {
  onFinished = handler;
}

export function isAreaSelecting(): boolean {
  return picker.dlPolygonMode;
}

function onMapClick(event: Leaflet.LeafletMouseEvent): void {
  const at = event.latlng.wrap();
  onPolygonClick({ lat: at.lat, lng: at.lng });
}

function onKey(event: KeyboardEvent): void {
  if (event.key !== 'Escape' || !picker.dlPolygonMode) return;
  // The picker's own Escape: the global handler would also close every window.
  event.stopPropagation();
  event.preventDefault();
  cancelAreaSelect();
}

/** Removes the markers and the hull from the map. */
export function clearAreaShapes(): void {
  for (const m of picker.dlPolygonMarkers) m.remove();
  picker.dlPolygonMarkers = [];
  picker.dlPolygonShape?.remove();
  picker.dlPolygonShape = null;
}

export function startAreaSelect(): void {
  const map = mapState.map;
  if (picker.dlPolygonMode || !map) return;
  clearAreaShapes();
  picker.dlPolygonPoints = [];
  picker.dlPolygonMode = true;
  map.getContainer().style.cursor = 'crosshair';
  map.dragging.disable();
  map.on('click', onMapClick);
  window.addEventListener('keydown', onKey, true);
  const bar = document.getElementById('polygon-toolbar');
  if (bar) bar.hidden = false;
  updatePolygonToolbar();
  showToast('Кликайте на карту для выделения области (3-8 точек). Escape — отмена.');
}

export function onPolygonClick(at: LatLng): void {
  if (!picker.dlPolygonMode) return;
  if (picker.dlPolygonPoints.length >= MAX_POINTS) {
    showToast('Максимум 8 точек');
    return;
  }
  picker.dlPolygonPoints.push(at);
  const map = mapState.map;
  if (map) {
    const marker = leaflet().circleMarker([at.lat, at.lng], {
      radius: 7,
      weight: 2,
      color: COLOR,
      fillColor: COLOR,
      fillOpacity: 0.85,
      pane: 'markerPane',
      interactive: false,
    });
    marker.addTo(map);
    picker.dlPolygonMarkers.push(marker);
  }
  updatePolygonShape();
  updatePolygonToolbar();
}

export function updatePolygonShape(): void {
  picker.dlPolygonShape?.remove();
  picker.dlPolygonShape = null;
  const map = mapState.map;
  if (!map || picker.dlPolygonPoints.length < MIN_POINTS) return;
  const hull = grahamScan(picker.dlPolygonPoints);
  picker.dlPolygonShape = leaflet()
    .polygon(
      hull.map((p) => [p.lat, p.lng] as [number, number]),
      { color: COLOR, weight: 2, dashArray: '6,4', fillColor: COLOR, fillOpacity: 0.15, interactive: false },
    )
    .addTo(map);
}

export function updatePolygonToolbar(): void {
  const count = document.getElementById('pt-count');
  if (count) count.textContent = `${picker.dlPolygonPoints.length} / ${MAX_POINTS} точек`;
  const done = document.getElementById('btn-polygon-done') as HTMLButtonElement | null;
  if (done) done.disabled = picker.dlPolygonPoints.length < MIN_POINTS;
}

export function undoPolygonPoint(): void {
  if (!picker.dlPolygonPoints.length) return;
  picker.dlPolygonPoints.pop();
  picker.dlPolygonMarkers.pop()?.remove();
  updatePolygonShape();
  updatePolygonToolbar();
}

function leavePicker(): void {
  picker.dlPolygonMode = false;
  const map = mapState.map;
  if (map) {
    map.getContainer().style.cursor = '';
    map.dragging.enable();
    map.off('click', onMapClick);
  }
  window.removeEventListener('keydown', onKey, true);
  const bar = document.getElementById('polygon-toolbar');
  if (bar) bar.hidden = true;
}

export function hullBounds(hull: readonly LatLng[]): AreaBounds {
  return {
    south: Math.min(...hull.map((p) => p.lat)),
    north: Math.max(...hull.map((p) => p.lat)),
    west: Math.min(...hull.map((p) => p.lng)),
    east: Math.max(...hull.map((p) => p.lng)),
  };
}

export function finishPolygon(): void {
  if (!picker.dlPolygonMode || picker.dlPolygonPoints.length < MIN_POINTS) return;
  const hull = grahamScan(picker.dlPolygonPoints);
  if (hull.length < MIN_POINTS) {
    showToast('Точки лежат на одной линии — добавьте ещё точку в стороне');
    return;
  }
  leavePicker();
  onFinished(hull, hullBounds(hull));
}

export function cancelAreaSelect(): void {
  if (picker.dlPolygonMode) leavePicker();
  clearAreaShapes();
  picker.dlPolygonPoints = [];
  onCancelled();
}

let onCancelled: () => void = () => {};
export function setAreaCancelledHandler(handler: () => void): void {
  onCancelled = handler;
}
