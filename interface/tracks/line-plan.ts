// A track line as drawing steps, without a map or a canvas: the line's pieces with their boxes in
// degrees, each piece projected to zoom-0 pixels when a draw or a hit test first needs it and
// simplified once per zoom (line-lod.ts); per draw the pieces in view as canvas pixels, one path
// for the whole line, segments wholly beyond the canvas left out. Pieces out of view cost a box
// test and nothing more, so a pan or a zoom change works on what shows; within a piece, blocks of
// LINE_BLOCK_POINTS points with boxes of their own let a small target (a tile) read only its part.
import type { LatLngLike } from '../model';
import { lineChunks, LINE_CHUNK_POINTS, pointsBox, type LineChunk } from './line-chunks';
import { LINE_LOD_TOLERANCE_PX, simplifiedIndices } from './line-lod';

export type ZoomZeroProjection = (lat: number, lng: number) => { x: number; y: number };

/** Points per block of a piece; a block's last point is the next one's first. */
export const LINE_BLOCK_POINTS = 64;

interface PlanPiece extends LineChunk {
  /** Per block: south, west, north, east in degrees; null until first needed. */
  blocks: Float64Array | null;
  /** Zoom-0 pixels of the piece's points, null until first needed. */
  xs: Float64Array | null;
  ys: Float64Array | null;
  /** Kept point offsets (into the piece) by zoom. */
  kept: Map<number, Uint32Array>;
}

export interface LinePlan {
  points: readonly LatLngLike[];
  pieces: PlanPiece[];
  project: ZoomZeroProjection;
  /** The line's smoothing tolerance in screen pixels (the simplification's, at least LINE_LOD_TOLERANCE_PX). */
  tolerancePx: number;
  /** lineRanges, once asked for. */
  ranges: ReturnType<typeof lineRanges> | null;
}

export function linePlan(points: readonly LatLngLike[], project: ZoomZeroProjection, smoothFactor: number, size = LINE_CHUNK_POINTS): LinePlan {
  return {
    points,
    project,
    tolerancePx: Math.max(LINE_LOD_TOLERANCE_PX, Number.isFinite(smoothFactor) ? smoothFactor : 0),
    pieces: lineChunks(points, size).map((c) => ({ ...c, blocks: null, xs: null, ys: null, kept: new Map() })),
    ranges: null,
  };
}

function blocksOf(plan: LinePlan, piece: PlanPiece): Float64Array {
  if (!piece.blocks) {
    const n = piece.end - piece.start;
    const count = Math.max(1, Math.ceil(n / LINE_BLOCK_POINTS));
    const boxes = new Float64Array(count * 4);
    for (let b = 0; b < count; b++) {
      const box = pointsBox(plan.points, piece.start + b * LINE_BLOCK_POINTS, piece.start + Math.min(n, (b + 1) * LINE_BLOCK_POINTS));
      boxes.set([box.south, box.west, box.north, box.east], b * 4);
    }
    piece.blocks = boxes;
  }
  return piece.blocks;
}

/**
 * The line's points as consecutive ranges of a block each, with their bounds (each starts where
 * the one before ends); one list per plan, kept, so a new list means the points changed.
 */
export function lineRanges(plan: LinePlan): readonly { start: number; end: number; bounds: { south: number; west: number; north: number; east: number } }[] {
  if (!plan.ranges) {
    const out: { start: number; end: number; bounds: { south: number; west: number; north: number; east: number } }[] = [];
    for (const piece of plan.pieces) {
      const boxes = blocksOf(plan, piece);
      for (let b = 0; b < boxes.length / 4; b++) {
        const start = piece.start + b * LINE_BLOCK_POINTS;
        out.push({ start, end: Math.min(piece.end, start + LINE_BLOCK_POINTS), bounds: { south: boxes[b * 4], west: boxes[b * 4 + 1], north: boxes[b * 4 + 2], east: boxes[b * 4 + 3] } });
      }
    }
    plan.ranges = out;
  }
  return plan.ranges;
}

