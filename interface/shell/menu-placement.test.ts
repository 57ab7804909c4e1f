import { describe, expect, it } from 'vitest';
import { placeMenu, type MenuKind, type Size } from './menu-placement';

describe('placeMenu', () => {
  const small: Size = { width: 180, height: 200 };
  const wide: Size = { width: 236.875, height: 379.5 };
  const cases: Array<[string, MenuKind, number, number, Size, number, number, { left: number; top: number }]> = [
    ['at the pointer away from the edges', 'waypoint', 300, 200, wide, 1280, 800, { left: 300, top: 200 }],
    ['a menu smaller than the reserve keeps 220 × 340 px at the corner', 'waypoint', 1279, 799, small, 1280, 800, { left: 1060, top: 460 }],
    ['the track-point menu keeps 260 px above the bottom', 'track', 1279, 799, small, 1280, 800, { left: 1060, top: 540 }],
    ['a menu larger than the reserve is pulled back by its own size', 'map', 1279, 799, wide, 1280, 800, { left: 1043, top: 420 }],
    ['only the crossed edge moves the menu', 'map', 1100, 100, wide, 1280, 800, { left: 1043, top: 100 }],
    ['exactly at the limit it stays put', 'map', 1043, 420, wide, 1280, 800, { left: 1043, top: 420 }],
    ['a window smaller than the menu keeps its top-left inside', 'waypoint', 150, 200, wide, 200, 300, { left: 0, top: 0 }],
    ['an unusable pointer reads as the corner', 'map', Number.NaN, Number.NaN, wide, 1280, 800, { left: 0, top: 0 }],
    ['a fractional size rounds towards the top-left', 'map', 1279, 799, { width: 236.5, height: 340.25 }, 1280, 800, { left: 1043, top: 459 }],
    ['an unusable size falls back to the reserve', 'map', 1279, 799, { width: Number.NaN, height: -1 }, 1280, 800, { left: 1060, top: 460 }],
  ];
  it.each(cases)('%s', (_name, kind, x, y, size, w, h, expected) => {
    expect(placeMenu(kind, x, y, size, w, h)).toEqual(expected);
  });
});
