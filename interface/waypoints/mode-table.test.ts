import { describe, expect, it } from 'vitest';
import {
  isFinishingRepeatClick,
  mapClickAction,
  mapDblClickAction,
  modeButtonId,
  modeFinishesOnDblClick,
  modeStatusName,
  type MapClickAction,
  type MapDblClickAction,
} from './mode-table';

describe('modes', () => {
  it.each([
    ['hand', 'Навигация', 'btn-hand'],
    ['waypoint', 'Добавить точку (клик)', 'btn-wpt'],
    ['track', 'Рисовать трек (ESC — отмена)', 'btn-trk'],
    ['trackedit', 'Редактирование трека', 'btn-trk'],
    ['route', 'Создать маршрут (клик по КП)', 'btn-rte'],
    ['routeedit', 'Редактирование маршрута', 'btn-rte'],
    ['ruler', 'Линейка', 'btn-ruler'],
    ['polygon', 'polygon', null],
    ['toString', 'toString', null],
  ])('%s shows "%s" and marks %s', (mode, name, button) => {
    expect(modeStatusName(mode)).toBe(name);
    expect(modeButtonId(mode)).toBe(button);
  });
});

describe('map click dispatch', () => {
  const cases: Array<[string, boolean, MapClickAction]> = [
    ['hand', false, 'none'],
    ['hand', true, 'none'],
    ['waypoint', false, 'add-waypoint'],
    ['track', false, 'add-track-point'],
    ['trackedit', false, 'track-edit-hint'],
    ['route', false, 'route-hint'],
    ['route', true, 'route-hint'], // checkpoints come from waypoint clicks, never from the map
    ['routeedit', true, 'add-free-checkpoint'],
    ['routeedit', false, 'none'],
    ['ruler', false, 'add-ruler-point'],
    ['unknown', true, 'none'],
  ];
  it.each(cases)('%s (route being built: %s) → %s', (mode, building, action) => {
    expect(mapClickAction(mode, building)).toBe(action);
  });

  const dbl: Array<[string, MapDblClickAction]> = [
    ['hand', 'none'],
    ['waypoint', 'none'],
    ['track', 'finish-track'],
    ['trackedit', 'finish-track-edit'],
    ['route', 'finish-route'],
    ['routeedit', 'finish-route'],
    ['ruler', 'none'],
  ];
  it.each(dbl)('double click in %s → %s', (mode, action) => {
    expect(mapDblClickAction(mode)).toBe(action);
    // the map's double-click zoom is off exactly where a double click finishes a tool
    expect(modeFinishesOnDblClick(mode)).toBe(action !== 'none');
  });

  it.each([
    ['track', 1, false],
    ['track', 2, true],
    ['routeedit', 2, true],
    ['route', 3, true],
    ['trackedit', 2, true],
    ['waypoint', 2, false], // a double click adds two waypoints: nothing finishes there
    ['ruler', 2, false],
    ['hand', 2, false],
    ['track', undefined, false],
    ['track', '2', false],
  ])('in %s a click with count %s belongs to a finishing double click: %s', (mode, count, repeat) => {
    expect(isFinishingRepeatClick(mode, count)).toBe(repeat);
  });
});
