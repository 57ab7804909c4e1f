// The coloured race path as drawing steps, without a map or a canvas: the race range projected
// once (zoom-0 pixels, kept with a box per chunk), and per draw the chunks in view scaled to the
// zoom, each colour as one path, points closer than a pixel to the last one kept left out.

/** Chunks of one colour, as range positions (0 = the race start point), both ends included. */
export interface RrPathColorGroup {
  color: string;
  parts: readonly (readonly [number, number])[];
}

export interface RrPathGeometry {
  /** Zoom-0 pixels per range position; NaN where the point has no position. */
  xs: Float64Array;
  ys: Float64Array;
  /** Colours in the order they are drawn, each with its chunks in range order. */
  groups: readonly RrPathColorGroup[];
  /** Per chunk of `groups` (flattened in the same order): min x, min y, max x, max y at zoom 0. */
  boxes: Float64Array;
}

/** Projects the race range of `points` (from `start`) once. */
export function rrPathGeometry(
  points: readonly { lat: number; lng: number }[],
  start: number,
  groups: readonly RrPathColorGroup[],
  project: (lat: number, lng: number) => { x: number; y: number },
): RrPathGeometry {
  let n = 0;
  let count = 0;
  for (const g of groups) {
    count += g.parts.length;
    for (const [, to] of g.parts) n = Math.max(n, to + 1);
  }
  const xs = new Float64Array(n).fill(Number.NaN);
  const ys = new Float64Array(n).fill(Number.NaN);
  for (let k = 0; k < n; k++) {
    const p = points[start + k];
    if (!p || !Number.isFinite(p.lat) || !Number.isFinite(p.lng)) continue;
    const at = project(p.lat, p.lng);
    xs[k] = at.x;
    ys[k] = at.y;
  }
  const boxes = new Float64Array(count * 4);
  let b = 0;
  for (const g of groups) {
    for (const [from, to] of g.parts) {
      let x0 = Infinity;
      let y0 = Infinity;
      let x1 = -Infinity;
      let y1 = -Infinity;
      for (let k = from; k <= to; k++) {
        const x = xs[k];
        const y = ys[k];
        if (Number.isNaN(x)) continue;
        if (x < x0) x0 = x;
        if (x > x1) x1 = x;
        if (y < y0) y0 = y;
        if (y > y1) y1 = y;
      }
      boxes[b++] = x0;
      boxes[b++] = y0;
      boxes[b++] = x1;
      boxes[b++] = y1;
    }
  }
  return { xs, ys, groups, boxes };
}

export interface RrPathView {
  /** Pixels at the drawn zoom per zoom-0 pixel. */
  factor: number;
  /** Subtracted from a scaled point to get a canvas point. */
  offsetX: number;
  offsetY: number;
  width: number;
  height: number;
  /** Reach of the line beyond its points (half its width and the round cap). */
  margin: number;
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
  const { xs, ys, boxes } = geo;
  const { factor: f, offsetX: ox, offsetY: oy, margin: m } = view;
  // the view in zoom-0 pixels, for the chunk boxes
  const vx0 = (ox - m) / f;
  const vy0 = (oy - m) / f;
  const vx1 = (ox + view.width + m) / f;
  const vy1 = (oy + view.height + m) / f;
  let b = 0;
  for (const group of geo.groups) {
    let begun = false;
    // the range position the open subpath ends at, and its last point drawn
    let end = -1;
    let lx = 0;
    let ly = 0;
    for (const [from, to] of group.parts) {
      const x0 = boxes[b];
      const y0 = boxes[b + 1];
      const x1 = boxes[b + 2];
      const y1 = boxes[b + 3];
      b += 4;
      if (!(x1 >= vx0 && x0 <= vx1 && y1 >= vy0 && y0 <= vy1)) {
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
        const rx = xs[k];
        if (Number.isNaN(rx)) {
          open = false;
          continue;
        }
        const x = rx * f - ox;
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
