import { beforeAll, describe, expect, it } from 'vitest';
import { createCanvasTiles } from './canvas-tiles';

// jsdom has no 2D context: tiles only need to be cleared and handed to the source
beforeAll(() => {
  HTMLCanvasElement.prototype.getContext = function () {
    return { setTransform() {}, clearRect() {} } as unknown as CanvasRenderingContext2D;
  } as unknown as typeof HTMLCanvasElement.prototype.getContext;
});

/** Tiles of 100 px whose source draws something everywhere and records what it drew. */
function recorded() {
  const drawn: string[] = [];
  const tiles = createCanvasTiles({ draw: (_ctx, zoom, x, y) => (drawn.push(`${zoom}:${x},${y}`), true) }, 100, 64);
  return { tiles, drawn };
}

describe('canvas tiles in view first', () => {
  // an area of 3 × 2 tiles, the view its middle column
  const area = [5, 0, 0, 300, 200, 1] as const;
  const view = { x: 120, y: 0, width: 60, height: 200 };

  it('draws only the missing tiles that meet the view, counting the rest as pending', () => {
    const { tiles, drawn } = recorded();
    const first = tiles.under(...area, view);
    expect(drawn.sort()).toEqual(['5:100,0', '5:100,100']);
    expect(first.tiles.map((t) => [t.x, t.y])).toEqual([[100, 0], [100, 100]]);
    expect(first.pending).toBe(4);

    // the next call draws the margin and reuses the middle; nothing is pending any more
    const next = tiles.under(...area, view);
    expect(drawn.length).toBe(6);
    expect(next.tiles).toHaveLength(6);
    expect(next.pending).toBe(0);
    expect(tiles.stats()).toMatchObject({ tilesDrawn: 6, tilesReused: 2 });
  });

  it('draws every tile without a view, and counts a tile as pending again once forgotten', () => {
    const { tiles, drawn } = recorded();
    expect(tiles.under(...area).pending).toBe(0);
    expect(drawn).toHaveLength(6);
    tiles.forgetWhere((_z, x) => x === 0);
    const after = tiles.under(...area, view);
    expect(after.pending).toBe(2);
    expect(after.tiles).toHaveLength(4);
    expect(drawn).toHaveLength(6);
  });

  it('draws a tile that only touches the view edge within it, not one that ends where the view starts', () => {
    const { tiles, drawn } = recorded();
    // the view starts exactly at x = 100: the first column ends there and is not in view
    tiles.under(...area, { x: 100, y: 0, width: 1, height: 1 });
    expect(drawn).toEqual(['5:100,0']);
  });
});

describe('canvas tiles past the limit', () => {
  it('never hands out one canvas for two tiles of a view that needs more tiles than are kept', () => {
    const { tiles, drawn } = recorded();
    // 10 × 8 tiles in one call, 64 kept
    const { tiles: shown } = tiles.under(3, 0, 0, 1000, 800, 1);
    expect(shown).toHaveLength(80);
    expect(new Set(shown.map((t) => t.canvas)).size).toBe(80);
    expect(drawn).toHaveLength(80);
    // the next call keeps the limit again: the oldest beyond it were given up for the new ones
    tiles.under(3, 2000, 0, 100, 100, 1);
    expect(tiles.stats().tilesKept).toBe(64);
  });
});
