import { readFileSync } from 'node:fs';
import path from 'node:path';
import { beforeEach, describe, expect, it, vi } from 'vitest';

type Model = typeof import('./index');
let m: Model;

const dir = path.dirname(new URL(import.meta.url).pathname);
const fragment = (file: string) => readFileSync(path.join(dir, file), 'utf8');

beforeEach(async () => {
  vi.resetModules();
  localStorage.clear();
  document.body.innerHTML = fragment('window-clear-confirm.html') + fragment('../shell/toast.html');
  m = await import('./index');
  m.installModelUndoHandlers();
  await m.restoreWorkingState();
});

const at = (lat: number, lng = 37) => ({ lat, lng });

/** Two sets with waypoints (the second hidden), an empty set, an orphan, a hidden track, a route, two documents, a registry entry. */
function makeData() {
  const a = m.ensureActiveSet();
  const w1 = m.addWaypointRecord(at(55), 'a1')!;
  m.addWaypointRecord(at(55.01), 'a2');
  const b = m.createWaypointSet('Лес');
  m.addWaypointRecord(at(56), 'b1');
  m.setWaypointSetVisibility(b.id, false);
  m.createWaypointSet('Пустой');
  // an orphan: its set was deleted, then its deletion undone
  const c = m.createWaypointSet('Временный');
  const orphan = m.addWaypointRecord(at(57), 'o1')!;
  m.deleteWaypointRecord(orphan);
  m.removeWaypointSetRecord(c.id);
  m.undoLastAction();
  const track = m.makeTrackRecord([at(55), at(55.1), at(55.2)], 'Утро', { visible: false });
  m.appendTrack(track);
  const route = m.makeRouteRecord([at(55), at(55.1)], '');
  m.appendRoute(route);
  m.addImportedGpxFile({ id: 'gpx-a', name: 'a.gpx', content: 'x', importedAt: '2024-05-01T10:20:30Z' });
  m.addImportedGpxFile({ id: 'gpx-b', name: '', content: 'y' });
  m.putLoadedSourceFile(m.makeLoadedSourceRecord({ name: 'a.gpx', format: 'gpx', entityIds: { waypoints: [w1.wpData.id] } }));
  m.putLoadedSourceFile(m.makeLoadedSourceRecord({ name: 't.plt', format: 'plt', entityIds: { tracks: [String(track.id)] } }));
  return { a, b, track, route };
}

describe('items and counts', () => {
  it('lists sets with waypoints, orphans, tracks, routes, documents and the registry, in that order', () => {
    const { a, b, track, route } = makeData();
    // a document from sync without an import time
    (m.importedGpxFiles[1] as { importedAt: string }).importedAt = '';
    expect(m.clearDataCounts()).toEqual({ waypoints: 4, tracks: 1, routes: 1, gpxFiles: 2 });
    const km = (m.pathLengthMeters(track.points) / 1000).toFixed(1);
    expect(m.clearDataItems()).toEqual([
      { key: `wptset:${a.id}`, title: 'Точки: Набор 1', detail: '2 точек' },
      { key: `wptset:${b.id}`, title: 'Точки: Лес', detail: '1 точек · скрыт' },
      { key: 'wpt-orphan', title: 'Точки без набора', detail: '1 точек' },
      { key: `track:${track.id}`, title: 'Трек: Утро', detail: `3 точек · ${km} км · скрыт` },
      { key: `route:${route.id}`, title: `Маршрут: Маршрут ${route.id}`, detail: `2 КП · ${(m.pathLengthMeters(route.points) / 1000).toFixed(1)} км` },
      { key: 'gpx:gpx-a', title: 'GPX пакет: a.gpx', detail: `импортирован ${new Date('2024-05-01T10:20:30Z').toLocaleString('ru-RU')}` },
      { key: 'gpx:gpx-b', title: 'GPX пакет: gpx-b', detail: 'синхронизация/обмен' },
      { key: 'source-registry', title: 'Список загруженных файлов', detail: '2 записей в меню «Файлы»' },
    ]);
    expect(km).toBe('22.2');
  });

  it('an unnamed set or track reads "Набор" or "#id"', () => {
    const set = m.ensureActiveSet();
    set.name = '';
    m.addWaypointRecord(at(55));
    const track = m.makeTrackRecord([at(55), at(56)]);
    track.name = '';
    m.appendTrack(track);
    expect(m.clearDataItems().map((i) => i.title)).toEqual(['Точки: Набор', `Трек: #${track.id}`]);
  });
});

