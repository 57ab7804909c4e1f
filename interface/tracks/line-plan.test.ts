import { describe, expect, it } from 'vitest';
import { lineDraw, lineHit, linePlan, linePointMoved, type LineDrawView } from './line-plan';

// degrees straight to zoom-0 "pixels" (x = lng, y = -lat), so the expectations read in degrees
function projection() {
  const calls: number[][] = [];
  const project = (lat: number, lng: number) => {
    calls.push([lat, lng]);
    return { x: lng, y: -lat };
  };
  return { project, calls };
}

/** A zigzag along the x axis that no simplification thins: (0,0) (10,10) (20,0) (30,10) … in pixels at factor 1. */
const zigzag = (n: number) => Array.from({ length: n }, (_, i) => ({ lat: -(i % 2) * 10, lng: i * 10 }));

function view(over: Partial<LineDrawView> = {}): LineDrawView {
  return { zoom: 0, factor: 1, offsetX: 0, offsetY: 0, width: 1000, height: 1000, margin: 2, south: -1000, north: 1000, west: -1000, east: 1000, ...over };
}

function recorded(plan: ReturnType<typeof linePlan>, v: LineDrawView) {
  const steps: string[] = [];
  lineDraw(plan, v, { moveTo: (x, y) => steps.push(`M${x},${y}`), lineTo: (x, y) => steps.push(`L${x},${y}`) });
  return steps;
}

describe('lineDraw', () => {
  it('draws a line across its pieces as one path, their shared points once', () => {
    const { project } = projection();
    const plan = linePlan(zigzag(7), project, 0, 2);
    expect(plan.pieces.map((p) => [p.start, p.end])).toEqual([[0, 2], [2, 4], [4, 6]]);
    expect(recorded(plan, view())).toEqual(['M0,0', 'L10,10', 'L20,0', 'L30,10', 'L40,0', 'L50,10', 'L60,0']);
  });

  it('projects nothing of the pieces out of view, and starts anew after a skipped piece', () => {
    const { project, calls } = projection();
    // pixels: (0,0) (10,5) (500,0) (600,5) (700,0) (50,0), one segment per piece; the view holds x 0…100
    const xy = [[0, 0], [10, 5], [500, 0], [600, 5], [700, 0], [50, 0]];
    const plan = linePlan(xy.map(([x, y]) => ({ lat: -y, lng: x })), project, 0, 1);
    expect(recorded(plan, view({ east: 100, width: 100 }))).toEqual(['M0,0', 'L10,5', 'L500,0', 'M700,0', 'L50,0']);
    expect(calls.some(([, lng]) => lng === 600)).toBe(false);
  });

  it('reads only the blocks that meet a small view, and the kept points around them', () => {
    // 300 points 10 px apart zigzagging (nothing thinned): a 100 px view at x 1250 crosses the block boundary at point 128
    const plan = linePlan(zigzag(300).map((p, i) => ({ lat: -(i % 2) * 10, lng: p.lng })), projection().project, 0);
    const steps = recorded(plan, view({ offsetX: 1250, width: 100, west: 1248, east: 1352 }));
    const expected = [];
    for (let i = 124; i <= 136; i++) expected.push(`${i === 124 ? 'M' : 'L'}${i * 10 - 1250},${(i % 2) * 10}`);
    expect(steps).toEqual(expected);
    // a straight line keeps its two ends only: a view in its middle still gets the segment across it
    const straight = linePlan(Array.from({ length: 300 }, (_, i) => ({ lat: 0, lng: i * 10 })), projection().project, 0);
    expect(recorded(straight, view({ offsetX: 1500, width: 100, west: 1498, east: 1602 }))).toEqual(['M-1500,0', 'L1490,0']);
  });

  it('leaves out segments beyond one edge and goes on from where the line comes back', () => {
    const xy = [[10, 0], [50, 20], [300, 0], [400, 50], [60, 50]];
    const plan = linePlan(xy.map(([x, y]) => ({ lat: -y, lng: x })), projection().project, 0);
    // the canvas is 100 px wide: 300 → 400 lies wholly east of it
    expect(recorded(plan, view({ width: 100 }))).toEqual(['M10,0', 'L50,20', 'L300,0', 'M400,50', 'L60,50']);
  });

  it('follows a moved point: its new place, and its piece drawn once its box meets the view', () => {
    const xy = [[0, 0], [10, 10], [20, 0], [300, 10], [500, 0], [600, 10], [700, 0]];
    const points = xy.map(([x, y]) => ({ lat: -y, lng: x }));
    const plan = linePlan(points, projection().project, 0, 2);
    const v = view({ east: 100, width: 100 });
    expect(recorded(plan, v)).toEqual(['M0,0', 'L10,10', 'L20,0', 'L300,10']);
    points[6] = { lat: -5, lng: 50 };
    linePointMoved(plan, 6);
    points[1] = { lat: -5, lng: 10 };
    linePointMoved(plan, 1);
    expect(recorded(plan, v)).toEqual(['M0,0', 'L10,5', 'L20,0', 'L300,10', 'M600,10', 'L50,5']);
  });
});

describe('lineHit', () => {
  const plan = linePlan(zigzag(5), projection().project, 0, 2);
  const at = { zoom: 0, factor: 1, offsetX: 0, offsetY: 0 };
  it.each([
    ['on a segment', 5, 5, true],
    ['within the tolerance of one', 6, 4, true],
    ['beyond it', 9, 2, false],
    ['at a vertex of the second piece', 30, 12, true],
    ['past the line end', 44, 0, false],
    ['far from every piece', 500, 500, false],
  ])('%s', (_label, x, y, hit) => {
    expect(lineHit(plan, at, x, y, 2)).toBe(hit);
  });
  it('reads the pixels of the zoom and offset given', () => {
    expect(lineHit(plan, { zoom: 1, factor: 2, offsetX: 100, offsetY: 0 }, -100 + 20, 20, 1)).toBe(true);
  });
});
