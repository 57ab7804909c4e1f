import { describe, expect, it } from 'vitest';
import { CANVAS_MARKER_THRESHOLD, DOM_MARKER_THRESHOLD, drawOrder, hitDrawnPoint, keptLabels, nextCanvasMode } from './rules';

describe('canvas or DOM markers', () => {
  it.each([
    [false, CANVAS_MARKER_THRESHOLD, false],
    [false, CANVAS_MARKER_THRESHOLD + 1, true],
    // between the two thresholds the current mode stays, so a count there does not flip-flop
    [true, CANVAS_MARKER_THRESHOLD, true],
    [true, DOM_MARKER_THRESHOLD + 1, true],
    [false, DOM_MARKER_THRESHOLD + 1, false],
    [true, DOM_MARKER_THRESHOLD, false],
    [true, 0, false],
  ])('on canvas %s with %i shown → %s', (now, shown, next) => {
    expect(nextCanvasMode(now, shown)).toBe(next);
  });
});

describe('the drawn point under the pointer', () => {
  // three dots: 0 and 1 overlap, 1 lies lower (drawn later, on top); 2 is far away
  const xs = [100, 108, 400];
  const ys = [100, 106, 100];
  const order = drawOrder(ys, 3);

  it('draws lower points later', () => {
    expect([...order]).toEqual([0, 2, 1]);
  });

  it.each([
    ['the overlap goes to the one on top', 104, 103, 1],
    ['only the upper dot', 92, 95, 0],
    ['the far dot', 410, 95, 2],
    ['12 px from the centre is still the dot', 412, 100, 2],
    ['just outside every dot', 413, 100, -1],
    ['empty map', 250, 250, -1],
  ])('%s', (_, x, y, want) => {
    expect(hitDrawnPoint(xs, ys, order, x, y)).toBe(want);
  });

  it('no points, no hit', () => {
    expect(hitDrawnPoint([], [], drawOrder([], 0), 0, 0)).toBe(-1);
  });
});

describe('labels kept on the canvas', () => {
  const box = { left: 14, top: -9, height: 12 };
  it('keeps the label on top of a pile, every label with room, and none for an empty name', () => {
    // 0 and 1 share a row (1 drawn later, on top); 2 is 40 px below; 3 has no name
    const xs = [100, 110, 100, 300];
    const ys = [100, 101, 140, 100];
    const widths = [50, 50, 50, 0];
    const kept = keptLabels(xs, ys, drawOrder(ys, 4), widths, box);
    expect([...kept]).toEqual([0, 1, 1, 0]);
  });

  it('labels side by side with a gap both stay', () => {
    const xs = [0, 100];
    const ys = [0, 0];
    expect([...keptLabels(xs, ys, drawOrder(ys, 2), [60, 60], box)]).toEqual([1, 1]);
  });

  it('widths asked for one by one give the same labels, and none is asked for a label whose start is taken', () => {
    // a dense row: 0 on top; 1 starts under 0's label; 2 starts just past it; 3 starts under 2's label
    const xs = [0, 20, 70, 80, 300];
    const ys = [5, 4, 3, 2, 0];
    const widths = [50, 50, 30, 30, 0];
    const asked: number[] = [];
    const lazy = keptLabels(xs, ys, drawOrder(ys, 5), (i) => (asked.push(i), widths[i]), box);
    expect([...lazy]).toEqual([...keptLabels(xs, ys, drawOrder(ys, 5), widths, box)]);
    expect([...lazy]).toEqual([1, 0, 1, 0, 0]);
    expect(asked.sort()).toEqual([0, 2, 4]);
  });
});
