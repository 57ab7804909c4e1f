// The track tool's state (selection, drawing, continuing, editing) and the data side of its
// operations. Each operation changes the model and answers what happened and which toast to
// show; the track layer draws, switches the mode and shows the panels. No DOM, no map.
//
// The track layer must call `forgetTrack` from the model's `trackRemoved` view hook, so a
// track removed behind the tool's back (undo of a split, a snapshot replacing the data) is
// no longer drawn, edited or selected here.
import {
  appendTrack,
  applyTrackGeometrySnapshot,
  findTrack,
  fitToLatLngs,
  makeTrackRecord,
  pushUndo,
  registerUndoHandler,
  removeTrackRecord,
  restoreTrackRecordAt,
  snapshotTrackGeometry,
  touchTrack,
  tracks,
} from '../model';
import type { FitRequest, LatLngLike, Track, TrackGeometrySnapshot, UndoEntryOf } from '../model';
import { fixed } from './format';
import { insertPointAt, isPointIndex, removePointAt, reversePoints, splitNames, splitSlices, trackLen } from './geometry';

export const MSG_FINISH_CURRENT_TRACK_EDIT = 'Сначала завершите текущее редактирование трека';
export const MSG_TRACK_DRAW_STARTED = '✏ Рисование трека — кликайте на карту. Двойной клик — завершить';
export const MSG_TRACK_NEEDS_TWO = '⚠ Нужно минимум 2 точки';
export const MSG_TRACK_DRAW_CANCELLED = 'Рисование трека отменено';
export const MSG_TRACK_CONTINUE_STARTED = 'Продолжение трека: кликайте по карте для добавления новых точек';
export const MSG_TRACK_EDIT_STARTED = 'Режим редактирования трека включён';
export const MSG_TRACK_EDIT_CLICK_HINT = 'Кликните по линии трека, чтобы вставить точку';
export const MSG_ENABLE_TRACK_EDIT = 'Включите режим редактирования трека';
export const MSG_TRACK_POINT_INSERTED = 'Точка вставлена в трек';
export const MSG_SELECT_TRACK_POINT = 'Сначала выберите точку трека';
export const MSG_SELECT_MIDDLE_POINT = 'Сначала выберите среднюю точку трека';
export const MSG_TRACK_POINT_GONE = 'Точка трека уже недоступна';
export const MSG_TRACK_MIN_TWO = 'В треке должно быть минимум 2 точки';
export const MSG_TRACK_EDIT_MIN_TWO = '⚠ В треке должно быть минимум 2 точки';
export const MSG_TRACK_POINT_DELETED = 'Точка трека удалена';
export const MSG_SPLIT_NOT_ENDS = 'Выберите среднюю точку — не первую и не последнюю';
export const MSG_TRACK_EDIT_SAVED = '✓ Изменения трека сохранены';
export const MSG_TRACK_EDIT_CANCELLED = 'Редактирование трека отменено';
export const MSG_TRACK_REVERSED = 'Трек развёрнут';
export const MSG_TRACK_PROPS_APPLIED = '✓ Свойства обновлены';
export const MSG_FINISH_TRACK_EDIT = 'Сначала завершите редактирование трека';
export const MSG_TRACK_DELETED = 'Трек удалён';
export const UNDO_CANCEL_MESSAGES = {
  draw: '↩ Рисование трека восстановлено',
  continue: '↩ Продолжение трека восстановлено',
  edit: '↩ Редактирование трека восстановлено',
} as const;

/** What an operation did, and the toast to show (null: none). */
export interface TrackOutcome {
  ok: boolean;
  message: string | null;
}

export interface TrackEditState {
  track: Track;
  /** Taken when editing started; cancel puts it back. */
  snapshot: TrackGeometrySnapshot;
  selectedPointIdx: number | null;
}

/** Id of the track whose properties are shown, or null. */
export let selectedTrackId: number | null = null;
/** The track being drawn (new) or continued, or null. */
export let currentTrackDraw: Track | null = null;
/** Geometry of a continued track from before it was continued (null for a new track). */
export let currentTrackSnapshot: TrackGeometrySnapshot | null = null;
/** The editing state, or null. At most one of this and `currentTrackDraw` is set. */
export let currentTrackEdit: TrackEditState | null = null;

function inList(track: Track | null | undefined): track is Track {
  return !!track && tracks.includes(track);
}

