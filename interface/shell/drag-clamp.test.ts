import { describe, expect, it } from 'vitest';
import { clampDragPosition } from './drag-clamp';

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