/** Point `index` moved: the pieces holding it take its new place (box, projection, simplification). */
export function linePointMoved(plan: LinePlan, index: number): void {
  for (const piece of plan.pieces) {
    if (index < piece.start || index > piece.end) continue;
    piece.bounds = pointsBox(plan.points, piece.start, piece.end);
    piece.blocks = null;
    plan.ranges = null;
    piece.xs = null;
    piece.ys = null;
    piece.kept.clear();
  }
}

function projected(plan: LinePlan, piece: PlanPiece): { xs: Float64Array; ys: Float64Array } {
  if (!piece.xs || !piece.ys) {
    const n = piece.end - piece.start + 1;
    const xs = new Float64Array(n);
    const ys = new Float64Array(n);
    for (let k = 0; k < n; k++) {
      const p = plan.points[piece.start + k];
      const at = plan.project(p.lat, p.lng);
      xs[k] = at.x;
      ys[k] = at.y;
    }
    piece.xs = xs;
    piece.ys = ys;
  }
  return { xs: piece.xs, ys: piece.ys! };
}

function keptAt(plan: LinePlan, piece: PlanPiece, zoom: number): Uint32Array {
  let kept = piece.kept.get(zoom);
  if (!kept) {
    const { xs, ys } = projected(plan, piece);
    kept = simplifiedIndices(xs, ys, plan.tolerancePx / 2 ** zoom);
    piece.kept.set(zoom, kept);
  }
  return kept;
}

/** Where a draw or a hit test looks from. */
export interface LineView {
  /** The zoom the simplification is for. */
  zoom: number;
  /** Pixels at that zoom per zoom-0 pixel. */
  factor: number;
  /** Subtracted from a scaled, rounded point to get a target pixel (canvas or layer pixels). */
  offsetX: number;
  offsetY: number;
}

export interface LineDrawView extends LineView {
  /** The canvas size in the same pixels. */
  width: number;
  height: number;
  /** How far beyond the canvas a segment can still show (half the line width and a pixel). */
  margin: number;
  /** The canvas and that margin, in degrees. */
  south: number;
  west: number;
  north: number;
  east: number;
}

export interface LineSink {
  moveTo(x: number, y: number): void;
  lineTo(x: number, y: number): void;
}

function boxMeets(b: { south: number; west: number; north: number; east: number }, v: { south: number; west: number; north: number; east: number }): boolean {
  return b.north >= v.south && b.south <= v.north && b.east >= v.west && b.west <= v.east;
}

