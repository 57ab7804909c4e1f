// The mode switch with its toolbar and status-bar feedback, and the object lock.
import { mapState } from '../maps/map-state';
import { waypoints } from '../model';
import { setStatusMode } from '../shell/statusbar';
import { showToast } from '../shell/toast';
import { callTool } from '../shell/tool-hooks';
import { applyDragState } from './markers';
import { MODE_MARK_KEEP, modeButtonId, modeFinishesOnDblClick, modeStatusName } from './mode-table';
import { editorState } from './state';

/** Marks the mode's toolbar button, and the label and tag of its group unless it is "hand". */
function markToolbar(mode: string): void {
  const toolbar = document.getElementById('toolbar');
  if (!toolbar) return;
  for (const el of toolbar.querySelectorAll<HTMLElement>('[id^="btn-"]')) {
    if (!MODE_MARK_KEEP.has(el.id)) el.classList.remove('active');
  }
  for (const el of toolbar.querySelectorAll('.tb-label, .tb-tag')) el.classList.remove('mode-active');
  const id = modeButtonId(mode);
  const button = id ? document.getElementById(id) : null;
  if (!button) return;
  button.classList.add('active');
  if (mode === 'hand' || !button.classList.contains('tb-tag')) return;
  button.classList.add('mode-active');
  // A group is its label followed by its tag.
  const label = button.previousElementSibling;
  if (label?.classList.contains('tb-label')) label.classList.add('mode-active');
}

/** The double click that finishes a drawing or a route must not zoom as well. */
function syncDoubleClickZoom(mode: string): void {
  const zoom = mapState.map?.doubleClickZoom;
  if (!zoom) return;
  if (modeFinishesOnDblClick(mode)) zoom.disable();
  else zoom.enable();
}

export function setMode(mode: string): void {
  const next = typeof mode === 'string' && mode !== '' ? mode : 'hand';
  if (editorState.currentMode === 'ruler' && next !== 'ruler') callTool('clearRuler');
  editorState.currentMode = next;
  markToolbar(next);
  const name = modeStatusName(next);
  setStatusMode(name);
  const container = document.getElementById('map');
  if (container) container.style.cursor = next === 'hand' ? '' : 'crosshair';
  syncDoubleClickZoom(next);
  callTool('updateRulerPanel');
  if (next !== 'hand') showToast(`Режим: ${name}`);
}

/** The current mode again returns to navigation. */
export function toggleMode(mode: string): void {
  if (mode === editorState.currentMode) {
    setMode('hand');
    showToast('Навигация');
  } else {
    setMode(mode);
  }
}

export const LOCKED_MESSAGE = '🔒 Объекты заблокированы';
export const UNLOCKED_MESSAGE = '🔓 Объекты разблокированы';

function showLockButton(locked: boolean): void {
  const button = document.getElementById('btn-lock');
  if (!button) return;
  button.textContent = locked ? '🔒' : '🔓';
  button.classList.toggle('active', locked);
  button.classList.toggle('locked', locked);
}

export function toggleLock(): void {
  editorState.objectsLocked = !editorState.objectsLocked;
  const locked = editorState.objectsLocked;
  showLockButton(locked);
  for (const wp of waypoints) applyDragState(wp, !locked);
  showToast(locked ? LOCKED_MESSAGE : UNLOCKED_MESSAGE);
}
