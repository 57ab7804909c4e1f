// The track window: the build panel, the track list and the properties block. It only renders;
// the operations a row starts come in through setTrackRowActions.
import { mapState } from '../maps';
import { tracks, type Track } from '../model';
import { isModalOpen } from '../shell/modals';
import { trackBuildFigures, trackEditButtons, trackListMeta } from './format';
import { byId, colourFieldValue, emptyListRow, nameField, syncMark } from './layer-kit';
import { trackUsesViewportMarkers } from './markers';
import * as session from './track-session';

/** What a list row starts; the tool operations fill it in at installation. */
export interface TrackRowActions {
  toggleVisible(id: number): void;
  rename(id: number, text: string): void;
  remove(id: number): void;
}

const noAction = (): void => {};
let rowActions: TrackRowActions = { toggleVisible: noAction, rename: noAction, remove: noAction };

export function setTrackRowActions(actions: TrackRowActions): void {
  rowActions = actions;
}

/** The build panel's state: hidden, draw (new or continue) or edit. */
export function updateTrackBuildPanel(): void {
  const panel = byId('track-build-panel');
  if (!panel) return;
  const track = session.currentTrackDraw ?? session.currentTrackEdit?.track ?? null;
  if (!track) {
    panel.hidden = true;
    return;
  }
  const edit = session.isTrackEditing();
  const isNew = !edit && track.isNew === true;
  panel.hidden = false;
  panel.classList.toggle('trk-build-edit', edit);
  panel.classList.toggle('trk-build-draw', !edit);
  byId('track-build-title')!.textContent = edit ? '✏ Редактирование трека' : isNew ? '✏ Рисование трека' : '➕ Продолжение трека';
  byId('track-build-hint')!.textContent = edit
    ? 'Тяните точки мышью · клик по линии — вставить · ПКМ по точке — удалить или разбить'
    : isNew
      ? 'Кликайте на карту · двойной клик — завершить'
      : 'Кликайте по карте для добавления новых точек в конец трека';
  const figures = trackBuildFigures(track);
  byId('track-build-count')!.textContent = figures.pointsText;
  byId('track-build-length')!.textContent = figures.lengthText;
  const timing = byId('track-build-timing')!;
  timing.hidden = figures.timingLine === null;
  timing.textContent = figures.timingLine ?? '';
  for (const node of panel.querySelectorAll<HTMLElement>('.trk-edit-only')) node.hidden = !edit;
  for (const node of panel.querySelectorAll<HTMLElement>('.trk-draw-only')) node.hidden = edit;
  const buttons = trackEditButtons(track, session.editSelectedPointIndex());
  const del = byId<HTMLButtonElement>('track-build-delete')!;
  del.textContent = buttons.deleteLabel;
  const split = byId<HTMLButtonElement>('track-build-split')!;
  split.textContent = buttons.splitLabel;
  split.disabled = !buttons.splitEnabled;
}

function pxLabel(value: number, zeroText?: string): string {
  return zeroText !== undefined && value === 0 ? zeroText : `${value}px`;
}

export function updateTrackPropLabels(): void {
  const width = byId<HTMLInputElement>('track-prop-width');
  const points = byId<HTMLInputElement>('track-prop-points');
  if (width) byId('track-prop-width-val')!.textContent = pxLabel(Number(width.value));
  if (points) byId('track-prop-points-val')!.textContent = pxLabel(Number(points.value), 'скрыты');
}

function fillTrackProps(track: Track | null): void {
  const block = byId('track-props');
  if (!block) return;
  if (!track || session.isTrackToolBusy()) {
    block.hidden = true;
    return;
  }
  block.hidden = false;
  byId<HTMLInputElement>('track-prop-name')!.value = track.name;
  byId<HTMLInputElement>('track-prop-color')!.value = colourFieldValue(track.color, '#4adf7a');
  byId<HTMLInputElement>('track-prop-width')!.value = String(track.width);
  byId<HTMLInputElement>('track-prop-points')!.value = String(track.pointSize);
  updateTrackPropLabels();
}