function usable(p: LatLngLike | null | undefined): p is LatLngLike {
  return !!p && Number.isFinite(p.lat) && Number.isFinite(p.lng);
}

function fail(message: string | null = null): TrackOutcome {
  return { ok: false, message };
}

export function isTrackDrawing(): boolean {
  return currentTrackDraw !== null;
}

export function isTrackEditing(): boolean {
  return currentTrackEdit !== null;
}

/** A track is being drawn, continued or edited. */
export function isTrackToolBusy(): boolean {
  return currentTrackDraw !== null || currentTrackEdit !== null;
}

/** This track is being drawn, continued or edited: it shows every point marker. */
export function isTrackUnderTool(track: Track | null | undefined): boolean {
  return !!track && (currentTrackDraw === track || currentTrackEdit?.track === track);
}

/** This track is in edit mode (not drawing or continuing): its line has the edit style. */
export function isTrackInEditMode(track: Track | null | undefined): boolean {
  return !!track && currentTrackEdit?.track === track;
}

/** Points of this track may be dragged, deleted and split: it is under the tool and objects are not locked. */
export function isTrackGeometryEditable(track: Track | null | undefined, locked: boolean): boolean {
  return isTrackUnderTool(track) && !locked;
}

/** What a left click on a track's line does: insert a point in edit mode of that track, else select it. */
export function trackLineClickAction(track: Track | null | undefined): 'insert' | 'select' {
  return isTrackInEditMode(track) ? 'insert' : 'select';
}

export function selectedTrack(): Track | null {
  return selectedTrackId === null ? null : findTrack(selectedTrackId);
}

/** Selects an existing track; an unknown id changes nothing and gives null. */
export function selectTrackById(id: unknown): Track | null {
  const track = findTrack(id);
  if (track) selectedTrackId = track.id;
  return track;
}

export function clearTrackSelection(): void {
  selectedTrackId = null;
}

/** The edit's selected point, or null when there is none or it no longer exists (after an undo). */
export function editSelectedPointIndex(): number | null {
  const edit = currentTrackEdit;
  if (!edit) return null;
  return isPointIndex(edit.track.points, edit.selectedPointIdx) ? edit.selectedPointIdx : null;
}

/** True when the track still exists and has a point at `index` (the track-point menu checks this). */
export function trackPointAvailable(track: Track | null | undefined, index: unknown): boolean {
  return inList(track) && isPointIndex(track.points, index);
}

/**
 * Drops every reference of the tool to a track that left the list: its drawing or editing
 * ends (without restoring anything) and it is deselected.
 */
export function forgetTrack(track: Track | null | undefined): { endedTool: boolean; wasSelected: boolean } {
  if (!track) return { endedTool: false, wasSelected: false };
  let endedTool = false;
  if (currentTrackDraw === track) {
    currentTrackDraw = null;
    currentTrackSnapshot = null;
    endedTool = true;
  }
  if (currentTrackEdit?.track === track) {
    currentTrackEdit = null;
    endedTool = true;
  }
  const wasSelected = selectedTrackId === track.id;
  if (wasSelected) selectedTrackId = null;
  return { endedTool, wasSelected };
}

// ---- drawing and continuing ----

/** Creates the new track (in the list at once, selected) and starts drawing it. */
export function beginNewTrack(): TrackOutcome & { track: Track | null } {
  if (isTrackToolBusy()) return { ...fail(MSG_FINISH_CURRENT_TRACK_EDIT), track: null };
  const track = makeTrackRecord([]);
  track.isNew = true;
  appendTrack(track);
  currentTrackDraw = track;
  currentTrackSnapshot = null;
  selectedTrackId = track.id;
  return { ok: true, message: MSG_TRACK_DRAW_STARTED, track };
}

/** Appends a point to the track being drawn or continued, with its "addTrackPoint" undo entry. */
export function appendDrawPoint(position: LatLngLike): TrackOutcome & { firstPoint: boolean } {
  const track = currentTrackDraw;
  if (!inList(track) || !usable(position)) return { ...fail(), firstPoint: false };
  insertPointAt(track, track.points.length, position);
  touchTrack(track);
  pushUndo({ type: 'addTrackPoint', track });
  return { ok: true, message: null, firstPoint: track.points.length === 1 };
}

