import { describe, expect, it } from 'vitest';
import { placeMenu, type MenuKind } from './menu-placement';

describe('placeMenu', () => {
  const cases: Array<[string, MenuKind, number, number, number, number, { left: number; top: number }]> = [
    ['at the pointer away from the edges', 'waypoint', 300, 200, 1280, 800, { left: 300, top: 200 }],
    ['bottom-right corner: 220 px from the right, 340 px above the bottom', 'waypoint', 1279, 799, 1280, 800, { left: 1060, top: 460 }],
    ['the map menu keeps the same reserve', 'map', 1279, 799, 1280, 800, { left: 1060, top: 460 }],
    ['the track-point menu is shorter: 260 px above the bottom', 'track', 1279, 799, 1280, 800, { left: 1060, top: 540 }],
    ['only the crossed edge moves the menu', 'map', 1100, 100, 1280, 800, { left: 1060, top: 100 }],
    ['exactly at the reserve it stays put', 'waypoint', 1060, 460, 1280, 800, { left: 1060, top: 460 }],
    ['a window smaller than the reserve keeps the menu inside', 'waypoint', 150, 200, 200, 300, { left: 0, top: 0 }],
    ['an unusable pointer reads as the corner', 'map', Number.NaN, Number.NaN, 1280, 800, { left: 0, top: 0 }],
  ];
  it.each(cases)('%s', (_name, kind, x, y, w, h, expected) => {
    expect(placeMenu(kind, x, y, w, h)).toEqual(expected);
  });
});
