// Tracks on the map: each track's line and point markers, the one point tooltip, and what the
// pointer does on them (insert on the line, select, drag a point, open the point menu). The data
// side of every gesture is in track-session; the menu's entries are in track-tools.
import type * as Leaflet from 'leaflet';
import { leaflet } from '../maps/leaflet-global';
import { mapState } from '../maps';
import { tracks, type LatLngLike, type Track } from '../model';
import { closeCtxMenu, openMenuAt, setCtxHandledByMarker } from '../shell/context-menu';
import { openModal } from '../shell/modals';
import { getCurrentMode, isFinishingRepeatClick, isObjectsLocked } from '../waypoints';
import { trackPointTooltipHtml } from './format';
import { getTrackSegmentInsertIndex, nearestPointIndex } from './geometry';
import { createTrackLineCanvas, type TrackLineCanvas, type TrackLineHit } from './line-canvas';
import { showMessage } from './layer-kit';
import {
  needsMarkerSyncOnMapMove,
  planTrackMarkers,
  TRACK_POINT_TOOLTIP_OPTIONS,
  trackLineStyle,
  trackMarkerStyle,
} from './markers';
import type { ViewCanvasLayer } from '../maps/view-canvas';
import { createTrackPointCanvas, type PointGroup } from './point-canvas';
import * as session from './track-session';
import { refreshTrackPanels, selectTrack } from './track-window';

interface TrackDrawing {
  /** The line is shown (drawn on the line canvas). */
  lineShown: boolean;
  markers: PointMarker[];
  /** The viewport points of a large track, drawn on the point canvas instead of as markers. */
  canvasIndices: number[] | null;
}

const drawings = new WeakMap<Track, TrackDrawing>();

function drawingOf(track: Track): TrackDrawing {
  let drawing = drawings.get(track);
  if (!drawing) {
    drawing = { lineShown: false, markers: [], canvasIndices: null };
    drawings.set(track, drawing);
  }
  return drawing;
}

// ---- the line ----

let lineCanvas: TrackLineCanvas | null = null;

function lines(): TrackLineCanvas {
  lineCanvas ??= createTrackLineCanvas(() => mapState.map);
  return lineCanvas;
}

function onLineClick(track: Track, e: Leaflet.LeafletMouseEvent): void {
  const map = mapState.map;
  if (!map || !tracks.includes(track)) return;
  closeCtxMenu();
  // the second click of the double click that finishes an edit inserts nothing
  if (isFinishingRepeatClick(getCurrentMode(), e.originalEvent?.detail)) return;
  if (session.trackLineClickAction(track) === 'insert') {
    const index = getTrackSegmentInsertIndex(track.points, e.layerPoint, (p) => map.latLngToLayerPoint(p));
    const at = e.latlng.wrap();
    const r = session.insertTrackPointOnLine(track, { lat: at.lat, lng: at.lng }, index);
    if (r.ok) redrawTrack(track);
    refreshTrackPanels();
    showMessage(r.message);
    return;
  }
  selectTrack(track.id);
  openModal('modal-tracks');
}

function onLineContextMenu(track: Track, e: Leaflet.LeafletMouseEvent): void {
  setCtxHandledByMarker(true);
  const index = nearestPointIndex(track.points, e.latlng);
  if (index < 0) return;
  showTrackPointCtxMenu(e.originalEvent, track, index, null, { lat: e.latlng.lat, lng: e.latlng.lng });
}

function bindLine(track: Track, hit: TrackLineHit): void {
  hit.on('click', (e) => onLineClick(track, e as Leaflet.LeafletMouseEvent));
  hit.on('contextmenu', (e) => onLineContextMenu(track, e as Leaflet.LeafletMouseEvent));
}

