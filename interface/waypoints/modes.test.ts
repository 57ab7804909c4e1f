// @vitest-environment jsdom
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { setToolHooks } from '../shell/tool-hooks';
import { setMode, toggleLock, toggleMode } from './modes';
import { editorState } from './state';

const here = path.dirname(fileURLToPath(import.meta.url));
const fragment = (file: string) => readFileSync(path.join(here, '..', file), 'utf8');

const marked = (cls: string) => [...document.querySelectorAll(`#toolbar .${cls}`)].map((el) => el.id || el.textContent);
const toast = () => document.getElementById('toast')?.textContent;

beforeEach(() => {
  document.body.innerHTML = fragment('shell/toolbar.html') + fragment('shell/statusbar.html') + '<div id="map"></div><div id="toast" hidden></div>';
  editorState.currentMode = 'hand';
  editorState.objectsLocked = false;
});

describe('setMode', () => {
  it('marks the mode button and its group, names the mode and sets the cursor', () => {
    setMode('waypoint');
    expect(marked('active')).toEqual(['btn-wpt']);
    expect(marked('mode-active')).toEqual(['Точки', 'btn-wpt']);
    expect(document.getElementById('sb-mode')?.textContent).toBe('Добавить точку (клик)');
    expect(document.getElementById('map')?.style.cursor).toBe('crosshair');
    expect(toast()).toBe('Режим: Добавить точку (клик)');

    setMode('routeedit');
    expect(marked('active')).toEqual(['btn-rte']);
    expect(marked('mode-active')).toEqual(['Маршруты', 'btn-rte']);

    setMode('ruler');
    expect(marked('active')).toEqual(['btn-ruler']);
    expect(marked('mode-active')).toEqual([]);

    document.getElementById('toast')!.textContent = '';
    setMode('hand');
    expect(marked('active')).toEqual(['btn-hand']);
    expect(marked('mode-active')).toEqual([]);
    expect(document.getElementById('map')?.style.cursor).toBe('');
    expect(toast()).toBe(''); // no toast for navigation
  });

  it('an unknown mode shows its key and marks nothing', () => {
    setMode('polygon');
    expect(document.getElementById('sb-mode')?.textContent).toBe('polygon');
    expect(marked('active')).toEqual([]);
  });

  it('leaving the ruler clears it; staying in it does not', () => {
    const clearRuler = vi.fn();
    const updateRulerPanel = vi.fn();
    setToolHooks({ clearRuler, updateRulerPanel });
    setMode('ruler');
    setMode('ruler');
    expect(clearRuler).not.toHaveBeenCalled();
    setMode('waypoint');
    expect(clearRuler).toHaveBeenCalledTimes(1);
    expect(updateRulerPanel).toHaveBeenCalledTimes(3);
  });

  it('the same mode twice returns to navigation with the toast "Навигация"', () => {
    toggleMode('waypoint');
    toggleMode('waypoint');
    expect(editorState.currentMode).toBe('hand');
    expect(toast()).toBe('Навигация');
    expect(document.getElementById('sb-mode')?.textContent).toBe('Навигация');
  });

  it('a mode change leaves the lock and live marks alone', () => {
    toggleLock();
    document.getElementById('btn-live')!.classList.add('active');
    setMode('waypoint');
    setMode('hand');
    expect(marked('active')).toEqual(['btn-lock', 'btn-hand', 'btn-live']);
  });
});

describe('toggleLock', () => {
  it('flips the button between 🔓 and a marked 🔒 with its toasts', () => {
    toggleLock();
    const button = document.getElementById('btn-lock')!;
    expect([button.textContent, button.classList.contains('active'), editorState.objectsLocked, toast()]).toEqual(['🔒', true, true, '🔒 Объекты заблокированы']);
    toggleLock();
    expect([button.textContent, button.classList.contains('active'), editorState.objectsLocked, toast()]).toEqual(['🔓', false, false, '🔓 Объекты разблокированы']);
  });
});
