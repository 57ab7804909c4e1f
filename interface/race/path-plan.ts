// The coloured race path as drawing steps, without a map or a canvas: a box per chunk in
// degrees, and per draw the chunks in view as canvas pixels, each colour as one path, points
// closer than a pixel to the last one kept left out. A point is projected (to zoom-0 pixels)
// the first time a draw needs it, then kept: a long race is mostly off the view.

/** Chunks of one colour, as range positions (0 = the race start point), both ends included. */
export interface RrPathColorGroup {
  color: string;
  parts: readonly (readonly [number, number])[];
}

export interface RrPathGeometry {
  points: readonly { lat: number; lng: number }[];
  /** Index in `points` of range position 0. */
  start: number;
  /** Zoom-0 pixels per range position, NaN until projected (and for a point without a position). */
  xs: Float64Array;
  ys: Float64Array;
  project: (lat: number, lng: number) => { x: number; y: number };
  /** Colours in the order they are drawn, each with its chunks in range order. */
  groups: readonly RrPathColorGroup[];
  /** Per chunk of `groups` (flattened in the same order): south, west, north, east in degrees. */
  boxes: Float64Array;
}

function usable(p: { lat: number; lng: number } | undefined): p is { lat: number; lng: number } {
  return !!p && Number.isFinite(p.lat) && Number.isFinite(p.lng);
}

/** The race range of `points` (from `start`) with its chunk boxes; `project` gives zoom-0 pixels. */
export function rrPathGeometry(
  points: readonly { lat: number; lng: number }[],
  start: number,
  groups: readonly RrPathColorGroup[],
  project: (lat: number, lng: number) => { x: number; y: number },
): RrPathGeometry {
  let n = 0;
  let count = 0;
  // indexed loops, no destructuring: the engine's first passes over a long race run unoptimised,
  // and there a destructured pair costs an iterator per chunk
  for (const g of groups) {
    count += g.parts.length;
    for (let j = 0; j < g.parts.length; j++) n = Math.max(n, g.parts[j][1] + 1);
  }
  const boxes = new Float64Array(count * 4);
  let b = 0;
  for (const g of groups) {
    for (let j = 0; j < g.parts.length; j++) {
      const from = g.parts[j][0];
      const to = g.parts[j][1];
      let s = Infinity;
      let w = Infinity;
      let north = -Infinity;
      let e = -Infinity;
      for (let k = from; k <= to; k++) {
        const p = points[start + k];
        if (!usable(p)) continue;
        const { lat, lng } = p;
        if (lat < s) s = lat;
        if (lat > north) north = lat;
        if (lng < w) w = lng;
        if (lng > e) e = lng;
      }
      boxes[b++] = s;
      boxes[b++] = w;
      boxes[b++] = north;
      boxes[b++] = e;
    }
  }
  return { points, start, xs: new Float64Array(n).fill(Number.NaN), ys: new Float64Array(n).fill(Number.NaN), project, groups, boxes };
}

export interface RrPathView {
  /** Pixels at the drawn zoom per zoom-0 pixel. */
  factor: number;
  /** Subtracted from a scaled point to get a canvas point. */
  offsetX: number;
  offsetY: number;
  /** The canvas and the line's reach beyond it, in degrees. */
  south: number;
  west: number;
  north: number;
  east: number;
}

export interface RrPathSink {
  begin(color: string): void;
  moveTo(x: number, y: number): void;
  lineTo(x: number, y: number): void;
  /** The colour's path is complete: stroke it. */
  end(): void;
}

/** Feeds the chunks in view to `sink`, colour by colour, in canvas pixels. */
export function rrPathDraw(geo: RrPathGeometry, view: RrPathView, sink: RrPathSink): void {
  const { points, start, xs, ys, boxes, project } = geo;
  const { factor: f, offsetX: ox, offsetY: oy } = view;
  let b = 0;
  for (const group of geo.groups) {
    let begun = false;
    // the range position the open subpath ends at, and its last point drawn
    let end = -1;
    let lx = 0;
    let ly = 0;
    for (let j = 0; j < group.parts.length; j++) {
      const from = group.parts[j][0];
      const to = group.parts[j][1];
      const s = boxes[b];
      const w = boxes[b + 1];
      const n = boxes[b + 2];
      const e = boxes[b + 3];
      b += 4;
      if (!(n >= view.south && s <= view.north && e >= view.west && w <= view.east)) {
        end = -1;
        continue;
      }
      if (!begun) {
        sink.begin(group.color);
        begun = true;
      }
      // a chunk following the last one drawn of its colour goes on in the same subpath
      let open = end === from && end >= 0;
      for (let k = from; k <= to; k++) {
        if (Number.isNaN(xs[k])) {
          const p = points[start + k];
          if (!usable(p)) {
            open = false;
            continue;
          }
          const at = project(p.lat, p.lng);
          xs[k] = at.x;
          ys[k] = at.y;
        }
        const x = xs[k] * f - ox;
        const y = ys[k] * f - oy;
        if (!open) {
          sink.moveTo(x, y);
          open = true;
        } else if (k === to || Math.abs(x - lx) + Math.abs(y - ly) >= 1) sink.lineTo(x, y);
        else continue;
        lx = x;
        ly = y;
      }
      end = open ? to : -1;
    }
    if (begun) sink.end();
  }
}
