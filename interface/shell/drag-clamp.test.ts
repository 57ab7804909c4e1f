import { describe, expect, it } from 'vitest';
import { clampDragPosition, fitPanelPosition } from './drag-clamp';

const base = { offsetX: 20, offsetY: 10, panelWidth: 380, viewportWidth: 1280, viewportHeight: 800 };

describe('clampDragPosition', () => {
  it.each([
    ['inside', 420, 210, 400, 200],
    ['far right stops 8 px from the edge', 5000, 210, 1280 - 380 - 8, 200],
    ['far left', -300, 210, 8, 200],
    ['above the top', 420, -50, 400, 8],
    ['far down keeps 42 px in the window', 420, 5000, 400, 800 - 42],
  ])('%s', (_name, pointerX, pointerY, left, top) => {
    expect(clampDragPosition({ ...base, pointerX, pointerY })).toEqual({ left, top });
  });

  it('a panel wider than the window stays at the left edge', () => {
    expect(clampDragPosition({ ...base, panelWidth: 1400, pointerX: 900, pointerY: 100 }).left).toBe(8);
  });

  it('a window lower than 50 px keeps the panel at the top edge', () => {
    expect(clampDragPosition({ ...base, viewportHeight: 30, pointerX: 100, pointerY: 400 }).top).toBe(8);
  });
});

describe('fitPanelPosition', () => {
  it.each([
    ['inside: left alone', { left: 500, top: 60, width: 460, height: 500 }, 1280, 800, null],
    ['over the right edge: 8 px from it', { left: 830, top: 60, width: 460, height: 500 }, 1280, 800, { left: 812, top: 60 }],
    ['over the bottom edge: 8 px above it', { left: 20, top: 300, width: 460, height: 400 }, 900, 600, { left: 20, top: 192 }],
    ['over the left and top edges', { left: -30, top: -5, width: 300, height: 200 }, 900, 600, { left: 8, top: 8 }],
    ['almost as wide as the window: as far left as keeps it inside', { left: 100, top: 60, width: 895, height: 300 }, 900, 600, { left: 5, top: 60 }],
    ['wider than the window: at the left edge', { left: 100, top: 60, width: 950, height: 300 }, 900, 600, { left: 0, top: 60 }],
  ])('%s', (_name, rect, w, h, expected) => {
    expect(fitPanelPosition(rect, w, h)).toEqual(expected);
  });
});
