// The one document-level shortcut handler. It only dispatches: modes, the lock, fitting and undo
// come from the waypoint editor and the model through setKeyboardHooks, the later tools through
// the tool hooks. "?" has its own handler (shortcuts.ts).
import { closeCtxMenu, deleteCtxTarget } from './context-menu';
import { dialogCancel } from './dialog';
import { CANCELS_DEFAULT, isTextEntryField, resolveKeyAction, type KeyAction } from './key-table';
import { closeAllModals, openModal } from './modals';
import { showToast } from './toast';
import { callTool } from './tool-hooks';

export interface KeyboardHooks {
  setMode(mode: string): void;
  toggleMode(mode: string): void;
  toggleLock(): void;
  /** Fit the map to every visible object (or say there is none). */
  fitAllObjects(): void;
  undo(): void;
}

const hooks: KeyboardHooks = {
  setMode: () => {},
  toggleMode: () => {},
  toggleLock: () => {},
  fitAllObjects: () => {},
  undo: () => {},
};

export function setKeyboardHooks(partial: Partial<KeyboardHooks>): void {
  Object.assign(hooks, partial);
}

/** Escape outside fields: the innermost running tool is cancelled, else everything is closed. */
function escape(): void {
  if (callTool('isTrackEditing') === true) callTool('cancelTrackEdit');
  else if (callTool('isTrackDrawing') === true) callTool('cancelTrackDraw');
  else if (callTool('isRouteBuilding') === true) callTool('cancelRouteDraw');
  else {
    dialogCancel();
    closeAllModals();
    closeCtxMenu();
    hooks.setMode('hand');
  }
}

/** Escape while typing: the field loses the focus and the windows close; a question shown is answered as cancelled. */
function escapeField(field: Element | null): void {
  if (field instanceof HTMLElement) field.blur();
  dialogCancel();
  closeAllModals();
}

export function runKeyAction(action: KeyAction, field: Element | null = null): void {
  switch (action) {
    case 'escape':
      return escape();
    case 'escape-field':
      return escapeField(field);
    case 'navigate':
      hooks.setMode('hand');
      showToast('Навигация');
      return;
    case 'toggle-waypoint':
      return hooks.toggleMode('waypoint');
    case 'new-track':
      callTool('startNewTrack');
      return;
    case 'new-route':
      callTool('startNewRoute');
      return;
    case 'toggle-ruler':
      return hooks.toggleMode('ruler');
    case 'area-select':
      callTool('startAreaSelection');
      return;
    case 'layers':
      return openModal('modal-layers');
    case 'toggle-lock':
      return hooks.toggleLock();
    case 'fit':
      return hooks.fitAllObjects();
    case 'delete':
      deleteCtxTarget();
      return;
    case 'undo':
      return hooks.undo();
    case 'save-gpx':
      callTool('openSaveGpxDialog');
      return;
  }
}

let installed = false;

export function installKeyboardHandler(): void {
  if (installed) return;
  installed = true;
  document.addEventListener('keydown', (event) => {
    if (event.isComposing) return;
    const focused = document.activeElement;
    const inField = isTextEntryField(event.target) || isTextEntryField(focused);
    const action = resolveKeyAction({ key: event.key, ctrlKey: event.ctrlKey, inField });
    if (!action) return;
    if (CANCELS_DEFAULT.has(action)) event.preventDefault();
    try {
      runKeyAction(action, inField ? (isTextEntryField(event.target) ? (event.target as Element) : focused) : null);
    } catch (error) {
      console.warn(`Shortcut ${action} failed:`, error);
    }
  });
}