/** The properties as typed into the block, for applyTrackProps. */
export function readTrackProps(): { name?: string; color?: string; width?: string; pointSize?: string } {
  return {
    name: byId<HTMLInputElement>('track-prop-name')?.value,
    color: byId<HTMLInputElement>('track-prop-color')?.value,
    width: byId<HTMLInputElement>('track-prop-width')?.value,
    pointSize: byId<HTMLInputElement>('track-prop-points')?.value,
  };
}

function metaLine(track: Track, zoom: number): HTMLElement {
  const meta = trackListMeta(track, {
    drawing: session.currentTrackDraw === track,
    editing: session.currentTrackEdit?.track === track,
    viewportMarkers: trackUsesViewportMarkers(track, zoom, { editing: session.isTrackUnderTool(track) }),
  });
  const line = document.createElement('div');
  line.className = 'trk-meta';
  line.append(document.createTextNode(meta.text));
  for (const tag of meta.tags) {
    const node = document.createElement('span');
    node.className = 'trk-tag';
    node.textContent = tag.text;
    if (tag.title) node.title = tag.title;
    line.append(' ', node);
  }
  return line;
}

function trackRow(track: Track, zoom: number): HTMLElement {
  const row = document.createElement('div');
  row.className = 'trk-row';
  row.dataset.trackId = String(track.id);
  if (track.id === session.selectedTrackId) row.classList.add('selected');
  const box = document.createElement('input');
  box.type = 'checkbox';
  box.className = 'track-play-cb';
  box.title = 'Выбрать для плеера';
  box.dataset.trackId = String(track.id);
  box.style.accentColor = track.color;
  // the list is rebuilt on every change and zoom: the ticks live beside it, not in its boxes
  box.checked = tickedForPlayer.has(track.id);
  box.addEventListener('change', () => {
    if (box.checked) tickedForPlayer.add(track.id);
    else tickedForPlayer.delete(track.id);
  });
  const eye = document.createElement('span');
  eye.className = 'trk-eye';
  eye.title = 'Скрыть/показать';
  eye.textContent = track.visible === false ? '○' : '👁';
  eye.style.color = track.color;
  eye.addEventListener('click', (e) => {
    e.stopPropagation();
    rowActions.toggleVisible(track.id);
  });
  const top = document.createElement('div');
  top.className = 'trk-row-top';
  top.append(nameField(track.name, (text) => rowActions.rename(track.id, text)));
  const cloud = syncMark(track);
  if (cloud) top.append(cloud);
  const body = document.createElement('div');
  body.className = 'trk-row-body';
  body.append(top, metaLine(track, zoom));
  const del = document.createElement('button');
  del.type = 'button';
  del.className = 'trk-del';
  del.title = 'Удалить трек';
  del.textContent = '✕';
  del.addEventListener('click', (e) => {
    e.stopPropagation();
    rowActions.remove(track.id);
  });
  row.append(box, eye, body, del);
  row.addEventListener('click', (e) => {
    if (e.target === box) return;
    selectTrack(track.id);
  });
  return row;
}

/** Ids of the tracks ticked for the player. */
const tickedForPlayer = new Set<number>();

/** Re-renders the track list (names and tags as plain text). */
export function updateTrackList(): void {
  for (const id of tickedForPlayer) if (!tracks.some((t) => t.id === id)) tickedForPlayer.delete(id);
  const list = byId('track-list');
  // a closed window is rebuilt by its opening hook; lengths of large tracks are not free
  if (!list || !isModalOpen('modal-tracks')) return;
  list.replaceChildren();
  if (tracks.length === 0) {
    list.append(emptyListRow('Треков нет. Нажмите «+ Новый трек»'));
    return;
  }
  const zoom = mapState.map?.getZoom() ?? 0;
  for (const track of tracks) list.append(trackRow(track, zoom));
}

/** Ids of the tracks ticked for the player, in list order. */
export function tickedTrackIds(): number[] {
  return tracks.filter((t) => tickedForPlayer.has(t.id)).map((t) => t.id);
}

/** List, properties and build panel after a change. */
export function refreshTrackPanels(): void {
  updateTrackList();
  fillTrackProps(session.selectedTrack());
  updateTrackBuildPanel();
}

export function selectTrack(id: unknown): void {
  if (session.selectTrackById(id)) refreshTrackPanels();
}
