import { readFileSync } from 'node:fs';
import path from 'node:path';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { makeClearData } from '../model/clear-data-fixture';

type Model = typeof import('../model');
type Workspace = typeof import('./index');
let model: Model;
let workspace: Workspace;

const dir = path.dirname(new URL(import.meta.url).pathname);
const fragment = (file: string) => readFileSync(path.join(dir, file), 'utf8');

beforeEach(async () => {
  vi.resetModules();
  localStorage.clear();
  document.body.innerHTML = fragment('window-clear-confirm.html') + fragment('../shell/toast.html');
  model = await import('../model');
  workspace = await import('./index');
  model.installModelUndoHandlers();
  await workspace.restoreWorkingState();
});

const at = (lat: number, lng = 37) => ({ lat, lng });
const makeData = () => makeClearData(model);

describe('the window', () => {
  const list = () => [...document.querySelectorAll<HTMLInputElement>('#clear-confirm-list input[type="checkbox"]')];
  const button = () => document.getElementById('clear-confirm-delete') as HTMLButtonElement;
  const toast = () => document.getElementById('toast')!.textContent;
  const isOpen = () => document.getElementById('modal-clear-confirm')!.classList.contains('open');

  it('with no data says "Карта уже пуста" and stays closed', () => {
    model.ensureActiveSet();
    workspace.showClearConfirm();
    expect(toast()).toBe('Карта уже пуста');
    expect(isOpen()).toBe(false);
  });

  it('shows the counts, everything checked, "Все"/"Снять" and the count on the delete button', () => {
    makeData();
    workspace.showClearConfirm();
    expect(isOpen()).toBe(true);
    const counts = document.getElementById('clear-confirm-counts')!;
    expect(counts.textContent).toBe('Точек: 4 · Треков: 1 · Маршрутов: 1 · GPX: 2');
    expect([...counts.querySelectorAll('b')].map((b) => b.textContent)).toEqual(['4', '1', '1', '2']);
    expect(list()).toHaveLength(8);
    expect(list().every((b) => b.checked)).toBe(true);
    expect(button().textContent).toBe('🗑 Удалить (8)');
    workspace.setClearConfirmChecks(false);
    expect([button().textContent, button().disabled]).toEqual(['🗑 Удалить', true]);
    list()[3].click();
    expect([button().textContent, button().disabled]).toEqual(['🗑 Удалить (1)', false]);
    workspace.setClearConfirmChecks(true);
    expect(button().textContent).toBe('🗑 Удалить (8)');
  });

  it('names from the data are shown as text', () => {
    const set = model.createWaypointSet('<img src=x onerror=alert(1)>');
    model.addWaypointRecord(at(55));
    workspace.showClearConfirm();
    expect(document.querySelector('#clear-confirm-list img')).toBeNull();
    expect(document.querySelector('.clear-item-title')!.textContent).toBe(`Точки: ${set.name}`);
  });

  it('deleting the checked items saves, closes and reports the count; nothing checked changes nothing', () => {
    const { track } = makeData();
    workspace.showClearConfirm();
    workspace.setClearConfirmChecks(false);
    workspace.clearSelectedDataConfirmed();
    expect(toast()).toBe('Ничего не выбрано');
    expect(isOpen()).toBe(true);
    expect(model.tracks).toHaveLength(1);

    for (const box of list()) box.checked = box.dataset.key === `track:${track.id}` || box.dataset.key === 'gpx:gpx-a';
    workspace.clearSelectedDataConfirmed();
    expect(toast()).toBe('🗑 Удалено: 2');
    expect(isOpen()).toBe(false);
    const saved = JSON.parse(localStorage.getItem('vmd-state')!);
    expect(saved.tracks).toEqual([]);
    expect(saved.gpxFiles.map((g: { id: string }) => g.id)).toEqual(['gpx-b']);
    // the plt entry listed only the deleted track
    expect(saved.loadedSourceFiles.map((s: { name: string }) => s.name)).toEqual(['a.gpx']);
  });
});