describe('deleting', () => {
  it('everything listed: each waypoint counted, numbering from 1; a set without waypoints was never listed and stays', () => {
    makeData();
    const keys = m.clearDataItems().map((i) => i.key);
    expect(m.deleteClearDataItems(keys)).toBe(4 + 1 + 1 + 2 + 2);
    expect(m.waypoints).toHaveLength(0);
    expect(m.waypointSets.map((s) => [s.name, s.waypoints.length])).toEqual([['Пустой', 0]]);
    expect(m.tracks).toHaveLength(0);
    expect(m.routes).toHaveLength(0);
    expect(m.importedGpxFiles).toHaveLength(0);
    expect(m.loadedSourceFiles).toHaveLength(0);
    expect(m.wpCounter).toBe(1);
  });

  it('everything, no set left: one empty set "Основной" with the next set id, active', () => {
    m.addWaypointRecord(at(55));
    m.addWaypointRecord(at(56));
    m.appendTrack(m.makeTrackRecord([at(55), at(56)]));
    const next = m.waypointSetIdCounter;
    expect(m.deleteClearDataItems(m.clearDataItems().map((i) => i.key))).toBe(3);
    expect(m.waypointSets.map((s) => ({ id: s.id, name: s.name }))).toEqual([{ id: next, name: 'Основной' }]);
    expect(m.activeSetId).toBe(next);
  });

  it('a part: the active set moves on, the numbering goes on, the registry loses entries whose records are gone', () => {
    const { a, b, track } = makeData();
    m.setActiveSet(a.id);
    const removedWaypoints: string[] = [];
    m.modelEvents.on('waypointRemoved', (wp) => removedWaypoints.push(wp.wpData.name));
    expect(m.deleteClearDataItems([`wptset:${a.id}`, `track:${track.id}`])).toBe(3);
    expect(removedWaypoints).toEqual(['a1', 'a2']);
    expect(m.waypointSets.map((s) => s.name)).toEqual(['Лес', 'Пустой']);
    expect(m.activeSetId).toBe(b.id);
    expect(m.wpCounter).toBe(5);
    expect(m.loadedSourceFiles).toHaveLength(0);
    expect(m.routes).toHaveLength(1);
  });
});

describe('the window', () => {
  const list = () => [...document.querySelectorAll<HTMLInputElement>('#clear-confirm-list input[type="checkbox"]')];
  const button = () => document.getElementById('clear-confirm-delete') as HTMLButtonElement;
  const toast = () => document.getElementById('toast')!.textContent;
  const isOpen = () => document.getElementById('modal-clear-confirm')!.classList.contains('open');

  it('with no data says "Карта уже пуста" and stays closed', () => {
    m.ensureActiveSet();
    m.showClearConfirm();
    expect(toast()).toBe('Карта уже пуста');
    expect(isOpen()).toBe(false);
  });

  it('shows the counts, everything checked, "Все"/"Снять" and the count on the delete button', () => {
    makeData();
    m.showClearConfirm();
    expect(isOpen()).toBe(true);
    const counts = document.getElementById('clear-confirm-counts')!;
    expect(counts.textContent).toBe('Точек: 4 · Треков: 1 · Маршрутов: 1 · GPX: 2');
    expect([...counts.querySelectorAll('b')].map((b) => b.textContent)).toEqual(['4', '1', '1', '2']);
    expect(list()).toHaveLength(8);
    expect(list().every((b) => b.checked)).toBe(true);
    expect(button().textContent).toBe('🗑 Удалить (8)');
    m.setClearConfirmChecks(false);
    expect([button().textContent, button().disabled]).toEqual(['🗑 Удалить', true]);
    list()[3].click();
    expect([button().textContent, button().disabled]).toEqual(['🗑 Удалить (1)', false]);
    m.setClearConfirmChecks(true);
    expect(button().textContent).toBe('🗑 Удалить (8)');
  });

  it('names from the data are shown as text', () => {
    const set = m.createWaypointSet('<img src=x onerror=alert(1)>');
    m.addWaypointRecord(at(55));
    m.showClearConfirm();
    expect(document.querySelector('#clear-confirm-list img')).toBeNull();
    expect(document.querySelector('.clear-item-title')!.textContent).toBe(`Точки: ${set.name}`);
  });

  it('deleting the checked items saves, closes and reports the count; nothing checked changes nothing', () => {
    const { track } = makeData();
    m.showClearConfirm();
    m.setClearConfirmChecks(false);
    m.clearSelectedDataConfirmed();
    expect(toast()).toBe('Ничего не выбрано');
    expect(isOpen()).toBe(true);
    expect(m.tracks).toHaveLength(1);

    for (const box of list()) box.checked = box.dataset.key === `track:${track.id}` || box.dataset.key === 'gpx:gpx-a';
    m.clearSelectedDataConfirmed();
    expect(toast()).toBe('🗑 Удалено: 2');
    expect(isOpen()).toBe(false);
    const saved = JSON.parse(localStorage.getItem('vmd-state')!);
    expect(saved.tracks).toEqual([]);
    expect(saved.gpxFiles.map((g: { id: string }) => g.id)).toEqual(['gpx-b']);
    // the plt entry listed only the deleted track
    expect(saved.loadedSourceFiles.map((s: { name: string }) => s.name)).toEqual(['a.gpx']);
  });
});