/** Ends drawing or continuing when the track has at least 2 points. */
export function finishTrackDraw(): TrackOutcome & { track: Track | null } {
  const track = currentTrackDraw;
  if (!track) return { ...fail(), track: null };
  if (track.points.length < 2) return { ...fail(MSG_TRACK_NEEDS_TWO), track };
  touchTrack(track);
  delete track.isNew;
  currentTrackDraw = null;
  currentTrackSnapshot = null;
  selectedTrackId = track.id;
  return { ok: true, message: `✓ Трек сохранён: ${track.name} · ${fixed(trackLen(track), 1)} км`, track };
}

/**
 * Abandons drawing: a new track leaves the list (`removed`), a continued one gets its
 * geometry from before back (`restored`) and stays selected.
 */
export function cancelTrackDraw(): TrackOutcome & { removed: Track | null; restored: Track | null } {
  const track = currentTrackDraw;
  if (!track) return { ...fail(), removed: null, restored: null };
  const snapshot = currentTrackSnapshot;
  const isNew = track.isNew === true || !snapshot;
  rememberCancel(isNew ? 'draw' : 'continue', track, isNew ? null : snapshot);
  currentTrackDraw = null;
  currentTrackSnapshot = null;
  let removed: Track | null = null;
  let restored: Track | null = null;
  if (isNew) {
    if (selectedTrackId === track.id) selectedTrackId = null;
    removeTrackRecord(track);
    removed = track;
  } else {
    applyTrackGeometrySnapshot(track, snapshot);
    restored = track;
  }
  return { ok: true, message: MSG_TRACK_DRAW_CANCELLED, removed, restored };
}

/** Which tool a cancel ended: a new drawing, a continuation or an edit. */
export type TrackToolKind = UndoEntryOf<'cancelTrackTool'>['tool'];

function samePoints(a: TrackGeometrySnapshot, b: TrackGeometrySnapshot): boolean {
  return a.points.length === b.points.length && a.points.every((p, i) => p.lat === b.points[i].lat && p.lng === b.points[i].lng);
}

/**
 * Pushes the "cancelTrackTool" entry that brings a cancelled tool back, when cancelling throws
 * points away: a new drawing with points, a continuation or an edit that changed the geometry.
 */
function rememberCancel(tool: TrackToolKind, track: Track, start: TrackGeometrySnapshot | null): void {
  const drawn = snapshotTrackGeometry(track);
  if (start ? samePoints(drawn, start) : drawn.points.length === 0) return;
  pushUndo({ type: 'cancelTrackTool', tool, track, drawn, start, index: tracks.indexOf(track) });
}

/**
 * Undo of a cancel: the tool is back on the track with the points it had when it was cancelled
 * (a new track returns to its list position). While a track tool is busy the entry stays on the
 * stack and the refusal is shown; a track that is gone (or whose id another track took) drops it.
 */
function undoCancelTrackTool(entry: UndoEntryOf<'cancelTrackTool'>, resumed: (track: Track, tool: TrackToolKind) => void): string | null {
  const { tool, track, drawn, start } = entry;
  if (!track || !drawn) return null;
  if (isTrackToolBusy()) {
    pushUndo(entry);
    return MSG_FINISH_CURRENT_TRACK_EDIT;
  }
  if (tool === 'draw') {
    if (!restoreTrackRecordAt(track, entry.index)) return null;
    track.isNew = true;
  } else if (!inList(track) || !start) {
    return null;
  }
  applyTrackGeometrySnapshot(track, drawn);
  if (tool === 'edit') {
    track.visible = true;
    currentTrackEdit = { track, snapshot: start!, selectedPointIdx: null };
  } else {
    currentTrackDraw = track;
    currentTrackSnapshot = start;
  }
  selectedTrackId = track.id;
  try {
    resumed(track, tool);
  } catch (err) {
    console.warn('Track redraw after undo failed:', err);
  }
  return UNDO_CANCEL_MESSAGES[tool];
}

/** Installs the undo of "cancelTrackTool"; `resumed` lets the track layer switch the mode and redraw. */
export function installTrackToolUndo(resumed: (track: Track, tool: TrackToolKind) => void = () => {}): void {
  registerUndoHandler('cancelTrackTool', (entry) => undoCancelTrackTool(entry, resumed));
}