/** Puts the line on the map (or takes it off) as the track's state says, and restyles it. */
function syncLine(track: Track): void {
  const map = mapState.map;
  const drawing = drawingOf(track);
  const wanted = !!map && track.visible !== false && track.points.length > 0 && tracks.includes(track);
  drawing.lineShown = wanted;
  if (!wanted) {
    lineCanvas?.remove(track);
    return;
  }
  // the plan follows the points: made again from them (the points may have changed anywhere)
  const style = trackLineStyle(track, session.isTrackInEditMode(track));
  lines().show(track, track.points, style, mapState.canvasRenderer ?? undefined, (hit) => bindLine(track, hit));
  if (session.isTrackInEditMode(track)) lines().bringToFront(track);
}

/** A dragged point moved: only the pieces holding it take the new place. */
function movePointOnLine(track: Track, index: number): void {
  lineCanvas?.pointMoved(track, index);
}

function removeMarkers(track: Track): void {
  const drawing = drawingOf(track);
  for (const marker of drawing.markers) marker.remove();
  drawing.markers = [];
  closePointTooltip();
  if (drawing.canvasIndices) {
    drawing.canvasIndices = null;
    if (lifted?.track === track) liftPoint(null);
    pointCanvas?.invalidate();
  }
}

// ---- viewport points on the canvas ----

let pointCanvas: ViewCanvasLayer | null = null;
/** The drawn point under the pointer, as a real marker on the map. */
let lifted: { track: Track; index: number; marker: PointMarker } | null = null;

function* canvasGroups(): Iterable<PointGroup> {
  for (const track of tracks) {
    const indices = drawings.get(track)?.canvasIndices;
    if (indices && indices.length > 0) {
      yield { track, indices, style: trackMarkerStyle(track, { geometryEditable: false, selected: false }), ranges: lineCanvas?.ranges(track) ?? undefined };
    }
  }
}

function liftPoint(hit: { track: Track; index: number } | null): void {
  if (dragging) return;
  if (lifted && hit && lifted.track === hit.track && lifted.index === hit.index) return;
  if (lifted) {
    lifted.marker.remove();
    if (pointTooltipOf === lifted.marker) closePointTooltip();
    lifted = null;
  }
  const map = mapState.map;
  if (!hit || !map) return;
  const marker = makeMarker(hit.track, hit.index, false, null);
  bindMarker(hit.track, marker);
  marker.addTo(map);
  lifted = { track: hit.track, index: hit.index, marker };
}

function showOnPointCanvas(drawing: TrackDrawing, indices: number[]): void {
  const map = mapState.map;
  if (!map) return;
  drawing.canvasIndices = indices;
  if (lifted && drawing === drawings.get(lifted.track) && !indices.includes(lifted.index)) liftPoint(null);
  pointCanvas ??= createTrackPointCanvas({ groups: canvasGroups, hover: liftPoint });
  if (!map.hasLayer(pointCanvas)) pointCanvas.addTo(map);
  pointCanvas.invalidate();
}

// ---- dragging a point ----

let dragging: { track: Track; index: number; marker: Leaflet.CircleMarker; before: ReturnType<typeof session.beginTrackPointDrag>; moved: boolean } | null = null;
/** A click right after a drag belongs to the drag, not to the marker. */
let swallowNextMarkerClick = false;

function onDragMove(e: Leaflet.LeafletMouseEvent): void {
  const drag = dragging;
  if (!drag) return;
  const at = e.latlng.wrap();
  if (!session.moveTrackPoint(drag.track, drag.index, at)) return;
  drag.moved = true;
  drag.marker.setLatLng(at);
  movePointOnLine(drag.track, drag.index);
}

function onDragEnd(): void {
  const drag = dragging;
  const map = mapState.map;
  dragging = null;
  map?.off('mousemove', onDragMove);
  document.removeEventListener('mouseup', onDragEnd, true);
  map?.dragging.enable();
  if (!drag) return;
  if (drag.moved) swallowNextMarkerClick = true;
  if (session.endTrackPointDrag(drag.track, drag.before, drag.moved)) {
    if (session.isTrackInEditMode(drag.track)) syncMarkers(drag.track);
    refreshTrackPanels();
  }
}

