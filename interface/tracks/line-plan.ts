// A track line as drawing steps, without a map or a canvas: the line's pieces with their boxes in
// degrees, each piece projected to zoom-0 pixels when a draw or a hit test first needs it and
// simplified once per zoom (line-lod.ts); per draw the pieces in view as canvas pixels, one path
// for the whole line, segments wholly beyond the canvas left out. Pieces out of view cost a box
// test and nothing more, so a pan or a zoom change works on what shows.
import type { LatLngLike } from '../model';
import { lineChunks, LINE_CHUNK_POINTS, type LineChunk } from './line-chunks';
import { LINE_LOD_TOLERANCE_PX, simplifiedIndices } from './line-lod';

export type ZoomZeroProjection = (lat: number, lng: number) => { x: number; y: number };

interface PlanPiece extends LineChunk {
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
}

export function linePlan(points: readonly LatLngLike[], project: ZoomZeroProjection, smoothFactor: number, size = LINE_CHUNK_POINTS): LinePlan {
  return {
    points,
    project,
    tolerancePx: Math.max(LINE_LOD_TOLERANCE_PX, Number.isFinite(smoothFactor) ? smoothFactor : 0),
    pieces: lineChunks(points, size).map((c) => ({ ...c, xs: null, ys: null, kept: new Map() })),
  };
}

/** Point `index` moved: the pieces holding it take its new place (box, projection, simplification). */
export function linePointMoved(plan: LinePlan, index: number): void {
  for (const piece of plan.pieces) {
    if (index < piece.start || index > piece.end) continue;
    const [fresh] = lineChunks(plan.points.slice(piece.start, piece.end + 1), Infinity);
    if (fresh) piece.bounds = fresh.bounds;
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

function boxMeets(piece: PlanPiece, v: { south: number; west: number; north: number; east: number }): boolean {
  const b = piece.bounds;
  return b.north >= v.south && b.south <= v.north && b.east >= v.west && b.west <= v.east;
}

/**
 * Feeds the line's pieces in view to `sink` as one path, in target pixels: the points a piece
 * keeps at the zoom, scaled and rounded as the map's layer points are. A segment with both ends
 * beyond the same edge of the canvas (and its margin) is left out; the path goes on after it
 * from its far end. Returns the number of points fed.
 */
export function lineDraw(plan: LinePlan, view: LineDrawView, sink: LineSink): number {
  const { factor: f, offsetX: ox, offsetY: oy, margin: m } = view;
  const minX = -m;
  const minY = -m;
  const maxX = view.width + m;
  const maxY = view.height + m;
  const outcode = (x: number, y: number) => (x < minX ? 1 : x > maxX ? 2 : 0) | (y < minY ? 4 : y > maxY ? 8 : 0);
  let fed = 0;
  // the last point seen (drawn or not), its outcode, whether the path stands at it
  let has = false;
  let px = 0;
  let py = 0;
  let pc = 0;
  let down = false;
  let lastEnd = -1;
  for (const piece of plan.pieces) {
    if (!boxMeets(piece, view)) {
      has = false;
      continue;
    }
    const kept = keptAt(plan, piece, view.zoom);
    const { xs, ys } = projected(plan, piece);
    // a piece right after the one before goes on from their shared point
    const from = has && lastEnd === piece.start ? 1 : 0;
    if (from === 0) has = false;
    for (let k = from; k < kept.length; k++) {
      const i = kept[k];
      const x = Math.round(xs[i] * f) - ox;
      const y = Math.round(ys[i] * f) - oy;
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
    }
    lastEnd = piece.end;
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