/** Continues the selected track at its end; visibility is left as it is. */
export function beginContinueSelectedTrack(): TrackOutcome & { track: Track | null } {
  if (isTrackToolBusy()) return { ...fail(MSG_FINISH_CURRENT_TRACK_EDIT), track: null };
  const track = selectedTrack();
  if (!track) return { ...fail(), track: null };
  currentTrackSnapshot = snapshotTrackGeometry(track);
  delete track.isNew;
  currentTrackDraw = track;
  return { ok: true, message: MSG_TRACK_CONTINUE_STARTED, track };
}

// ---- editing ----

/** Starts editing the selected track; a hidden track is made visible (`madeVisible`). */
export function beginSelectedTrackEdit(): TrackOutcome & { track: Track | null; madeVisible: boolean } {
  if (isTrackToolBusy()) return { ...fail(MSG_FINISH_CURRENT_TRACK_EDIT), track: null, madeVisible: false };
  const track = selectedTrack();
  if (!track) return { ...fail(), track: null, madeVisible: false };
  const madeVisible = track.visible === false;
  track.visible = true;
  currentTrackEdit = { track, snapshot: snapshotTrackGeometry(track), selectedPointIdx: null };
  return { ok: true, message: MSG_TRACK_EDIT_STARTED, track, madeVisible };
}

/** Makes a point the edit's selected point (marker click, point menu); only in edit mode of that track. */
export function selectEditPoint(track: Track | null | undefined, index: number): TrackOutcome {
  const edit = currentTrackEdit;
  if (!edit || edit.track !== track || !isPointIndex(track.points, index)) return fail();
  edit.selectedPointIdx = index;
  return { ok: true, message: `Выбрана точка трека #${index + 1}` };
}

/**
 * Inserts a clicked position into the track under edit at `index` (from
 * `getTrackSegmentInsertIndex`), with a "trackGeometry" undo entry; the new point becomes the
 * selected one.
 */
export function insertTrackPointOnLine(
  track: Track | null | undefined,
  position: LatLngLike,
  index: number,
): TrackOutcome & { index: number } {
  if (!inList(track) || currentTrackEdit?.track !== track) return { ...fail(MSG_ENABLE_TRACK_EDIT), index: -1 };
  if (!usable(position)) return { ...fail(), index: -1 };
  pushUndo({ type: 'trackGeometry', track, snapshot: snapshotTrackGeometry(track) });
  const at = insertPointAt(track, index, position);
  currentTrackEdit.selectedPointIdx = at;
  touchTrack(track);
  return { ok: true, message: MSG_TRACK_POINT_INSERTED, index: at };
}

function pointChecks(track: Track | null | undefined, index: unknown, locked: boolean): string | null {
  if (!inList(track) || !isPointIndex(track.points, index)) return MSG_TRACK_POINT_GONE;
  if (!isTrackGeometryEditable(track, locked)) return MSG_ENABLE_TRACK_EDIT;
  return null;
}

/** Deletes one point of the track under the tool (not under the lock), keeping at least 2. */
export function deleteTrackPoint(track: Track | null | undefined, index: number, locked: boolean): TrackOutcome {
  const refused = pointChecks(track, index, locked);
  if (refused) return fail(refused);
  const t = track as Track;
  if (t.points.length <= 2) return fail(MSG_TRACK_MIN_TWO);
  pushUndo({ type: 'trackGeometry', track: t, snapshot: snapshotTrackGeometry(t) });
  removePointAt(t, index);
  if (currentTrackEdit?.track === t) currentTrackEdit.selectedPointIdx = null;
  touchTrack(t);
  return { ok: true, message: MSG_TRACK_POINT_DELETED };
}

/** The edit panel's "🗑 Удалить точку": the selected point of the edit. */
export function deleteSelectedTrackPoint(locked: boolean): TrackOutcome {
  const index = editSelectedPointIndex();
  if (index === null || !currentTrackEdit) return fail(MSG_SELECT_TRACK_POINT);
  return deleteTrackPoint(currentTrackEdit.track, index, locked);
}

export interface SplitOutcome extends TrackOutcome {
  /** The track that was split (now out of the list). */
  original: Track | null;
  /** The two new tracks, already in the list; the track layer draws them. */
  parts: [Track, Track] | null;
}

