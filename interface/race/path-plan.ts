// The coloured race path as drawing steps, without a map or a canvas: boxes in degrees per block
// of the range and, once a draw reaches it, per chunk; per draw the chunks in view as canvas
// pixels, each colour as one path, points closer than a pixel to the last one kept left out. A point is projected (to zoom-0 pixels)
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
  /** Per block of RR_PATH_BLOCK range positions: south, west, north, east in degrees. */
  blocks: Float64Array;
  /** Per chunk of `groups` (flattened in the same order): south, west, north, east in degrees, NaN until a draw needs it. */
  boxes: Float64Array;
}

function usable(p: { lat: number; lng: number } | undefined): p is { lat: number; lng: number } {
  return !!p && Number.isFinite(p.lat) && Number.isFinite(p.lng);
}

/** Range positions per block; a block's last position is the next one's first. */
export const RR_PATH_BLOCK = 64;

/** The race range of `points` (from `start`) with its block boxes; `project` gives zoom-0 pixels. */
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
  // one pass in range order: the chunks come by colour, scattered over the whole race
  const blockCount = Math.max(1, Math.ceil((n - 1) / RR_PATH_BLOCK));
  const blocks = new Float64Array(blockCount * 4);
  for (let q = 0; q < blockCount; q++) rangeBox(points, start, q * RR_PATH_BLOCK, Math.min(n - 1, (q + 1) * RR_PATH_BLOCK), blocks, q * 4);
  return {
    points,
    start,
    xs: new Float64Array(n).fill(Number.NaN),
    ys: new Float64Array(n).fill(Number.NaN),
    project,
    groups,
    blocks,
    boxes: new Float64Array(count * 4).fill(Number.NaN),
  };
}

/** South, west, north, east of range positions `from`…`to`, written to `out` at `at`. */
function rangeBox(points: RrPathGeometry['points'], start: number, from: number, to: number, out: Float64Array, at: number): void {
  let s = Infinity;
  let w = Infinity;
  let north = -Infinity;
  let e = -Infinity;
  for (let k = from; k <= to; k++) {
    const p = points[start + k];
    if (!usable(p)) continue;
    const lat = p.lat;
    const lng = p.lng;
    if (lat < s) s = lat;
    if (lat > north) north = lat;
    if (lng < w) w = lng;
    if (lng > e) e = lng;
  }
  out[at] = s;
  out[at + 1] = w;
  out[at + 2] = north;
  out[at + 3] = e;
}

/**
 * Whether the chunk's box meets the view. The blocks holding its positions answer first: their
 * joint box holds the chunk's, so a chunk far from the view never reads its points.
 */
function chunkInView(geo: RrPathGeometry, from: number, to: number, b: number, view: RrPathView): boolean {
  const { blocks, boxes } = geo;
  const last = blocks.length / 4 - 1;
  const qa = Math.min(last, Math.floor(from / RR_PATH_BLOCK));
  const qb = Math.min(last, Math.max(qa, Math.floor((to - 1) / RR_PATH_BLOCK)));
  let s = Infinity;
  let w = Infinity;
  let north = -Infinity;
  let e = -Infinity;
  for (let q = qa * 4; q <= qb * 4; q += 4) {
    if (blocks[q] < s) s = blocks[q];
    if (blocks[q + 1] < w) w = blocks[q + 1];
    if (blocks[q + 2] > north) north = blocks[q + 2];
    if (blocks[q + 3] > e) e = blocks[q + 3];
  }
  if (!(north >= view.south && s <= view.north && e >= view.west && w <= view.east)) return false;
  // wholly inside: so is the chunk (one without a usable position draws nothing either way)
  if (s >= view.south && north <= view.north && w >= view.west && e <= view.east) return true;
  if (Number.isNaN(boxes[b])) rangeBox(geo.points, geo.start, from, to, boxes, b);
  return boxes[b + 2] >= view.south && boxes[b] <= view.north && boxes[b + 3] >= view.west && boxes[b + 1] <= view.east;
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
  const { points, start, xs, ys, project } = geo;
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
      const seen = chunkInView(geo, from, to, b, view);
      b += 4;
      if (!seen) {
        end = -1;
        continue;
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
          // begun at the first point drawn: a chunk without a usable position strokes nothing
          if (!begun) {
            sink.begin(group.color);
            begun = true;
          }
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
