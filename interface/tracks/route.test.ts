// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Route } from '../model';

type Model = typeof import('../model');
type Tracks = typeof import('./index');
let m: Model;
let t: Tracks;
let shown: string[];

beforeEach(async () => {
  vi.resetModules();
  t = await import('./index');
  m = await import('../model');
  m.installModelUndoHandlers();
  shown = [];
  m.setUndoFeedback((text) => shown.push(text));
  m.setViewHooks({ routeRemoved: (route) => t.forgetRoute(route) });
});

const M = 180 / (Math.PI * 6_371_000);
const north = (metres: number) => ({ lat: 55 + metres * M, lng: 37 });
const OLD = '2024-01-01T00:00:00.000Z';
const SYNCED = '2024-01-02T00:00:00.000Z';

/** A stored, synced route of four checkpoints A–D, the second and third linked to waypoints. */
function stored(): Route {
  const route = m.makeRouteRecord([north(0), north(1000), north(2000), north(3000)], 'Гонка', ['A', 'B', 'C', 'D'], {
    pointRadii: [10, 20, 0, 40],
    pointWaypointIds: [null, 'wp-b', 'wp-c', null],
    createdAt: OLD,
    updatedAt: OLD,
    source: 'android',
    syncedAt: SYNCED,
    dashArray: '3 6',
  });
  m.appendRoute(route);
  return route;
}

const columns = (r: Route) => ({ labels: r.labels, radii: r.pointRadii, ids: r.pointWaypointIds });

describe('reorderRoutePoint', () => {
  it.each([
    // from, to → label order
    [0, 2, ['B', 'C', 'A', 'D']],
    [3, 0, ['D', 'A', 'B', 'C']],
    [1, 2, ['A', 'C', 'B', 'D']],
    [2, 1, ['A', 'C', 'B', 'D']],
    // the target is clamped to the list
    [0, 99, ['B', 'C', 'D', 'A']],
    [3, -5, ['D', 'A', 'B', 'C']],
  ])('moving %i to %i gives %j, with radii and links in step', (from, to, order) => {
    const route = stored();
    const before = new Map(route.labels.map((l, i) => [l, { p: route.points[i], r: route.pointRadii[i], id: route.pointWaypointIds[i] }]));
    expect(t.reorderRoutePoint(route, from, to)).toBe(true);
    expect(route.labels).toEqual(order);
    route.labels.forEach((label, i) => {
      const was = before.get(label)!;
      expect([route.points[i], route.pointRadii[i], route.pointWaypointIds[i]]).toEqual([was.p, was.r, was.id]);
    });
    expect(route).toMatchObject({ source: 'desktop', syncedAt: null });
  });

  it.each([
    ['a source past the end', 4, 0],
    ['a negative source', -1, 2],
    ['a fractional source', 1.5, 2],
    ['the same place', 2, 2],
    ['a clamp that lands on the source', 3, 10],
    ['a NaN target', 1, NaN],
  ])('%s changes nothing and does not touch', (_, from, to) => {
    const route = stored();
    expect(t.reorderRoutePoint(route, from, to)).toBe(false);
    expect(route.labels).toEqual(['A', 'B', 'C', 'D']);
    expect(route).toMatchObject({ updatedAt: OLD, syncedAt: SYNCED });
  });

  it('the first of four moved down twice with the arrows gives 2, 3, 1, 4', () => {
    const route = stored();
    expect(t.moveRoutePoint(route.id, 0, 1)).toBe(true);
    expect(t.moveRoutePoint(route.id, 1, 1)).toBe(true);
    expect(route.labels).toEqual(['B', 'C', 'A', 'D']);
    expect(t.selectedRouteId).toBe(route.id);
    // arrows off the ends do nothing
    expect(t.moveRoutePoint(route.id, 0, -1)).toBe(false);
    expect(t.moveRoutePoint(route.id, 3, 1)).toBe(false);
    expect(t.moveRoutePoint(route.id, 1, 2)).toBe(false);
  });

  it('dropping checkpoint 1 onto row 3 gives 2, 3, 1, 4; default labels are not renumbered', () => {
    const route = m.makeRouteRecord([north(0), north(1), north(2), north(3)], 'R', null);
    m.appendRoute(route);
    expect(t.beginRoutePointDrag(route.id, 0)).toBe(true);
    expect(t.dropRoutePoint(2)).toBe(true);
    expect(route.labels).toEqual(['КП2', 'КП3', 'КП1', 'КП4']);
    // the drag is over: a second drop does nothing
    expect(t.dropRoutePoint(0)).toBe(false);
    expect(t.beginRoutePointDrag(route.id, 9)).toBe(false);
    expect(t.beginRoutePointDrag(777, 0)).toBe(false);
  });

  it('works on a route whose side lists are short or missing', () => {
    const route = stored();
    route.pointRadii = [5];
    (route as { pointWaypointIds?: unknown }).pointWaypointIds = undefined;
    route.labels = ['A'];
    t.reorderRoutePoint(route, 0, 3);
    expect(columns(route)).toEqual({ labels: ['КП2', 'КП3', 'КП4', 'A'], radii: [0, 0, 0, 5], ids: [null, null, null, null] });
  });
});