/** Position in `kept` of the last offset at or before `at` (kept holds 0 and the piece's last offset). */
function keptAtOrBefore(kept: Uint32Array, at: number): number {
  let lo = 0;
  let hi = kept.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (kept[mid] <= at) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

/** Position in `kept` of the first offset at or after `at`. */
function keptAtOrAfter(kept: Uint32Array, at: number): number {
  let lo = 0;
  let hi = kept.length - 1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (kept[mid] >= at) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

/**
 * Feeds the line's parts in view to `sink` as one path, in target pixels: the points a piece
 * keeps at the zoom, scaled and rounded as the map's layer points are. Only the blocks whose box
 * meets the view (with the simplification's tolerance) are read, each with the kept points around
 * it; a segment with both ends beyond the same edge of the canvas (and its margin) is left out,
 * and the path goes on after it from its far end. Returns the number of points fed.
 */
export function lineDraw(plan: LinePlan, view: LineDrawView, sink: LineSink): number {
  const { factor: f, offsetX: ox, offsetY: oy, margin: m } = view;
  const minX = -m;
  const minY = -m;
  const maxX = view.width + m;
  const maxY = view.height + m;
  const outcode = (x: number, y: number) => (x < minX ? 1 : x > maxX ? 2 : 0) | (y < minY ? 4 : y > maxY ? 8 : 0);
  // a kept point lies within the tolerance of the points it stands for: the box grows by it (in
  // degrees, by the view's degrees per pixel across its width)
  const grow = (plan.tolerancePx * Math.abs(view.east - view.west)) / Math.max(1, view.width + 2 * m);
  const box = { south: view.south - grow, north: view.north + grow, west: view.west - grow, east: view.east + grow };
  let fed = 0;
  // the last point seen (drawn or not), its outcode, whether the path stands at it
  let has = false;
  let px = 0;
  let py = 0;
  let pc = 0;
  let down = false;
  // the line's index of the last point seen
  let last = -1;
  const feed = (x: number, y: number) => {
    const c = outcode(x, y);
    if (!has) {
      has = true;
      down = false;
    } else if ((pc & c) !== 0) {
      down = false;
    } else {
      if (!down) {
        sink.moveTo(px, py);
        fed++;
        down = true;
      }
      sink.lineTo(x, y);
      fed++;
    }
    px = x;
    py = y;
    pc = c;
  };
  for (const piece of plan.pieces) {
    if (!boxMeets(piece.bounds, box)) continue;
    const blocks = blocksOf(plan, piece);
    const kept = keptAt(plan, piece, view.zoom);
    const { xs, ys } = projected(plan, piece);
    const n = piece.end - piece.start;
    for (let b = 0; b < blocks.length / 4; b++) {
      const o = b * 4;
      if (!(blocks[o + 2] >= box.south && blocks[o] <= box.north && blocks[o + 3] >= box.west && blocks[o + 1] <= box.east)) continue;
      let j = keptAtOrBefore(kept, b * LINE_BLOCK_POINTS);
      const to = keptAtOrAfter(kept, Math.min(n, (b + 1) * LINE_BLOCK_POINTS));
      // what was seen already goes on; after a gap the path starts anew
      if (has && last >= piece.start + kept[j]) {
        while (j <= to && piece.start + kept[j] <= last) j++;
      } else has = false;
      for (; j <= to; j++) {
        const i = kept[j];
        feed(Math.round(xs[i] * f) - ox, Math.round(ys[i] * f) - oy);
        last = piece.start + i;
      }
    }
  }
  return fed;
}

/** Squared distance from (x, y) to the segment (ax, ay)–(bx, by). */
function segmentDistance2(x: number, y: number, ax: number, ay: number, bx: number, by: number): number {
  const dx = bx - ax;
  const dy = by - ay;
  const len2 = dx * dx + dy * dy;
  let t = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  const ex = x - ax - t * dx;
  const ey = y - ay - t * dy;
  return ex * ex + ey * ey;
}

/**
 * Whether the line as drawn at the view's zoom passes within `tolerance` pixels of (x, y), in the
 * view's target pixels (layer pixels for the map's pointer).
 */
export function lineHit(plan: LinePlan, view: LineView, x: number, y: number, tolerance: number): boolean {
  const { factor: f, offsetX: ox, offsetY: oy } = view;
  const t2 = tolerance * tolerance;
  for (const piece of plan.pieces) {
    // the piece's box in target pixels: its corners projected (the projection keeps order on each
    // axis; it may answer in one reused object)
    const a = plan.project(piece.bounds.north, piece.bounds.west);
    const left = Math.round(a.x * f) - ox - tolerance - 1;
    const top = Math.round(a.y * f) - oy - tolerance - 1;
    const b = plan.project(piece.bounds.south, piece.bounds.east);
    if (x < left || x > Math.round(b.x * f) - ox + tolerance + 1) continue;
    if (y < top || y > Math.round(b.y * f) - oy + tolerance + 1) continue;
    const { xs, ys } = projected(plan, piece);
    const kept = keptAt(plan, piece, view.zoom);
    let lx = Math.round(xs[kept[0]] * f) - ox;
    let ly = Math.round(ys[kept[0]] * f) - oy;
    for (let k = 1; k < kept.length; k++) {
      const i = kept[k];
      const cx = Math.round(xs[i] * f) - ox;
      const cy = Math.round(ys[i] * f) - oy;
      if (segmentDistance2(x, y, lx, ly, cx, cy) <= t2) return true;
      lx = cx;
      ly = cy;
    }
  }
  return false;
}
