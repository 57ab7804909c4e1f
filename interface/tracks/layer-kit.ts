// DOM and map helpers the track and route layers share: toasts of the operations' answers,
// element lookup, the common pieces of the two windows' lists and the mode switch after a tool.
import { mapState } from '../maps';
import { pruneLoadedSourceFiles, type FitRequest } from '../model';
import { saveState } from '../workspace';
import { openModal } from '../shell/modals';
import { showToast } from '../shell/toast';
import { getCurrentMode, setMode } from '../waypoints';
import { syncTitle } from './format';

/** Shows an operation's answer; null is a silent one. */
export function showMessage(message: string | null | undefined): void {
  if (message) showToast(message);
}

export function byId<T extends HTMLElement = HTMLElement>(id: string): T | null {
  return document.getElementById(id) as T | null;
}

export function setHidden(id: string, hidden: boolean): void {
  const node = byId(id);
  if (node) node.hidden = hidden;
}

/** A colour input takes only `#rrggbb`; anything else shows the fallback. */
export function colourFieldValue(colour: string, fallback: string): string {
  return /^#[0-9a-fA-F]{6}$/.test(colour) ? colour : fallback;
}

/** The placeholder row of an empty list. */
export function emptyListRow(text: string): HTMLElement {
  const empty = document.createElement('div');
  empty.className = 'trk-empty';
  empty.textContent = text;
  return empty;
}

/** The editable name of a list row; clicking it does not select the row. */
export function nameField(value: string, onRename: (text: string) => void): HTMLInputElement {
  const name = document.createElement('input');
  name.type = 'text';
  name.className = 'trk-name';
  name.value = value;
  name.spellcheck = false;
  name.addEventListener('click', (e) => e.stopPropagation());
  name.addEventListener('change', () => onRename(name.value));
  return name;
}

/** The cloud mark of a synchronised record, or null. */
export function syncMark(record: Parameters<typeof syncTitle>[0]): HTMLElement | null {
  const title = syncTitle(record);
  if (!title) return null;
  const cloud = document.createElement('span');
  cloud.className = 'trk-cloud';
  cloud.title = title;
  cloud.textContent = '☁';
  return cloud;
}

/** Back to the hand mode after a tool ended, unless another tool already took over. */
export function leaveToolModes(modes: readonly string[]): void {
  if (modes.includes(getCurrentMode())) setMode('hand');
}

/** What the layers of one record kind (tracks, routes) redraw when a tool or a deletion ends. */
export interface RecordLayers<T> {
  /** The modes of the kind's tool. */
  modes: readonly string[];
  /** The kind's window. */
  windowId: string;
  redraw(record: T): void;
  refreshPanels(): void;
}

/**
 * A tool ended (finished or cancelled): the record drawn as it is now, back to the hand mode,
 * the panels, the answer's toast, and, as asked, the window opened and the state saved.
 */
export function afterToolEnded<T>(
  layers: RecordLayers<T>,
  record: T | null | undefined,
  message: string | null | undefined,
  then: { openWindow: boolean; save: boolean },
): void {
  if (record) layers.redraw(record);
  leaveToolModes(layers.modes);
  layers.refreshPanels();
  if (then.openWindow) openModal(layers.windowId);
  showMessage(message);
  if (then.save) saveState();
}

/** A record was deleted (its removal event already took it off the map): registry, panels, save, toast. */
export function afterRecordDeleted<T>(layers: RecordLayers<T>, endedTool: boolean, message: string | null | undefined): void {
  if (endedTool) leaveToolModes(layers.modes);
  pruneLoadedSourceFiles();
  layers.refreshPanels();
  saveState();
  showMessage(message);
}

/** Fits the map to an operation's centring answer and shows its toast. */
export function fitMapTo(center: { fit: FitRequest; message: string } | null): void {
  if (!center) return;
  mapState.map?.fitBounds(center.fit.bounds, { padding: center.fit.padding });
  showMessage(center.message);
}
