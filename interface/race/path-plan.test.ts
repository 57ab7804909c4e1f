import { describe, expect, it } from 'vitest';
import { rrPathDraw, rrPathGeometry, RR_PATH_BLOCK, type RrPathColorGroup, type RrPathView } from './path-plan';

// zoom-0 pixels straight from the numbers: x = lng, y = lat
const flat = (lat: number, lng: number) => ({ x: lng, y: lat });

interface Canvas {
  factor: number;
  offsetX: number;
  offsetY: number;
  width: number;
  height: number;
  /** The line's reach beyond the canvas, in its pixels. */
  margin: number;
}

function record(groups: RrPathColorGroup[], pts: { lat: number; lng: number }[], canvas: Partial<Canvas>, start = 0): string[] {
  const out: string[] = [];
  const c: Canvas = { factor: 1, offsetX: 0, offsetY: 0, width: 1000, height: 1000, margin: 0, ...canvas };
  const geo = rrPathGeometry(pts, start, groups, flat);
  // the canvas in degrees, as the map layer gives it
  const view: RrPathView = {
    factor: c.factor,
    offsetX: c.offsetX,
    offsetY: c.offsetY,
    west: (c.offsetX - c.margin) / c.factor,
    east: (c.offsetX + c.width + c.margin) / c.factor,
    south: (c.offsetY - c.margin) / c.factor,
    north: (c.offsetY + c.height + c.margin) / c.factor,
  };
  rrPathDraw(geo, view, {
    begin: (col) => out.push(col),
    moveTo: (x, y) => out.push(`M${x},${y}`),
    lineTo: (x, y) => out.push(`L${x},${y}`),
    end: () => out.push('S'),
  });
  return out;
}

/** Points along x, `step` apart, at y = 10. */
const row = (n: number, step: number) => Array.from({ length: n }, (_, i) => ({ lat: 10, lng: i * step }));

describe('race path drawing', () => {
  it('strokes each colour once, in order, a run of its chunks as one subpath', () => {
    const pts = row(16, 10);
    const groups = [
      { color: 'red', parts: [[0, 5], [5, 10]] as [number, number][] },
      { color: 'green', parts: [[10, 15]] as [number, number][] },
    ];
    expect(record(groups, pts, {})).toEqual([
      'red', 'M0,10', 'L10,10', 'L20,10', 'L30,10', 'L40,10', 'L50,10', 'L60,10', 'L70,10', 'L80,10', 'L90,10', 'L100,10', 'S',
      'green', 'M100,10', 'L110,10', 'L120,10', 'L130,10', 'L140,10', 'L150,10', 'S',
    ]);
  });

  it('scales to the zoom, offsets to the canvas and leaves out chunks outside the view', () => {
    const pts = row(16, 10);
    // chunk 0–5 spans x 0…50 (×2 = 0…100), chunk 10–15 spans 200…300 at the zoom
    const groups = [{ color: 'c', parts: [[0, 5], [10, 15]] as [number, number][] }];
    expect(record(groups, pts, { factor: 2, offsetX: 190, offsetY: 0, width: 200, height: 100 })).toEqual([
      'c', 'M10,20', 'L30,20', 'L50,20', 'L70,20', 'L90,20', 'L110,20', 'S',
    ]);
    // a chunk only its line's width away from the view is still drawn
    expect(record(groups, pts, { factor: 2, offsetX: 103, width: 50, height: 100, margin: 5 })[0]).toBe('c');
    expect(record(groups, pts, { factor: 2, offsetX: 110, width: 50, height: 100, margin: 5 })).toEqual([]);
  });

  it('leaves out points within a pixel of the last one drawn, keeping every chunk end', () => {
    const pts = row(11, 0.3);
    const groups = [{ color: 'c', parts: [[0, 5], [5, 10]] as [number, number][] }];
    const drawn = record(groups, pts, {}).filter((s) => s.startsWith('M') || s.startsWith('L'));
    expect(drawn.map((s) => Number(s.slice(1).split(',')[0]).toFixed(1))).toEqual(['0.0', '1.2', '1.5', '2.7', '3.0']);
    // closer in, every point is a pixel apart and drawn
    expect(record(groups, pts, { factor: 10 }).filter((s) => s.startsWith('L'))).toHaveLength(10);
  });

  it('projects only the points of chunks in view, each once', () => {
    const pts = row(16, 10);
    const groups = [{ color: 'c', parts: [[0, 5], [10, 15]] as [number, number][] }];
    const seen: number[] = [];
    const geo = rrPathGeometry(pts, 0, groups, (lat, lng) => (seen.push(lng), { x: lng, y: lat }));
    const sink = { begin() {}, moveTo() {}, lineTo() {}, end() {} };
    const view = { factor: 1, offsetX: 0, offsetY: 0, west: 0, east: 60, south: 0, north: 20 };
    rrPathDraw(geo, view, sink);
    rrPathDraw(geo, { ...view, factor: 4 }, sink);
    expect(seen).toEqual([0, 10, 20, 30, 40, 50]);
  });

  it('breaks the line at a point without a position, and draws from the race start', () => {
    const pts = [{ lat: 0, lng: 999 }, ...row(4, 10)];
    pts[3] = { lat: Number.NaN, lng: Number.NaN };
    const groups = [{ color: 'c', parts: [[0, 3]] as [number, number][] }];
    expect(record(groups, pts, {}, 1)).toEqual(['c', 'M0,10', 'L10,10', 'M30,10', 'S']);
  });

  it('culls by blocks of the range yet draws a chunk across a block end, reading no point of a chunk far off', () => {
    // along x, then a turn north at the block end: the chunk across it reaches the view only
    // with the points of the next block
    const n = 3 * RR_PATH_BLOCK;
    const pts = Array.from({ length: n }, (_, i) => (i <= RR_PATH_BLOCK ? { lat: 10, lng: i * 10 } : { lat: 10 + (i - RR_PATH_BLOCK) * 10, lng: RR_PATH_BLOCK * 10 }));
    const reads = new Set<number>();
    const watched = pts.map((p, i) => ({
      get lat() {
        reads.add(i);
        return p.lat;
      },
      get lng() {
        reads.add(i);
        return p.lng;
      },
    }));
    const across: [number, number] = [RR_PATH_BLOCK - 2, RR_PATH_BLOCK + 3];
    const far: [number, number] = [0, 5];
    const groups = [{ color: 'c', parts: [far, across] }];
    const geo = rrPathGeometry(watched, 0, groups, flat);
    reads.clear();
    const out: string[] = [];
    const sink = { begin: (c: string) => out.push(c), moveTo: (x: number, y: number) => out.push(`M${x},${y}`), lineTo: (x: number, y: number) => out.push(`L${x},${y}`), end: () => out.push('S') };
    const x = RR_PATH_BLOCK * 10;
    // a view north of the turn: only the chunk's last points are in it
    rrPathDraw(geo, { factor: 1, offsetX: 0, offsetY: 0, west: x - 1, east: x + 1, south: 35, north: 45 }, sink);
    expect(out).toEqual(['c', `M${x - 20},10`, `L${x - 10},10`, `L${x},10`, `L${x},20`, `L${x},30`, `L${x},40`, 'S']);
    expect([...reads].filter((i) => i <= far[1])).toEqual([]);
  });
});