describe('building a new route', () => {
  function waypoint(name: string, metres: number, radius: number) {
    return m.addWaypointRecord(north(metres), name, { radius })!;
  }

  it('captures waypoints with their name, radius and id, and finishes with 2 or more', () => {
    const a = waypoint('Старт', 0, 50);
    const b = waypoint('Брод', 1000, 0);
    const c = waypoint('Финиш', 2500, 30);
    const start = t.beginNewRoute();
    expect(start.message).toBe('⚑ Кликайте по точкам (КП) для добавления в маршрут. Двойной клик — завершить');
    const route = start.route;
    expect(route).toMatchObject({ name: 'Маршрут 1', color: '#df4a4a', width: 3, dashArray: '8 4', points: [] });
    expect(m.routes).toEqual([route]);
    expect(t.isRouteCaptureMode('route')).toBe(true);
    expect(t.isRouteCaptureMode('hand')).toBe(false);
    expect(t.showsUndoRoutePointEntry('route')).toBe(false);

    expect(t.captureWaypoint(a).firstPoint).toBe(true);
    expect(t.showsUndoRoutePointEntry('route')).toBe(true);
    expect(t.finishRouteBuild('')).toMatchObject({ ok: false, message: '⚠ Нужно минимум 2 КП' });
    t.captureWaypoint(b);
    t.captureWaypoint(c);
    expect(columns(route)).toEqual({ labels: ['Старт', 'Брод', 'Финиш'], radii: [50, 0, 30], ids: [a.wpData.id, b.wpData.id, c.wpData.id] });
    expect(m.getRoutePointRadius(route, 0)).toBe(50);

    const done = t.finishRouteBuild('  Ралли  ');
    expect(done).toMatchObject({ ok: true, message: '✓ Маршрут: Ралли · 2.5 км · 3 КП' });
    expect(t.isRouteBuilding()).toBe(false);
    expect(t.selectedRouteId).toBe(route.id);
  });

  it('in "route" mode a map click only warns; in "routeedit" it appends a free checkpoint', () => {
    t.beginNewRoute();
    expect(t.routeMapClick('route', north(0))).toMatchObject({ ok: false, message: '⚠ Кликайте по существующим точкам (КП)' });
    expect(t.routeBuildPointCount()).toBe(0);
    t.routeMapClick('routeedit', north(0));
    t.routeMapClick('routeedit', north(0));
    const route = t.currentRouteDraw!;
    expect(columns(route)).toEqual({ labels: ['КП1', 'КП2'], radii: [0, 0], ids: [null, null] });
    // a free checkpoint takes the fallback radius (or 30)
    expect(m.getRoutePointRadius(route, 0, 45)).toBe(45);
    expect(m.getRoutePointRadius(route, 0)).toBe(30);
  });

  it('removing build points can empty the route; undo takes off the last checkpoint', () => {
    const redraw = vi.fn();
    t.installRouteBuilderUndo(redraw);
    t.beginNewRoute();
    t.addRouteBuildPoint(north(0), 'A', { radius: 15, waypointId: 'wp-a' });
    t.addRouteBuildPoint(north(500), 'B', { radius: -3, waypointId: '  ' });
    t.addRouteBuildPoint(north(900));
    const route = t.currentRouteDraw!;
    expect(columns(route)).toEqual({ labels: ['A', 'B', 'КП3'], radii: [15, 0, 0], ids: ['wp-a', null, null] });

    expect(m.undoLastAction()).toBe('↩ Отменено: точка маршрута');
    expect(route.labels).toEqual(['A', 'B']);
    expect(redraw).toHaveBeenCalledWith(route, false);
    expect(t.removeRouteBuildPoint(5)).toMatchObject({ ok: false });
    expect(t.removeRouteBuildPoint(0)).toMatchObject({ ok: true, empty: false });
    expect(t.removeLastRouteBuildPoint()).toMatchObject({ ok: true, empty: true });
    expect(route.points).toEqual([]);
    // nothing left: the entry still answers its text
    expect(m.undoLastAction()).toBe('↩ Отменено: точка маршрута');
  });

  it('cancelling a new route removes it (its id stays used)', () => {
    const { route } = t.beginNewRoute();
    t.addRouteBuildPoint(north(0));
    expect(t.cancelRouteBuild()).toMatchObject({ ok: true, message: 'Создание маршрута отменено', removed: route });
    expect(m.routes).toEqual([]);
    expect(t.beginNewRoute().route.id).toBe(2);
  });

  it('a second new route leaves the first one as it stands', () => {
    const first = t.beginNewRoute().route;
    t.addRouteBuildPoint(north(0));
    const second = t.beginNewRoute();
    expect(second.previous).toBe(first);
    expect(t.currentRouteDraw).toBe(second.route);
    expect(m.routes).toEqual([first, second.route]);
    expect(first.points).toHaveLength(1);
  });
});