function onMarkerDown(track: Track, index: number, marker: Leaflet.CircleMarker, e: Leaflet.LeafletMouseEvent): void {
  const map = mapState.map;
  if (!map || e.originalEvent.button !== 0 || dragging) return;
  const before = session.beginTrackPointDrag(track, index, isObjectsLocked());
  if (!before) return;
  closePointTooltip();
  dragging = { track, index, marker, before, moved: false };
  map.dragging.disable();
  map.on('mousemove', onDragMove);
  document.addEventListener('mouseup', onDragEnd, true);
}

function onMarkerClick(track: Track, index: number): void {
  if (swallowNextMarkerClick) {
    swallowNextMarkerClick = false;
    return;
  }
  closeCtxMenu();
  if (!session.isTrackInEditMode(track)) return;
  const r = session.selectEditPoint(track, index);
  if (!r.ok) return;
  syncMarkers(track);
  refreshTrackPanels();
  showMessage(r.message);
}

// ---- markers ----

/** A marker carries its point index. */
type PointMarker = Leaflet.CircleMarker & { trackPointIndex: number };

// One tooltip for all point markers, filled when it opens: a large track at the detail zoom has
// thousands of markers, and a tooltip object for each would cost more than the markers.
let pointTooltip: Leaflet.Tooltip | null = null;
let pointTooltipOf: PointMarker | null = null;

function openPointTooltip(track: Track, marker: PointMarker): void {
  const map = mapState.map;
  if (!map || dragging) return;
  pointTooltip ??= leaflet().tooltip({ ...TRACK_POINT_TOOLTIP_OPTIONS } as Leaflet.TooltipOptions);
  pointTooltipOf = marker;
  pointTooltip.setLatLng(marker.getLatLng()).setContent(trackPointTooltipHtml(track, marker.trackPointIndex));
  // keep the offset above the marker's edge, as a bound tooltip would
  pointTooltip.options.offset = leaflet().point(0, -6 - marker.getRadius());
  if (!map.hasLayer(pointTooltip)) pointTooltip.addTo(map);
  else pointTooltip.update();
}

function closePointTooltip(): void {
  pointTooltip?.remove();
  pointTooltipOf = null;
}

/** Binds a marker's handlers; the index is read from the marker at event time. */
function bindMarker(track: Track, marker: PointMarker): void {
  marker.on('mousedown', (e) => onMarkerDown(track, marker.trackPointIndex, marker, e as Leaflet.LeafletMouseEvent));
  marker.on('click', () => onMarkerClick(track, marker.trackPointIndex));
  marker.on('contextmenu', (e) => {
    setCtxHandledByMarker(true);
    showTrackPointCtxMenu((e as Leaflet.LeafletMouseEvent).originalEvent, track, marker.trackPointIndex, marker, null);
  });
  marker.on('mouseover', () => openPointTooltip(track, marker));
  marker.on('mouseout', closePointTooltip);
}

function makeMarker(track: Track, index: number, editable: boolean, selected: number | null): PointMarker {
  const style = trackMarkerStyle(track, { geometryEditable: editable, selected: index === selected });
  const marker = leaflet().circleMarker(track.points[index], {
    ...style,
    renderer: mapState.canvasRenderer ?? undefined,
    bubblingMouseEvents: false,
  }) as PointMarker;
  marker.trackPointIndex = index;
  return marker;
}

function boundsOf(map: Leaflet.Map): { south: number; west: number; north: number; east: number } | null {
  try {
    const b = map.getBounds();
    return { south: b.getSouth(), west: b.getWest(), north: b.getNorth(), east: b.getEast() };
  } catch {
    return null;
  }
}

/** Rebuilds the markers of the track from the display rules (the viewport points of a large track go to the point canvas). */
export function syncMarkers(track: Track): void {
  const map = mapState.map;
  const drawing = drawingOf(track);
  const editing = session.isTrackUnderTool(track);
  const plan = map && tracks.includes(track) && !(editing && track.visible === false)
    ? planTrackMarkers(track, { zoom: map.getZoom(), bounds: boundsOf(map) }, { editing }, lineCanvas?.ranges(track) ?? undefined)
    : ({ kind: 'none' } as const);
  if (plan.kind === 'viewport') {
    // markers of an earlier plan (the track was under the tool) go; the canvas draws the points
    for (const marker of drawing.markers) marker.remove();
    drawing.markers = [];
    showOnPointCanvas(drawing, plan.indices);
    return;
  }
  removeMarkers(track);
  if (!map || plan.kind === 'none') return;
  const editable = session.isTrackGeometryEditable(track, isObjectsLocked());
  const selected = session.isTrackInEditMode(track) ? session.editSelectedPointIndex() : null;
  for (let i = 0; i < track.points.length; i++) {
    const marker = makeMarker(track, i, editable, selected);
    bindMarker(track, marker);
    drawing.markers.push(marker.addTo(map) as PointMarker);
  }
}

