// The track layer: lines and point markers on the map, the track window (build panel, list,
// properties) and the track-point menu. The data side of every operation is in track-session;
// this file only draws, switches modes and panels, and shows the answers' toasts.
import type * as Leaflet from 'leaflet';
import { leaflet } from '../maps/leaflet-global';
import { mapState } from '../maps';
import {
  appendTrack,
  filterTrackPoints,
  makeTrackRecord,
  pruneLoadedSourceFiles,
  tracks,
  undoLastAction,
  type LatLngLike,
  type Track,
  type TrackOptions,
} from '../model';
import { closeCtxMenu, openMenuAt, setCtxHandledByMarker } from '../shell/context-menu';
import { saveState } from '../workspace';
import { openMapAtLatLng } from '../shell/external-maps';
import { closeModal, isModalOpen, openModal } from '../shell/modals';
import { showToast } from '../shell/toast';
import { getCurrentMode, isFinishingRepeatClick, isObjectsLocked, setMode } from '../waypoints';
import { syncTitle, trackBuildFigures, trackEditButtons, trackListMeta, trackPointTooltipHtml } from './format';
import { getTrackSegmentInsertIndex, nearestPointIndex } from './geometry';
import {
  needsMarkerSyncOnMapMove,
  planTrackMarkers,
  TRACK_POINT_TOOLTIP_OPTIONS,
  trackLineStyle,
  trackMarkerStyle,
  trackUsesViewportMarkers,
} from './markers';
import * as S from './track-session';

interface TrackDrawing {
  line: Leaflet.Polyline | null;
  markers: Leaflet.CircleMarker[];
}

const drawings = new WeakMap<Track, TrackDrawing>();

function drawingOf(track: Track): TrackDrawing {
  let d = drawings.get(track);
  if (!d) {
    d = { line: null, markers: [] };
    drawings.set(track, d);
  }
  return d;
}

function show(message: string | null | undefined): void {
  if (message) showToast(message);
}

function el<T extends HTMLElement = HTMLElement>(id: string): T | null {
  return document.getElementById(id) as T | null;
}

// ---- map drawing ----

function lineOptions(track: Track): Leaflet.PolylineOptions {
  const s = trackLineStyle(track, S.isTrackInEditMode(track));
  return {
    color: s.color,
    weight: s.weight,
    opacity: s.opacity,
    dashArray: s.dashArray ?? undefined,
    smoothFactor: s.smoothFactor,
    renderer: mapState.canvasRenderer ?? undefined,
    // the line takes its clicks: a click on it never adds a point or a waypoint
    bubblingMouseEvents: false,
  };
}