describe('editing a route', () => {
  it('cancel after adding and reordering restores the exact lists and metadata', () => {
    const route = stored();
    route.visible = false;
    const before = structuredClone({ ...route, view: undefined });
    t.selectRouteById(route.id);
    expect(t.beginRouteEdit()).toMatchObject({ ok: true, message: 'Режим редактирования маршрута: клик по карте или точке добавляет КП, двойной клик — сохранить' });
    expect(route.visible).toBe(false);
    t.routeMapClick('routeedit', north(4000));
    t.moveRouteBuildPoint(0, 1);
    t.updateRoutePointLabel(route.id, 2, '  Новый  ');
    t.updateRoutePointRadius(route.id, 1, '75.9');
    t.toggleRouteVisible(route.id);
    t.applyRouteProps(route, { name: 'Другое', color: '#00ff00', width: 7, dashArray: '' });
    expect(route.points).toHaveLength(5);

    expect(t.cancelRouteBuild()).toMatchObject({ ok: true, message: 'Редактирование маршрута отменено', restored: route });
    expect({ ...route, view: undefined }).toEqual(before);
    // the copy is not shared with the restored route
    t.beginRouteEdit(route.id);
    route.points[0].lat = 0;
    t.cancelRouteBuild();
    expect(route.points[0]).toEqual(before.points[0]);
  });

  it('finishing an edit names it "обновлён"', () => {
    const route = stored();
    t.beginRouteEdit(route.id);
    expect(t.finishRouteBuild('')).toMatchObject({ message: '✓ Маршрут обновлён: Гонка · 3.0 км · 4 КП' });
  });

  it('refuses an unknown route and a second edit', () => {
    const route = stored();
    expect(t.beginRouteEdit()).toMatchObject({ ok: false, message: 'Сначала выберите маршрут' });
    expect(t.beginRouteEdit(99)).toMatchObject({ ok: false, message: 'Сначала выберите маршрут' });
    t.beginNewRoute();
    expect(t.beginRouteEdit(route.id)).toMatchObject({ ok: false, message: 'Сначала завершите текущее редактирование маршрута' });
  });

  it('deleting the route being built ends the building', () => {
    const route = stored();
    t.selectRouteById(route.id);
    t.beginRouteEdit();
    expect(t.deleteRoute(route.id)).toEqual({ ok: true, message: 'Маршрут удалён', endedBuild: true, wasSelected: true });
    expect(t.isRouteBuilding()).toBe(false);
    expect(m.routes).toEqual([]);
    expect(t.deleteRoute(route.id).ok).toBe(false);
  });
});

