// The track tool's operations as the user starts them (drawing, continuing, editing, points,
// properties, visibility, deletion), the entries of the track-point menu, and the one factory of
// tracks made outside the tool. Each calls track-session, then redraws the map and the window.
import {
  appendTrack,
  filterTrackPoints,
  makeTrackRecord,
  undoLastAction,
  type LatLngLike,
  type Track,
  type TrackOptions,
} from '../model';
import { closeCtxMenu } from '../shell/context-menu';
import { saveState } from '../workspace';
import { openMapAtLatLng } from '../shell/external-maps';
import { closeModal, isModalOpen, openModal } from '../shell/modals';
import { showToast } from '../shell/toast';
import { isObjectsLocked, setMode } from '../waypoints';
import { afterRecordDeleted, afterToolEnded, fitMapTo, leaveToolModes, setHidden, showMessage, type RecordLayers } from './layer-kit';
import { redrawTrack, trackMenuTarget } from './track-map';
import * as session from './track-session';
import { readTrackProps, refreshTrackPanels, updateTrackBuildPanel, updateTrackList } from './track-window';

const TRACK_LAYERS: RecordLayers<Track> = {
  modes: ['track', 'trackedit'],
  windowId: 'modal-tracks',
  redraw: redrawTrack,
  refreshPanels: refreshTrackPanels,
};

/** Back to the hand mode after the tool ended, unless another tool already took over. */
export function endTrackToolMode(): void {
  leaveToolModes(TRACK_LAYERS.modes);
}

// ---- drawing and editing ----

/**
 * A tool started: its mode, the track drawn, the panels; drawing closes the window (the map is
 * needed) and hides the properties, editing keeps the window open.
 */
function toolStarted(mode: 'track' | 'trackedit', track: Track | null | undefined, message: string | null | undefined): void {
  setMode(mode);
  if (track) redrawTrack(track);
  refreshTrackPanels();
  if (mode === 'track') {
    setHidden('track-props', true);
    closeModal('modal-tracks');
  } else {
    openModal('modal-tracks');
  }
  showMessage(message);
}

export function startNewTrack(): void {
  const r = session.beginNewTrack();
  if (!r.ok) {
    openModal('modal-tracks');
    showMessage(r.message);
    return;
  }
  // nothing to draw yet: the line appears with the first point
  toolStarted('track', null, r.message);
}

export function addTrackPoint(position: LatLngLike): void {
  const r = session.appendDrawPoint(position);
  if (!r.ok) return;
  const track = session.currentTrackDraw;
  if (track) redrawTrack(track);
  updateTrackBuildPanel();
  if (isModalOpen('modal-tracks')) updateTrackList();
}

/** Ends drawing or editing that the session accepted: redraw, back to the list, save. */
function completeTrackTool(r: ReturnType<typeof session.finishTrackDraw> | ReturnType<typeof session.finishTrackEdit>): void {
  if (!r.ok) {
    showMessage(r.message);
    return;
  }
  afterToolEnded(TRACK_LAYERS, r.track, r.message, { openWindow: true, save: true });
}

export function finishTrackDraw(): void {
  completeTrackTool(session.finishTrackDraw());
}

export function cancelTrackDraw(): void {
  const r = session.cancelTrackDraw();
  if (r.ok) afterToolEnded(TRACK_LAYERS, r.restored, r.message, { openWindow: false, save: false });
}

/** A cancelled drawing or edit came back through undo: its mode, line, markers and panel. */
export function resumeTrackTool(track: Track, tool: session.TrackToolKind): void {
  setMode(tool === 'edit' ? 'trackedit' : 'track');
  redrawTrack(track);
  refreshTrackPanels();
  if (tool === 'edit') openModal('modal-tracks');
}

export function continueSelectedTrack(): void {
  const r = session.beginContinueSelectedTrack();
  if (r.ok) toolStarted('track', r.track, r.message);
  else showMessage(r.message);
}

export function startTrackEdit(): void {
  const r = session.beginSelectedTrackEdit();
  if (r.ok) toolStarted('trackedit', r.track, r.message);
  else showMessage(r.message);
}

