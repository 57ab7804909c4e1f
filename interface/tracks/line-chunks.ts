// A long track line is drawn as consecutive pieces, each with its bounds, so that a draw skips
// the pieces out of view before projecting anything: a pan or a zoom change works on those near it.
import type { LatLngLike } from '../model';
import type { BoundsLike } from './markers';

/** Points per piece; neighbouring pieces share their boundary point, so the line stays unbroken. */
export const LINE_CHUNK_POINTS = 2000;

export interface LineChunk {
  /** First and last point index (inclusive). */
  start: number;
  end: number;
  bounds: BoundsLike;
}

/** The box in degrees of points `start` … `end` (inclusive) of `points`. */
export function pointsBox(points: readonly LatLngLike[], start: number, end: number): BoundsLike {
  let south = Infinity, west = Infinity, north = -Infinity, east = -Infinity;
  for (let i = start; i <= end; i++) {
    const p = points[i];
    if (p.lat < south) south = p.lat;
    if (p.lat > north) north = p.lat;
    if (p.lng < west) west = p.lng;
    if (p.lng > east) east = p.lng;
  }
  return { south, west, north, east };
}

/** The pieces of a line of `points`; a line of at most `size` points is one piece. */
export function lineChunks(points: readonly LatLngLike[], size = LINE_CHUNK_POINTS): LineChunk[] {
  const chunks: LineChunk[] = [];
  const n = points.length;
  if (n === 0) return chunks;
  for (let start = 0; ; start += size) {
    const end = Math.min(n - 1, start + size);
    chunks.push({ start, end, bounds: pointsBox(points, start, end) });
    if (end >= n - 1) break;
  }
  return chunks;
}