function onLineClick(track: Track, e: Leaflet.LeafletMouseEvent): void {
  const map = mapState.map;
  if (!map || !tracks.includes(track)) return;
  closeCtxMenu();
  // the second click of the double click that finishes an edit inserts nothing
  if (isFinishingRepeatClick(getCurrentMode(), e.originalEvent?.detail)) return;
  if (S.trackLineClickAction(track) === 'insert') {
    const index = getTrackSegmentInsertIndex(track.points, e.layerPoint, (p) => map.latLngToLayerPoint(p));
    const at = e.latlng.wrap();
    const r = S.insertTrackPointOnLine(track, { lat: at.lat, lng: at.lng }, index);
    if (r.ok) redrawTrack(track);
    refreshTrackPanels();
    show(r.message);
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

/** Puts the line on the map (or takes it off) as the track's state says, and restyles it. */
function syncLine(track: Track): void {
  const map = mapState.map;
  const d = drawingOf(track);
  const wanted = !!map && track.visible !== false && track.points.length > 0 && tracks.includes(track);
  if (!wanted) {
    d.line?.remove();
    if (track.points.length === 0) d.line = null;
    return;
  }
  if (!d.line) {
    d.line = leaflet().polyline(track.points, lineOptions(track));
    d.line.on('click', (e) => onLineClick(track, e as Leaflet.LeafletMouseEvent));
    d.line.on('contextmenu', (e) => onLineContextMenu(track, e as Leaflet.LeafletMouseEvent));
  } else {
    d.line.setLatLngs(track.points);
    d.line.setStyle(lineOptions(track));
  }
  if (!map!.hasLayer(d.line)) d.line.addTo(map!);
  if (S.isTrackInEditMode(track)) d.line.bringToFront();
}

function removeMarkers(track: Track): void {
  const d = drawingOf(track);
  for (const m of d.markers) m.remove();
  d.markers = [];
  closePointTooltip();
}

// ---- dragging a point ----

let dragging: { track: Track; index: number; marker: Leaflet.CircleMarker; before: ReturnType<typeof S.beginTrackPointDrag>; moved: boolean } | null = null;
/** A click right after a drag belongs to the drag, not to the marker. */
let swallowNextMarkerClick = false;

function onDragMove(e: Leaflet.LeafletMouseEvent): void {
  const drag = dragging;
  if (!drag) return;
  const at = e.latlng.wrap();
  if (!S.moveTrackPoint(drag.track, drag.index, at)) return;
  drag.moved = true;
  drag.marker.setLatLng(at);
  drawingOf(drag.track).line?.setLatLngs(drag.track.points);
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
  if (S.endTrackPointDrag(drag.track, drag.before, drag.moved)) {
    if (S.isTrackInEditMode(drag.track)) syncMarkers(drag.track);
    refreshTrackPanels();
  }
}

function onMarkerDown(track: Track, index: number, marker: Leaflet.CircleMarker, e: Leaflet.LeafletMouseEvent): void {
  const map = mapState.map;
  if (!map || e.originalEvent.button !== 0 || dragging) return;
  const before = S.beginTrackPointDrag(track, index, isObjectsLocked());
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
  if (!S.isTrackInEditMode(track)) return;
  const r = S.selectEditPoint(track, index);
  if (!r.ok) return;
  syncMarkers(track);
  refreshTrackPanels();
  show(r.message);
}

/** A marker carries its point index. */
type PointMarker = Leaflet.CircleMarker & { trackPointIndex: number };

// One tooltip for all point markers, filled when it opens: a large track at the detail zoom has
// thousands of markers, and a tooltip object for each would cost more than the markers.
let pointTooltip: Leaflet.Tooltip | null = null;

function openPointTooltip(track: Track, marker: PointMarker): void {
  const map = mapState.map;
  if (!map || dragging) return;
  pointTooltip ??= leaflet().tooltip({ ...TRACK_POINT_TOOLTIP_OPTIONS } as Leaflet.TooltipOptions);
  pointTooltip.setLatLng(marker.getLatLng()).setContent(trackPointTooltipHtml(track, marker.trackPointIndex));
  // keep the offset above the marker's edge, as a bound tooltip would
  pointTooltip.options.offset = leaflet().point(0, -6 - marker.getRadius());
  if (!map.hasLayer(pointTooltip)) pointTooltip.addTo(map);
  else pointTooltip.update();
}

function closePointTooltip(): void {
  pointTooltip?.remove();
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
  const s = trackMarkerStyle(track, { geometryEditable: editable, selected: index === selected });
  const marker = leaflet().circleMarker(track.points[index], {
    ...s,
    renderer: mapState.canvasRenderer ?? undefined,
    bubblingMouseEvents: false,
  }) as PointMarker;
  marker.trackPointIndex = index;
  return marker;
}

/** Removes every marker of the track and rebuilds them from the display rules. */
export function syncMarkers(track: Track): void {
  removeMarkers(track);
  const map = mapState.map;
  if (!map || !tracks.includes(track)) return;
  const editing = S.isTrackUnderTool(track);
  if (editing && track.visible === false) return;
  const plan = planTrackMarkers(track, { zoom: map.getZoom(), bounds: boundsOf(map) }, { editing });
  if (plan.kind === 'none') return;
  const editable = S.isTrackGeometryEditable(track, isObjectsLocked());
  const selected = S.isTrackInEditMode(track) ? S.editSelectedPointIndex() : null;
  const d = drawingOf(track);
  const indices = plan.kind === 'all' ? track.points.map((_, i) => i) : plan.indices;
  for (const i of indices) {
    const m = makeMarker(track, i, editable, selected);
    bindMarker(track, m);
    d.markers.push(m.addTo(map));
  }
}

function boundsOf(map: Leaflet.Map): { south: number; west: number; north: number; east: number } | null {
  try {
    const b = map.getBounds();
    return { south: b.getSouth(), west: b.getWest(), north: b.getNorth(), east: b.getEast() };
  } catch {
    return null;
  }
}

/** Line and markers of one track as its state says. */
export function redrawTrack(track: Track): void {
  syncLine(track);
  syncMarkers(track);
}

/** Takes a track's line and markers off the map for good. */
export function eraseTrack(track: Track): void {
  const d = drawings.get(track);
  if (!d) return;
  for (const m of d.markers) m.remove();
  closePointTooltip();
  d.line?.remove();
  drawings.delete(track);
  if (dragging?.track === track) onDragEnd();
}

/** Map moved or zoomed: only large tracks that follow the viewport (or still show markers) re-sync. */
export function refreshViewportMarkers(): void {
  const map = mapState.map;
  if (!map) return;
  const zoom = map.getZoom();
  for (const track of tracks) {
    const hasMarkers = (drawings.get(track)?.markers.length ?? 0) > 0;
    if (needsMarkerSyncOnMapMove(track, zoom, { editing: S.isTrackUnderTool(track), hasMarkers })) syncMarkers(track);
  }
}

// ---- window ----

function setHidden(id: string, hidden: boolean): void {
  const node = el(id);
  if (node) node.hidden = hidden;
}

/** The build panel's state: hidden, draw (new or continue) or edit. */
export function updateTrackBuildPanel(): void {
  const panel = el('track-build-panel');
  if (!panel) return;
  const track = S.currentTrackDraw ?? S.currentTrackEdit?.track ?? null;
  if (!track) {
    panel.hidden = true;
    return;
  }
  const edit = S.isTrackEditing();
  const isNew = !edit && track.isNew === true;
  panel.hidden = false;
  panel.classList.toggle('trk-build-edit', edit);
  panel.classList.toggle('trk-build-draw', !edit);
  el('track-build-title')!.textContent = edit ? '✏ Редактирование трека' : isNew ? '✏ Рисование трека' : '➕ Продолжение трека';
  el('track-build-hint')!.textContent = edit
    ? 'Тяните точки мышью · клик по линии — вставить · ПКМ по точке — удалить или разбить'
    : isNew
      ? 'Кликайте на карту · двойной клик — завершить'
      : 'Кликайте по карте для добавления новых точек в конец трека';
  const f = trackBuildFigures(track);
  el('track-build-count')!.textContent = f.pointsText;
  el('track-build-length')!.textContent = f.lengthText;
  const timing = el('track-build-timing')!;
  timing.hidden = f.timingLine === null;
  timing.textContent = f.timingLine ?? '';
  for (const node of panel.querySelectorAll<HTMLElement>('.trk-edit-only')) node.hidden = !edit;
  for (const node of panel.querySelectorAll<HTMLElement>('.trk-draw-only')) node.hidden = edit;
  const b = trackEditButtons(track, S.editSelectedPointIndex());
  const del = el<HTMLButtonElement>('track-build-delete')!;
  del.textContent = b.deleteLabel;
  const split = el<HTMLButtonElement>('track-build-split')!;
  split.textContent = b.splitLabel;
  split.disabled = !b.splitEnabled;
}

function pxLabel(value: number, zeroText?: string): string {
  return zeroText !== undefined && value === 0 ? zeroText : `${value}px`;
}

export function updateTrackPropLabels(): void {
  const w = el<HTMLInputElement>('track-prop-width');
  const p = el<HTMLInputElement>('track-prop-points');
  if (w) el('track-prop-width-val')!.textContent = pxLabel(Number(w.value));
  if (p) el('track-prop-points-val')!.textContent = pxLabel(Number(p.value), 'скрыты');
}

function fillTrackProps(track: Track | null): void {
  const block = el('track-props');
  if (!block) return;
  if (!track || S.isTrackToolBusy()) {
    block.hidden = true;
    return;
  }
  block.hidden = false;
  el<HTMLInputElement>('track-prop-name')!.value = track.name;
  el<HTMLInputElement>('track-prop-color')!.value = /^#[0-9a-fA-F]{6}$/.test(track.color) ? track.color : '#4adf7a';
  el<HTMLInputElement>('track-prop-width')!.value = String(track.width);
  el<HTMLInputElement>('track-prop-points')!.value = String(track.pointSize);
  updateTrackPropLabels();
}

/** Re-renders the track list (names and tags as plain text). */
export function updateTrackList(): void {
  const list = el('track-list');
  // a closed window is rebuilt by its opening hook; lengths of large tracks are not free
  if (!list || !isModalOpen('modal-tracks')) return;
  list.replaceChildren();
  if (tracks.length === 0) {
    const empty = document.createElement('div');
    empty.className = 'trk-empty';
    empty.textContent = 'Треков нет. Нажмите «+ Новый трек»';
    list.append(empty);
    return;
  }
  const zoom = mapState.map?.getZoom() ?? 0;
  for (const track of tracks) {
    const row = document.createElement('div');
    row.className = 'trk-row';
    row.dataset.trackId = String(track.id);
    if (track.id === S.selectedTrackId) row.classList.add('selected');
    const cb = document.createElement('input');
    cb.type = 'checkbox';
    cb.className = 'track-play-cb';
    cb.title = 'Выбрать для плеера';
    cb.dataset.trackId = String(track.id);
    cb.style.accentColor = track.color;
    // a fresh list starts unticked: the ticks are read only when the player starts
    const eye = document.createElement('span');
    eye.className = 'trk-eye';
    eye.title = 'Скрыть/показать';
    eye.textContent = track.visible === false ? '○' : '👁';
    eye.style.color = track.color;
    eye.addEventListener('click', (e) => {
      e.stopPropagation();
      toggleTrackVisible(track.id);
    });
    const name = document.createElement('input');
    name.type = 'text';
    name.className = 'trk-name';
    name.value = track.name;
    name.spellcheck = false;
    name.addEventListener('click', (e) => e.stopPropagation());
    name.addEventListener('change', () => renameTrack(track.id, name.value));
    const body = document.createElement('div');
    body.className = 'trk-row-body';
    const top = document.createElement('div');
    top.className = 'trk-row-top';
    top.append(name);
    const sync = syncTitle(track);
    if (sync) {
      const cloud = document.createElement('span');
      cloud.className = 'trk-cloud';
      cloud.title = sync;
      cloud.textContent = '☁';
      top.append(cloud);
    }
    const meta = trackListMeta(track, {
      drawing: S.currentTrackDraw === track,
      editing: S.currentTrackEdit?.track === track,
      viewportMarkers: trackUsesViewportMarkers(track, zoom, { editing: S.isTrackUnderTool(track) }),
    });
    const metaLine = document.createElement('div');
    metaLine.className = 'trk-meta';
    metaLine.append(document.createTextNode(meta.text));
    for (const tag of meta.tags) {
      const t = document.createElement('span');
      t.className = 'trk-tag';
      t.textContent = tag.text;
      if (tag.title) t.title = tag.title;
      metaLine.append(' ', t);
    }
    body.append(top, metaLine);
    const del = document.createElement('button');
    del.type = 'button';
    del.className = 'trk-del';
    del.title = 'Удалить трек';
    del.textContent = '✕';
    del.addEventListener('click', (e) => {
      e.stopPropagation();
      deleteTrackById(track.id);
    });
    row.append(cb, eye, body, del);
    row.addEventListener('click', (e) => {
      if (e.target === cb) return;
      selectTrack(track.id);
    });
    list.append(row);
  }
}

/** Ids of the ticked player boxes in list order. */
export function tickedTrackIds(): number[] {
  return [...document.querySelectorAll<HTMLInputElement>('#track-list .track-play-cb')].filter((cb) => cb.checked).map((cb) => Number(cb.dataset.trackId));
}

/** List, properties and build panel after a change. */
export function refreshTrackPanels(): void {
  updateTrackList();
  fillTrackProps(S.selectedTrack());
  updateTrackBuildPanel();
}

export function selectTrack(id: unknown): void {
  if (!S.selectTrackById(id)) return;
  refreshTrackPanels();
}

/** Back to the hand mode after the tool ended, unless another tool already took over. */
function endToolMode(): void {
  const mode = getCurrentMode();
  if (mode === 'track' || mode === 'trackedit') setMode('hand');
}

// ---- operations ----

export function startNewTrack(): void {
  const r = S.beginNewTrack();
  if (!r.ok) {
    openModal('modal-tracks');
    show(r.message);
    return;
  }
  setMode('track');
  refreshTrackPanels();
  setHidden('track-props', true);
  closeModal('modal-tracks');
  show(r.message);
}

export function addTrackPoint(position: LatLngLike): void {
  const r = S.appendDrawPoint(position);
  if (!r.ok) return;
  const track = S.currentTrackDraw;
  if (track) redrawTrack(track);
  updateTrackBuildPanel();
  if (isModalOpen('modal-tracks')) updateTrackList();
}

/** Ends drawing or editing that the session accepted: redraw, back to the list, save. */
function completeTrackTool(r: ReturnType<typeof S.finishTrackDraw> | ReturnType<typeof S.finishTrackEdit>): void {
  if (!r.ok) {
    show(r.message);
    return;
  }
  if (r.track) redrawTrack(r.track);
  endToolMode();
  refreshTrackPanels();
  openModal('modal-tracks');
  show(r.message);
  saveState();
}

export function finishTrackDraw(): void {
  completeTrackTool(S.finishTrackDraw());
}

export function cancelTrackDraw(): void {
  const r = S.cancelTrackDraw();
  if (!r.ok) return;
  if (r.restored) redrawTrack(r.restored);
  endToolMode();
  refreshTrackPanels();
  show(r.message);
}

/** A cancelled drawing or edit came back through undo: its mode, line, markers and panel. */
export function resumeTrackTool(track: Track, tool: S.TrackToolKind): void {
  setMode(tool === 'edit' ? 'trackedit' : 'track');
  redrawTrack(track);
  refreshTrackPanels();
  if (tool === 'edit') openModal('modal-tracks');
}

export function continueSelectedTrack(): void {
  const r = S.beginContinueSelectedTrack();
  if (!r.ok) {
    show(r.message);
    return;
  }
  setMode('track');
  if (r.track) redrawTrack(r.track);
  refreshTrackPanels();
  setHidden('track-props', true);
  closeModal('modal-tracks');
  show(r.message);
}

export function startTrackEdit(): void {
  const r = S.beginSelectedTrackEdit();
  if (!r.ok) {
    show(r.message);
    return;
  }
  setMode('trackedit');
  if (r.track) redrawTrack(r.track);
  refreshTrackPanels();
  openModal('modal-tracks');
  show(r.message);
}

export function finishTrackEdit(): void {
  completeTrackTool(S.finishTrackEdit());
}

export function cancelTrackEdit(): void {
  const r = S.cancelTrackEdit();
  if (!r.ok) return;
  if (r.track) redrawTrack(r.track);
  endToolMode();
  refreshTrackPanels();
  openModal('modal-tracks');
  show(r.message);
}

/** "✕ Отмена" of the build panel: cancels whichever the panel shows. */
export function cancelTrackTool(): void {
  if (S.isTrackEditing()) cancelTrackEdit();
  else if (S.isTrackDrawing()) cancelTrackDraw();
}

function afterPointChange(track: Track | null): void {
  if (track) redrawTrack(track);
  refreshTrackPanels();
}

export function deleteSelectedTrackPoint(): void {
  const track = S.currentTrackEdit?.track ?? null;
  const r = S.deleteSelectedTrackPoint(isObjectsLocked());
  if (r.ok) afterPointChange(track);
  show(r.message);
}

function afterSplit(r: S.SplitOutcome): void {
  if (!r.ok || !r.parts) return;
  for (const part of r.parts) redrawTrack(part);
  endToolMode();
  refreshTrackPanels();
  saveState();
}

export function splitSelectedTrackPoint(): void {
  const r = S.splitSelectedTrackPoint(isObjectsLocked());
  afterSplit(r);
  show(r.message);
}

export function reverseSelectedTrack(): void {
  const track = S.selectedTrack();
  const r = S.reverseSelectedTrack();
  if (!r.ok) return;
  afterPointChange(track);
  show(r.message);
}

export function applyTrackProps(): void {
  const track = S.selectedTrack();
  const r = S.applyTrackProps(track, {
    name: el<HTMLInputElement>('track-prop-name')?.value,
    color: el<HTMLInputElement>('track-prop-color')?.value,
    width: el<HTMLInputElement>('track-prop-width')?.value,
    pointSize: el<HTMLInputElement>('track-prop-points')?.value,
  });
  if (!r.ok) return;
  if (track) redrawTrack(track);
  refreshTrackPanels();
  show(r.message);
}

export function renameTrack(id: unknown, text: unknown): void {
  const r = S.renameTrack(id, text);
  if (!r.ok) return;
  refreshTrackPanels();
  show(r.message);
}

export function centerSelectedTrack(): void {
  const c = S.centerTrack(S.selectedTrack());
  if (!c) return;
  mapState.map?.fitBounds(c.fit.bounds, { padding: c.fit.padding });
  show(c.message);
}

export function toggleTrackVisible(id: unknown): void {
  const r = S.toggleTrackVisible(id);
  if (r.ok && r.track) redrawTrack(r.track);
  if (r.ok) updateTrackList();
  show(r.message);
}

function afterDeletion(r: ReturnType<typeof S.deleteTrack>): void {
  if (!r.ok) return;
  if (r.endedTool) endToolMode();
  pruneLoadedSourceFiles();
  refreshTrackPanels();
  saveState();
  show(r.message);
}

export function deleteTrackById(id: unknown): void {
  afterDeletion(S.deleteTrackById(id));
}

export function deleteSelectedTrack(): void {
  const track = S.selectedTrack();
  if (track) afterDeletion(S.deleteTrack(track));
}

export function undoLast(): void {
  void undoLastAction();
}

// ---- track-point menu ----

let ctxTrackTarget: { track: Track; index: number; marker: Leaflet.CircleMarker | null; position: LatLngLike | null } | null = null;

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
  ctxTrackTarget = { track, index, marker, position };
  S.selectTrackById(track.id);
  if (S.isTrackInEditMode(track) && S.selectEditPoint(track, index).ok) syncMarkers(track);
  refreshTrackPanels();
  openMenuAt('ctx-menu-track', 'track', event);
}

export function ctxTrackAction(key: string): void {
  const target = ctxTrackTarget;
  closeCtxMenu();
  if (!target) return;
  const { track, index } = target;
  if (!S.trackPointAvailable(track, index)) {
    showToast(S.MSG_TRACK_POINT_GONE);
    return;
  }
  S.selectTrackById(track.id);
  if (key.startsWith('map:')) {
    const ll = target.marker?.getLatLng();
    const at = target.position ?? (ll ? { lat: ll.lat, lng: ll.lng } : track.points[index]);
    void openMapAtLatLng(at, key.slice(4), `трек ${track.name}`.trim());
    return;
  }
  switch (key) {
    case 'delete-track':
      afterDeletion(S.deleteTrack(track));
      break;
    case 'delete': {
      const r = S.deleteTrackPoint(track, index, isObjectsLocked());
      if (r.ok) afterPointChange(track);
      show(r.message);
      break;
    }
    case 'split': {
      const r = S.splitTrackAt(track, index, isObjectsLocked());
      afterSplit(r);
      show(r.message);
      break;
    }
    default:
      console.warn(`Unknown track menu entry ${key}`);
  }
}

/** Automation read-out: what of a track is on the map. */
export function trackDrawingStatus(track: Track): { markers: number; lineShown: boolean; dashArray: string | null } {
  const d = drawings.get(track);
  const map = mapState.map;
  return {
    markers: d?.markers.length ?? 0,
    lineShown: !!d?.line && !!map && map.hasLayer(d.line),
    dashArray: (d?.line?.options.dashArray as string | undefined) ?? null,
  };
}

/** Automation: the layer-pixel position of a track point, for pointer-driven tests. */
export function trackPointPixel(id: unknown, index: number): { x: number; y: number } | null {
  const track = tracks.find((t) => t.id === Number(id));
  const map = mapState.map;
  const p = track?.points[index];
  if (!map || !p) return null;
  const c = map.latLngToContainerPoint(p);
  return { x: c.x, y: c.y };
}

/**
 * The one constructor for tracks made outside the tool (file readers, automation): unusable
 * points and their data are dropped, the track is appended and drawn unless hidden. No toast,
 * nothing saved.
 */
export function createTrackFromPoints(points: readonly unknown[], name?: unknown, options: TrackOptions = {}, pointsData: readonly unknown[] = []): Track {
  const clean = filterTrackPoints(Array.isArray(points) ? points : [], Array.isArray(pointsData) ? pointsData : []);
  const track = makeTrackRecord(clean.points, name, options ?? {});
  // without known point data the list stays empty rather than one blank record per point
  track.pointsData = Array.isArray(pointsData) && pointsData.length > 0 ? clean.pointsData : [];
  appendTrack(track);
  redrawTrack(track);
  if (isModalOpen('modal-tracks')) updateTrackList();
  return track;
}