export function finishTrackEdit(): void {
  completeTrackTool(session.finishTrackEdit());
}

export function cancelTrackEdit(): void {
  const r = session.cancelTrackEdit();
  if (r.ok) afterToolEnded(TRACK_LAYERS, r.track, r.message, { openWindow: true, save: false });
}

/** "✕ Отмена" of the build panel: cancels whichever the panel shows. */
export function cancelTrackTool(): void {
  if (session.isTrackEditing()) cancelTrackEdit();
  else if (session.isTrackDrawing()) cancelTrackDraw();
}

// ---- points ----

function afterPointChange(track: Track | null): void {
  if (track) redrawTrack(track);
  refreshTrackPanels();
}

export function deleteSelectedTrackPoint(): void {
  const track = session.currentTrackEdit?.track ?? null;
  const r = session.deleteSelectedTrackPoint(isObjectsLocked());
  if (r.ok) afterPointChange(track);
  showMessage(r.message);
}

function afterSplit(r: session.SplitOutcome): void {
  if (!r.ok || !r.parts) return;
  for (const part of r.parts) redrawTrack(part);
  endTrackToolMode();
  refreshTrackPanels();
  saveState();
}

export function splitSelectedTrackPoint(): void {
  const r = session.splitSelectedTrackPoint(isObjectsLocked());
  afterSplit(r);
  showMessage(r.message);
}

export function reverseSelectedTrack(): void {
  const track = session.selectedTrack();
  const r = session.reverseSelectedTrack();
  if (!r.ok) return;
  afterPointChange(track);
  showMessage(r.message);
}

// ---- the track as a whole ----

export function applyTrackProps(): void {
  const track = session.selectedTrack();
  const r = session.applyTrackProps(track, readTrackProps());
  if (!r.ok) return;
  if (track) redrawTrack(track);
  refreshTrackPanels();
  showMessage(r.message);
}

export function renameTrack(id: unknown, text: unknown): void {
  const r = session.renameTrack(id, text);
  if (!r.ok) return;
  refreshTrackPanels();
  showMessage(r.message);
}

export function centerSelectedTrack(): void {
  fitMapTo(session.centerTrack(session.selectedTrack()));
}

export function toggleTrackVisible(id: unknown): void {
  const r = session.toggleTrackVisible(id);
  if (r.ok && r.track) redrawTrack(r.track);
  if (r.ok) updateTrackList();
  showMessage(r.message);
}

function afterDeletion(r: ReturnType<typeof session.deleteTrack>): void {
  if (r.ok) afterRecordDeleted(TRACK_LAYERS, r.endedTool, r.message);
}

export function deleteTrackById(id: unknown): void {
  afterDeletion(session.deleteTrackById(id));
}

export function deleteSelectedTrack(): void {
  const track = session.selectedTrack();
  if (track) afterDeletion(session.deleteTrack(track));
}

export function undoLast(): void {
  void undoLastAction();
}

// ---- the track-point menu's entries ----

export function ctxTrackAction(key: string): void {
  const target = trackMenuTarget();
  closeCtxMenu();
  if (!target) return;
  const { track, index } = target;
  if (!session.trackPointAvailable(track, index)) {
    showToast(session.MSG_TRACK_POINT_GONE);
    return;
  }
  session.selectTrackById(track.id);
  if (key.startsWith('map:')) {
    const ll = target.marker?.getLatLng();
    const at = target.position ?? (ll ? { lat: ll.lat, lng: ll.lng } : track.points[index]);
    void openMapAtLatLng(at, key.slice(4), `трек ${track.name}`.trim());
    return;
  }
  switch (key) {
    case 'delete-track':
      afterDeletion(session.deleteTrack(track));
      break;
    case 'delete': {
      const r = session.deleteTrackPoint(track, index, isObjectsLocked());
      if (r.ok) afterPointChange(track);
      showMessage(r.message);
      break;
    }
    case 'split': {
      const r = session.splitTrackAt(track, index, isObjectsLocked());
      afterSplit(r);
      showMessage(r.message);
      break;
    }
    default:
      console.warn(`Unknown track menu entry ${key}`);
  }
}

// ---- the factory ----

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
