// @vitest-environment jsdom
import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Waypoint } from '../model';
import { setContextMenuHooks, showCtxMenu } from './context-menu';
import { installKeyboardHandler, setKeyboardHooks } from './keyboard';
import { openModal } from './modals';
import { setToolHooks, toolHooks } from './tool-hooks';

const defaults = { ...toolHooks };
const press = (key: string, init: KeyboardEventInit = {}, target: EventTarget = document.body) => {
  const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init });
  target.dispatchEvent(event);
  return event;
};

const hooks = { setMode: vi.fn(), toggleMode: vi.fn(), toggleLock: vi.fn(), fitAllObjects: vi.fn(), undo: vi.fn() };

beforeAll(() => installKeyboardHandler());

beforeEach(() => {
  document.body.innerHTML = `
    <div class="modal-overlay" id="modal-wpt-props"><input type="text" id="name"></div>
    <div class="modal-overlay" id="modal-dialog"></div>
    <div id="ctx-menu" hidden></div><div id="ctx-menu-track" hidden></div><div id="ctx-menu-map" hidden></div>
    <div id="toast"></div>`;
  Object.values(hooks).forEach((h) => h.mockReset());
  setKeyboardHooks(hooks);
  setToolHooks(defaults);
});

describe('global keys', () => {
  it('Escape cancels the innermost running tool first, then the next, else closes everything', () => {
    const cancelTrackEdit = vi.fn();
    const cancelTrackDraw = vi.fn();
    const cancelRouteDraw = vi.fn();
    const state = { editing: true, drawing: true, building: true };
    setToolHooks({
      isTrackEditing: () => state.editing,
      isTrackDrawing: () => state.drawing,
      isRouteBuilding: () => state.building,
      cancelTrackEdit,
      cancelTrackDraw,
      cancelRouteDraw,
    });
    openModal('modal-wpt-props');
    press('Escape');
    expect([cancelTrackEdit, cancelTrackDraw, cancelRouteDraw].map((f) => f.mock.calls.length)).toEqual([1, 0, 0]);
    state.editing = false;
    press('Escape');
    expect([cancelTrackEdit, cancelTrackDraw, cancelRouteDraw].map((f) => f.mock.calls.length)).toEqual([1, 1, 0]);
    state.drawing = false;
    press('Escape');
    expect([cancelTrackEdit, cancelTrackDraw, cancelRouteDraw].map((f) => f.mock.calls.length)).toEqual([1, 1, 1]);
    expect(document.getElementById('modal-wpt-props')!.classList.contains('open')).toBe(true);
    expect(hooks.setMode).not.toHaveBeenCalled();
    state.building = false;
    press('Escape');
    expect(document.getElementById('modal-wpt-props')!.classList.contains('open')).toBe(false);
    expect(hooks.setMode).toHaveBeenCalledWith('hand');
  });

  it('Escape in a field closes the windows and leaves the mode alone; other keys stay with the field', () => {
    openModal('modal-wpt-props');
    const field = document.getElementById('name') as HTMLInputElement;
    field.focus();
    press('w', {}, field);
    press('k', {}, field);
    expect(hooks.toggleMode).not.toHaveBeenCalled();
    expect(hooks.toggleLock).not.toHaveBeenCalled();
    press('Escape', {}, field);
    expect(document.activeElement).not.toBe(field);
    expect(document.getElementById('modal-wpt-props')!.classList.contains('open')).toBe(false);
    expect(hooks.setMode).not.toHaveBeenCalled();
  });

  it('Space and H navigate without the browser default; W, K, F, Ctrl+Z reach their operations', () => {
    expect(press(' ').defaultPrevented).toBe(true);
    press('H');
    expect(hooks.setMode.mock.calls).toEqual([['hand'], ['hand']]);
    expect(document.getElementById('toast')!.textContent).toBe('Навигация');
    press('W');
    press('ц');
    press('w', { ctrlKey: true });
    expect(hooks.toggleMode.mock.calls).toEqual([['waypoint']]);
    press('k');
    press('f');
    expect(press('z', { ctrlKey: true }).defaultPrevented).toBe(true);
    expect([hooks.toggleLock, hooks.fitAllObjects, hooks.undo].map((f) => f.mock.calls.length)).toEqual([1, 1, 1]);
  });

  it('Delete acts on the last waypoint menu target only while it is still in the list', () => {
    const wp = { wpData: { lat: 1, lng: 2, name: 'a' } } as unknown as Waypoint;
    let present = true;
    const deleteWaypoint = vi.fn(() => {
      present = false;
    });
    setContextMenuHooks({ isWaypointPresent: () => present, deleteWaypoint });
    press('Delete');
    expect(deleteWaypoint).not.toHaveBeenCalled();
    showCtxMenu(new MouseEvent('contextmenu', { clientX: 5, clientY: 5 }), wp);
    press('Delete');
    press('Delete');
    expect(deleteWaypoint).toHaveBeenCalledTimes(1);
    expect(document.getElementById('ctx-menu')!.hidden).toBe(true);
  });

  it('keys of tools still to come answer that they are not ready', () => {
    press('t');
    expect(document.getElementById('toast')!.textContent).toBe('В разработке');
  });
});
