import { describe, expect, it } from 'vitest';
import {
  activeVisibleRoute,
  addRoadRoutes,
  clearRoadRoutes,
  createRoadRouteList,
  deleteRoadRoute,
  roadRouteStyle,
  roadRouteTrack,
  selectRoadRoute,
  toggleRoadRouteVisible,
  type RoadRouteList,
} from './road-routes';

const geometry = (n: number) => ({ coords: [{ lat: 55, lng: 37 }, { lat: 55 + n / 100, lng: 37 + n / 100 }], distance: 1000 * n, duration: 60 * n });
const input = { fromLabel: 'Тула (54.1934, 37.6177)', toLabel: 'Москва', from: { lat: 54.19, lng: 37.61 }, to: { lat: 55.75, lng: 37.62 }, mainColor: '#123456' };

function listOf(...counts: number[]): RoadRouteList {
  const list = createRoadRouteList();
  for (const n of counts) addRoadRoutes(list, Array.from({ length: n }, (_, k) => geometry(k + 1)), input);
  return list;
}

const ids = (list: RoadRouteList) => list.items.map((r) => r.id);

describe('road route list', () => {
  it('three routes of one answer: variants named, settings colour first, then the alternatives, the first active', () => {
    const list = listOf(3);
    expect(list.items.map((r) => [r.id, r.name, r.color])).toEqual([
      [1, 'Тула → Москва · вариант 1', '#123456'],
      [2, 'Тула → Москва · вариант 2', '#4adf7a'],
      [3, 'Тула → Москва · вариант 3', '#df7a4a'],
    ]);
    expect(list.activeId).toBe(1);
    expect(list.items.every((r) => r.visible)).toBe(true);
  });

  it('puts a newer answer in front, never reuses an id, and wraps the alternative colours', () => {
    const list = listOf(1, 7);
    expect(ids(list)).toEqual([2, 3, 4, 5, 6, 7, 8, 1]);
    expect(list.items[6].color).toBe('#4adf7a'); // the sixth alternative wraps to the first colour
    expect(list.items[7].name).toBe('Тула → Москва');
    expect(list.activeId).toBe(2);
    clearRoadRoutes(list);
    addRoadRoutes(list, [geometry(1)], input);
    expect(ids(list)).toEqual([9]);
  });

  it('an answer without routes adds nothing and leaves the active route', () => {
    const list = listOf(1);
    expect(addRoadRoutes(list, [], input)).toEqual([]);
    expect(list.activeId).toBe(1);
  });

  it('hiding the active route hands activity to the first other visible one, or none', () => {
    const list = listOf(3); // ids 1, 2, 3 in list order
    toggleRoadRouteVisible(list, 2);
    toggleRoadRouteVisible(list, 1);
    expect(list.activeId).toBe(3);
    toggleRoadRouteVisible(list, 3);
    expect(list.activeId).toBeNull();
    expect(activeVisibleRoute(list)).toBeNull();
    toggleRoadRouteVisible(list, 2);
    expect(list.activeId).toBe(2);
    // showing another while one is active leaves the active one
    toggleRoadRouteVisible(list, 1);
    expect(list.activeId).toBe(2);
  });

  it('the only visible route hidden leaves no active route', () => {
    const list = listOf(1);
    toggleRoadRouteVisible(list, 1);
    expect(list.activeId).toBeNull();
  });

  it('a hidden route can be selected, but shows no figures', () => {
    const list = listOf(2);
    toggleRoadRouteVisible(list, 2);
    expect(selectRoadRoute(list, 2)).toBe(true);
    expect(list.activeId).toBe(2);
    expect(activeVisibleRoute(list)).toBeNull();
    expect(selectRoadRoute(list, 99)).toBe(false);
  });

  it('deleting the active route activates the first visible remaining one', () => {
    const list = listOf(3);
    toggleRoadRouteVisible(list, 2);
    deleteRoadRoute(list, 1);
    expect(ids(list)).toEqual([2, 3]);
    expect(list.activeId).toBe(3);
    deleteRoadRoute(list, 2);
    expect(list.activeId).toBe(3);
    deleteRoadRoute(list, 3);
    expect(list.activeId).toBeNull();
    expect(deleteRoadRoute(list, 3)).toBeNull();
  });

  it.each([
    [{ id: 1, visible: true }, 1, { outline: { weight: 8, opacity: 0.58 }, main: { weight: 4, opacity: 0.95, dashArray: null }, markers: true, front: true }],
    [{ id: 2, visible: true }, 1, { outline: { weight: 6, opacity: 0.2 }, main: { weight: 3, opacity: 0.55, dashArray: '12 8' }, markers: false, front: false }],
    [{ id: 1, visible: false }, 1, { outline: null, main: null, markers: false, front: false }],
  ])('style of %j with active %i', (route, active, style) => {
    expect(roadRouteStyle(route, active)).toEqual(style);
  });

  it('"to track": copies of the positions in order, the name and colour, width 4, no point markers', () => {
    const list = listOf(2);
    const route = list.items[1];
    const track = roadRouteTrack(route);
    expect(track).toEqual({ points: route.coords, name: 'Тула → Москва · вариант 2', options: { color: '#4adf7a', width: 4, pointSize: 0 } });
    expect(track.points).not.toBe(route.coords);
    track.points[0].lat = 0;
    expect(route.coords[0].lat).toBe(55);
  });
});