/**
 * Splits the track under the tool at an interior point into "<name> (1)" and "<name> (2)",
 * which share that point. The original leaves the list (its drawing or editing ends), the
 * parts are appended, the first is selected, and a "splitTrack" entry can put it all back.
 */
export function splitTrackAt(track: Track | null | undefined, index: number, locked: boolean): SplitOutcome {
  const refused = pointChecks(track, index, locked);
  if (refused) return { ...fail(refused), original: null, parts: null };
  const t = track as Track;
  const slices = splitSlices(t, index);
  if (!slices) return { ...fail(MSG_SPLIT_NOT_ENDS), original: null, parts: null };
  const [name1, name2] = splitNames(t.name);
  const snapshot = snapshotTrackGeometry(t);
  const originalIndex = tracks.indexOf(t);
  forgetTrack(t);
  // an undone split brings the track back as an ordinary one, never as an unfinished drawing
  delete t.isNew;
  removeTrackRecord(t);
  const style = { color: t.color, width: t.width, pointSize: t.pointSize };
  const parts = [slices.first, slices.second].map((slice, i) => {
    const part = makeTrackRecord(slice.points, i === 0 ? name1 : name2, style);
    part.pointsData = slice.pointsData;
    appendTrack(part);
    touchTrack(part);
    return part;
  }) as [Track, Track];
  pushUndo({ type: 'splitTrack', originalTrack: t, snapshot, originalIndex, createdTracks: [...parts] });
  selectedTrackId = parts[0].id;
  return {
    ok: true,
    message: `Трек разбит на "${parts[0].name}" и "${parts[1].name}"`,
    original: t,
    parts,
  };
}

/** The edit panel's "✂ Разбить здесь": the selected point of the edit. */
export function splitSelectedTrackPoint(locked: boolean): SplitOutcome {
  const index = editSelectedPointIndex();
  if (index === null || !currentTrackEdit) return { ...fail(MSG_SELECT_MIDDLE_POINT), original: null, parts: null };
  return splitTrackAt(currentTrackEdit.track, index, locked);
}

/** Saves the edit when the track has at least 2 points. */
export function finishTrackEdit(): TrackOutcome & { track: Track | null } {
  const edit = currentTrackEdit;
  if (!edit) return { ...fail(), track: null };
  if (edit.track.points.length < 2) return { ...fail(MSG_TRACK_EDIT_MIN_TWO), track: edit.track };
  touchTrack(edit.track);
  currentTrackEdit = null;
  return { ok: true, message: MSG_TRACK_EDIT_SAVED, track: edit.track };
}

/** Puts back the geometry and metadata from the start of the edit. Undo entries pushed meanwhile stay. */
export function cancelTrackEdit(): TrackOutcome & { track: Track | null } {
  const edit = currentTrackEdit;
  if (!edit) return { ...fail(), track: null };
  rememberCancel('edit', edit.track, edit.snapshot);
  currentTrackEdit = null;
  applyTrackGeometrySnapshot(edit.track, edit.snapshot);
  return { ok: true, message: MSG_TRACK_EDIT_CANCELLED, track: edit.track };
}

// ---- dragging ----

/**
 * Starts dragging a point: allowed while the geometry is editable. In edit mode the point
 * becomes the selected one. Returns the geometry from before the drag (for its undo entry),
 * or null when the drag is not allowed.
 */
export function beginTrackPointDrag(
  track: Track | null | undefined,
  index: number,
  locked: boolean,
): TrackGeometrySnapshot | null {
  if (!inList(track) || !isPointIndex(track.points, index) || !isTrackGeometryEditable(track, locked)) return null;
  if (currentTrackEdit?.track === track) currentTrackEdit.selectedPointIdx = index;
  return snapshotTrackGeometry(track);
}

/** Places a point at the pointer during a drag. */
export function moveTrackPoint(track: Track | null | undefined, index: number, position: LatLngLike): boolean {
  if (!track || !isPointIndex(track.points, index) || !usable(position)) return false;
  track.points[index] = { lat: position.lat, lng: position.lng };
  return true;
}

/** Ends a drag: when the point moved, pushes "trackGeometry" with the pre-drag geometry and touches. */
export function endTrackPointDrag(
  track: Track | null | undefined,
  before: TrackGeometrySnapshot | null,
  moved: boolean,
): boolean {
  if (!moved || !before || !inList(track)) return false;
  pushUndo({ type: 'trackGeometry', track, snapshot: before });
  touchTrack(track);
  return true;
}

