import { beforeEach, describe, expect, it, vi } from 'vitest';
import { makeClearData } from './clear-data-fixture';

type Model = typeof import('./index');
let model: Model;

beforeEach(async () => {
  vi.resetModules();
  localStorage.clear();
  model = await import('./index');
  model.installModelUndoHandlers();
});

const at = (lat: number, lng = 37) => ({ lat, lng });
const makeData = () => makeClearData(model);

describe('items and counts', () => {
  it('lists sets with waypoints, orphans, tracks, routes, documents and the registry, in that order', () => {
    const { a, b, track, route } = makeData();
    // a document from sync without an import time
    (model.importedGpxFiles[1] as { importedAt: string }).importedAt = '';
    expect(model.clearDataCounts()).toEqual({ waypoints: 4, tracks: 1, routes: 1, gpxFiles: 2 });
    const km = (model.pathLengthMeters(track.points) / 1000).toFixed(1);
    expect(model.clearDataItems()).toEqual([
      { key: `wptset:${a.id}`, title: 'Точки: Набор 1', detail: '2 точек' },
      { key: `wptset:${b.id}`, title: 'Точки: Лес', detail: '1 точек · скрыт' },
      { key: 'wpt-orphan', title: 'Точки без набора', detail: '1 точек' },
      { key: `track:${track.id}`, title: 'Трек: Утро', detail: `3 точек · ${km} км · скрыт` },
      { key: `route:${route.id}`, title: `Маршрут: Маршрут ${route.id}`, detail: `2 КП · ${(model.pathLengthMeters(route.points) / 1000).toFixed(1)} км` },
      { key: 'gpx:gpx-a', title: 'GPX пакет: a.gpx', detail: `импортирован ${new Date('2024-05-01T10:20:30Z').toLocaleString('ru-RU')}` },
      { key: 'gpx:gpx-b', title: 'GPX пакет: gpx-b', detail: 'синхронизация/обмен' },
      { key: 'source-registry', title: 'Список загруженных файлов', detail: '2 записей в меню «Файлы»' },
    ]);
    expect(km).toBe('22.2');
  });

  it('an unnamed set or track reads "Набор" or "#id"', () => {
    const set = model.ensureActiveSet();
    set.name = '';
    model.addWaypointRecord(at(55));
    const track = model.makeTrackRecord([at(55), at(56)]);
    track.name = '';
    model.appendTrack(track);
    expect(model.clearDataItems().map((i) => i.title)).toEqual(['Точки: Набор', `Трек: #${track.id}`]);
  });
});

describe('deleting', () => {
  it('everything listed: each waypoint counted, numbering from 1; a set without waypoints was never listed and stays', () => {
    makeData();
    const keys = model.clearDataItems().map((i) => i.key);
    expect(model.deleteClearDataItems(keys)).toBe(4 + 1 + 1 + 2 + 2);
    expect(model.waypoints).toHaveLength(0);
    expect(model.waypointSets.map((s) => [s.name, s.waypoints.length])).toEqual([['Пустой', 0]]);
    expect(model.tracks).toHaveLength(0);
    expect(model.routes).toHaveLength(0);
    expect(model.importedGpxFiles).toHaveLength(0);
    expect(model.loadedSourceFiles).toHaveLength(0);
    expect(model.wpCounter).toBe(1);
  });

  it('everything, no set left: one empty set "Основной" with the next set id, active', () => {
    model.addWaypointRecord(at(55));
    model.addWaypointRecord(at(56));
    model.appendTrack(model.makeTrackRecord([at(55), at(56)]));
    const next = model.waypointSetIdCounter;
    expect(model.deleteClearDataItems(model.clearDataItems().map((i) => i.key))).toBe(3);
    expect(model.waypointSets.map((s) => ({ id: s.id, name: s.name }))).toEqual([{ id: next, name: 'Основной' }]);
    expect(model.activeSetId).toBe(next);
  });

  it('a part: the active set moves on, the numbering goes on, the registry loses entries whose records are gone', () => {
    const { a, b, track } = makeData();
    model.setActiveSet(a.id);
    const removedWaypoints: string[] = [];
    model.modelEvents.on('waypointRemoved', (wp) => removedWaypoints.push(wp.wpData.name));
    expect(model.deleteClearDataItems([`wptset:${a.id}`, `track:${track.id}`])).toBe(3);
    expect(removedWaypoints).toEqual(['a1', 'a2']);
    expect(model.waypointSets.map((s) => s.name)).toEqual(['Лес', 'Пустой']);
    expect(model.activeSetId).toBe(b.id);
    expect(model.wpCounter).toBe(5);
    expect(model.loadedSourceFiles).toHaveLength(0);
    expect(model.routes).toHaveLength(1);
  });
});