describe('undoing a cancelled build', () => {
  it('brings a new route back at its list position, built again with its checkpoints', () => {
    const resumed = vi.fn();
    t.installRouteBuilderUndo(undefined, resumed);
    const first = stored();
    const { route } = t.beginNewRoute();
    t.addRouteBuildPoint(north(0), 'A', { radius: 15, waypointId: 'wp-a' });
    t.addRouteBuildPoint(north(500), 'B');
    const later = stored();
    t.cancelRouteBuild();
    expect(m.routes).toEqual([first, later]);

    expect(m.undoLastAction()).toBe('↩ Создание маршрута восстановлено');
    expect(m.routes).toEqual([first, route, later]);
    expect(t.currentRouteDraw).toBe(route);
    expect(t.currentRouteSession).toEqual({ mode: 'create' });
    expect(columns(route)).toEqual({ labels: ['A', 'B'], radii: [15, 0], ids: ['wp-a', null] });
    expect(resumed).toHaveBeenCalledWith(route, 'create');
    // the checkpoints' own entries work again
    expect(m.undoLastAction()).toBe('↩ Отменено: точка маршрута');
    expect(route.labels).toEqual(['A']);
  });

  it('brings an edit back with its changes; cancelling again restores the route as it was', () => {
    t.installRouteBuilderUndo();
    const route = stored();
    const before = structuredClone({ ...route, view: undefined });
    t.beginRouteEdit(route.id);
    t.routeMapClick('routeedit', north(4000));
    t.clearRouteSelection();
    t.cancelRouteBuild();
    expect(m.undoLastAction()).toBe('↩ Редактирование маршрута восстановлено');
    expect(t.currentRouteSession?.mode).toBe('edit');
    expect(t.selectedRouteId).toBe(route.id);
    expect(route.labels).toEqual(['A', 'B', 'C', 'D', 'КП5']);
    t.cancelRouteBuild();
    expect({ ...route, view: undefined }).toEqual(before);
  });

  it('no entry for a cancel that throws nothing away; a busy builder keeps the entry waiting', () => {
    t.installRouteBuilderUndo();
    const route = stored();
    t.beginNewRoute();
    t.cancelRouteBuild();
    t.beginRouteEdit(route.id);
    t.cancelRouteBuild();
    expect(m.undoStack).toEqual([]);

    t.beginRouteEdit(route.id);
    t.routeMapClick('routeedit', north(4000));
    t.cancelRouteBuild();
    t.beginNewRoute();
    expect(m.undoLastAction()).toBe('Сначала завершите текущее редактирование маршрута');
    t.cancelRouteBuild();
    expect(m.undoLastAction()).toBe('↩ Редактирование маршрута восстановлено');
    // a route that left the list drops the entry
    t.cancelRouteBuild();
    t.deleteRoute(route.id);
    expect(m.undoLastAction()).toBeNull();
    expect(t.isRouteBuilding()).toBe(false);
  });
});

describe('checkpoint rows and properties', () => {
  it('deleting from the list keeps at least 2 checkpoints', () => {
    const route = stored();
    expect(t.deleteRoutePoint(route.id, 1)).toEqual({ ok: true, message: 'Точка маршрута удалена' });
    expect(columns(route)).toEqual({ labels: ['A', 'C', 'D'], radii: [10, 0, 40], ids: [null, 'wp-c', null] });
    t.deleteRoutePoint(route.id, 0);
    expect(t.deleteRoutePoint(route.id, 0)).toEqual({ ok: false, message: 'Минимум 2 точки в маршруте' });
    expect(t.deleteRoutePoint(route.id, 7)).toEqual({ ok: false, message: null });
    expect(t.deleteRoutePoint(404, 0)).toEqual({ ok: false, message: null });
    expect(route.points).toHaveLength(2);
  });

  it.each([
    ['  Брод ', 'Брод'],
    ['   ', 'КП2'],
    ['', 'КП2'],
  ])('label %j is stored as %j', (text, label) => {
    const route = stored();
    expect(t.updateRoutePointLabel(route.id, 1, text)).toBe(true);
    expect(route.labels[1]).toBe(label);
  });

  it.each([
    ['75', 75],
    [' 75.9 ', 75],
    ['-20', 0],
    ['много', 0],
    ['', 0],
  ])('radius %j is stored as %i', (text, radius) => {
    const route = stored();
    t.updateRoutePointRadius(route.id, 0, text);
    expect(route.pointRadii[0]).toBe(radius);
  });

  it('applying properties stores the pattern of one of the four choices, else solid', () => {
    const route = stored();
    t.applyRouteProps(route, { name: '', color: '#abcdef', width: 'x', dashArray: '2 8' });
    expect(route).toMatchObject({ name: 'Гонка', color: '#abcdef', width: 3, dashArray: '2 8' });
    t.applyRouteProps(route, { dashArray: '5 5' });
    expect(route.dashArray).toBe('');
    expect(t.routeDashChoice('5 5')).toBe('');
    expect(t.routeDashChoice('8 4')).toBe('8 4');
    expect(t.routeLineStyle(route)).toEqual({ color: '#abcdef', weight: 3, opacity: 0.9, dashArray: null });
  });

  it('hiding a route touches it, unlike a track', () => {
    const route = stored();
    expect(t.toggleRouteVisible(route.id).message).toBe('Маршрут скрыт: Гонка');
    expect(route).toMatchObject({ visible: false, source: 'desktop', syncedAt: null });
    expect(route.updatedAt).not.toBe(OLD);
    expect(t.toggleRouteVisible(route.id).message).toBe('Маршрут показан: Гонка');
  });

  it('a stale selection is cleared', () => {
    const route = stored();
    t.selectRouteById(route.id);
    m.removeRouteRecord(route);
    expect(t.reconcileRouteSelection()).toBeNull();
    expect(t.selectedRouteId).toBeNull();
    expect(t.centerRoute(route.id)).toBeNull();
  });
});