// ---- whole-track operations ----

/**
 * Reverses a track of at least 2 points (any mode, also under the lock), each point keeping
 * its data; "trackGeometry" undoes it. The edit's selected point stays on the same point.
 */
export function reverseTrack(track: Track | null | undefined): TrackOutcome {
  if (!inList(track) || track.points.length < 2) return fail();
  pushUndo({ type: 'trackGeometry', track, snapshot: snapshotTrackGeometry(track) });
  reversePoints(track);
  const edit = currentTrackEdit;
  if (edit?.track === track && isPointIndex(track.points, edit.selectedPointIdx)) {
    edit.selectedPointIdx = track.points.length - 1 - edit.selectedPointIdx;
  }
  touchTrack(track);
  return { ok: true, message: MSG_TRACK_REVERSED };
}

export function reverseSelectedTrack(): TrackOutcome {
  return reverseTrack(selectedTrack());
}

/** Flips visibility unless the track is under the tool. Visibility does not touch a track. */
export function toggleTrackVisible(id: unknown): TrackOutcome & { track: Track | null } {
  const track = findTrack(id);
  if (!track) return { ...fail(), track: null };
  if (isTrackUnderTool(track)) return { ...fail(MSG_FINISH_TRACK_EDIT), track };
  track.visible = track.visible === false;
  return { ok: true, message: null, track };
}

const COLOR_FORM = /^#[0-9a-fA-F]{6}$/;

function sliderInt(value: unknown, min: number, max: number): number | null {
  const n = typeof value === 'number' ? Math.trunc(value) : parseInt(String(value ?? ''), 10);
  return Number.isFinite(n) ? Math.min(Math.max(n, min), max) : null;
}

/** The properties block's fields as typed; unusable values keep what the track has. */
export interface TrackPropsInput {
  name?: unknown;
  color?: unknown;
  width?: unknown;
  pointSize?: unknown;
}

/** "✓ Применить": name (empty keeps the old), colour, width 1–8, point size 0–10; touches. */
export function applyTrackProps(track: Track | null | undefined, input: TrackPropsInput): TrackOutcome {
  if (!inList(track)) return fail();
  const name = typeof input.name === 'string' ? input.name.trim() : '';
  if (name !== '') track.name = name;
  if (typeof input.color === 'string' && COLOR_FORM.test(input.color)) track.color = input.color;
  const width = sliderInt(input.width, 1, 8);
  if (width !== null) track.width = width;
  const size = sliderInt(input.pointSize, 0, 10);
  if (size !== null) track.pointSize = size;
  touchTrack(track);
  return { ok: true, message: MSG_TRACK_PROPS_APPLIED };
}

/** Renaming in a list row: trimmed, empty keeps the old name; touches. */
export function renameTrack(id: unknown, text: unknown): TrackOutcome {
  const track = findTrack(id);
  if (!track) return fail();
  const name = typeof text === 'string' ? text.trim() : '';
  if (name !== '') track.name = name;
  touchTrack(track);
  return { ok: true, message: `Трек переименован: ${track.name}` };
}

/** Where "🎯 Центрировать" moves the map, with its toast; null for a track without points. */
export function centerTrack(track: Track | null | undefined): { fit: FitRequest; message: string } | null {
  if (!inList(track)) return null;
  const fit = fitToLatLngs(track.points);
  return fit ? { fit, message: `Переход к треку: ${track.name}` } : null;
}

/**
 * Deletes a track: its drawing or editing ends (`endedTool`: the layer hides the panel and
 * returns to the hand mode), it is deselected and leaves the list (the `trackRemoved` hook
 * takes its line, markers, players and race report away). No confirmation.
 */
export function deleteTrack(track: Track | null | undefined): TrackOutcome & { endedTool: boolean; wasSelected: boolean } {
  if (!inList(track)) return { ...fail(), endedTool: false, wasSelected: false };
  const { endedTool, wasSelected } = forgetTrack(track);
  removeTrackRecord(track);
  return { ok: true, message: MSG_TRACK_DELETED, endedTool, wasSelected };
}

export function deleteTrackById(id: unknown): ReturnType<typeof deleteTrack> {
  return deleteTrack(findTrack(id));
}