/** Line and markers of one track as its state says. */
export function redrawTrack(track: Track): void {
  syncLine(track);
  syncMarkers(track);
}

/** Takes a track's line and markers off the map for good. */
export function eraseTrack(track: Track): void {
  const drawing = drawings.get(track);
  if (!drawing) return;
  for (const marker of drawing.markers) marker.remove();
  closePointTooltip();
  if (lifted?.track === track) liftPoint(null);
  lineCanvas?.remove(track);
  drawings.delete(track);
  if (drawing.canvasIndices) pointCanvas?.invalidate();
  if (dragging?.track === track) onDragEnd();
}

/** Map moved or zoomed: only large tracks that follow the viewport (or still show markers) re-sync. */
export function refreshViewportMarkers(): void {
  const map = mapState.map;
  if (!map) return;
  const zoom = map.getZoom();
  for (const track of tracks) {
    const drawing = drawings.get(track);
    const hasMarkers = (drawing?.markers.length ?? 0) > 0 || (drawing?.canvasIndices?.length ?? 0) > 0;
    if (needsMarkerSyncOnMapMove(track, zoom, { editing: session.isTrackUnderTool(track), hasMarkers })) syncMarkers(track);
  }
}

// ---- opening the point menu ----

export interface TrackMenuTarget {
  track: Track;
  index: number;
  marker: Leaflet.CircleMarker | null;
  position: LatLngLike | null;
}

let menuTarget: TrackMenuTarget | null = null;

/** The point of the last track-point menu. */
export function trackMenuTarget(): TrackMenuTarget | null {
  return menuTarget;
}

export function showTrackPointCtxMenu(
  event: MouseEvent | null | undefined,
  track: Track,
  index: number,
  marker: Leaflet.CircleMarker | null,
  position: LatLngLike | null,
): void {
  event?.preventDefault?.();
  event?.stopPropagation?.();
  closeCtxMenu();
  menuTarget = { track, index, marker, position };
  session.selectTrackById(track.id);
  if (session.isTrackInEditMode(track) && session.selectEditPoint(track, index).ok) syncMarkers(track);
  refreshTrackPanels();
  openMenuAt('ctx-menu-track', 'track', event);
}

// ---- automation read-outs ----

/** What of a track is on the map. */
export function trackDrawingStatus(track: Track): { markers: number; lineShown: boolean; dashArray: string | null } {
  const drawing = drawings.get(track);
  const map = mapState.map;
  const style = lineCanvas?.style(track) ?? null;
  return {
    markers: (drawing?.markers.length ?? 0) + (drawing?.canvasIndices?.length ?? 0),
    lineShown: !!style && !!map && !!drawing?.lineShown,
    dashArray: style?.dashArray ?? null,
  };
}

/** Tiles of drawn track lines so far (drawn, reused) and kept now. */
export function trackLineTiles(): { tilesDrawn: number; tilesReused: number; tilesKept: number } {
  return lineCanvas?.stats() ?? { tilesDrawn: 0, tilesReused: 0, tilesKept: 0 };
}

/** The layer-pixel position of a track point, for pointer-driven tests. */
export function trackPointPixel(id: unknown, index: number): { x: number; y: number } | null {
  const track = tracks.find((t) => t.id === Number(id));
  const map = mapState.map;
  const p = track?.points[index];
  if (!map || !p) return null;
  const c = map.latLngToContainerPoint(p);
  return { x: c.x, y: c.y };
}
