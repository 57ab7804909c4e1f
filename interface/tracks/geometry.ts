// Track and route geometry as plain list work: lengths, the insertion index of a click on a
// line, the nearest point, and the point-list edits (insert, remove, reverse, split) that keep
// `pointsData` aligned with `points`. No map, no DOM; nothing here throws.
import { distanceMeters } from '../model';
import type { LatLngLike, TrackPointData } from '../model';

/** A position in screen (layer pixel) coordinates. */
export interface XY {
  x: number;
  y: number;
}

/** The point lists of a track, as the edits here need them. */
export interface TrackGeometry {
  points: LatLngLike[];
  pointsData: TrackPointData[];
}

function usable(p: LatLngLike | null | undefined): p is LatLngLike {
  return !!p && Number.isFinite(p.lat) && Number.isFinite(p.lng);
}

/**
 * Metres along a point list. A leg with an unusable end adds nothing, so a damaged point
 * never turns the whole length into NaN.
 */
export function pathMeters(points: readonly (LatLngLike | null | undefined)[] | null | undefined): number {
  if (!Array.isArray(points)) return 0;
  let total = 0;
  for (let i = 1; i < points.length; i++) {
    const a = points[i - 1];
    const b = points[i];
    if (usable(a) && usable(b)) total += distanceMeters(a, b);
  }
  return total;
}

/** Length of a track in kilometres (0 for a missing track). */
export function trackLen(track: { points?: readonly LatLngLike[] } | null | undefined): number {
  return pathMeters(track?.points) / 1000;
}

/** Length of a checkpoint route in kilometres, checkpoint to checkpoint. */
export function routeLen(route: { points?: readonly LatLngLike[] } | null | undefined): number {
  return pathMeters(route?.points) / 1000;
}

/** Metres from the first point to point `index` along the track. */
export function distanceFromStart(points: readonly LatLngLike[] | null | undefined, index: number): number {
  if (!Array.isArray(points) || !Number.isInteger(index) || index <= 0) return 0;
  return pathMeters(points.slice(0, Math.min(index, points.length - 1) + 1));
}

/**
 * Where a click on a track line inserts its point: i + 1 for the segment i (points i, i + 1)
 * nearest to the click in screen coordinates; the first segment wins a tie, so a click on a
 * vertex shared by two segments inserts just before that vertex. Fewer than 2 points append.
 */
export function getTrackSegmentInsertIndex(points: readonly XY[], click: XY): number;
export function getTrackSegmentInsertIndex<P>(points: readonly P[], click: XY, toPixel: (p: P) => XY): number;
export function getTrackSegmentInsertIndex<P>(points: readonly P[], click: XY, toPixel?: (p: P) => XY): number {
  if (!Array.isArray(points)) return 0;
  const n = points.length;
  if (n < 2) return n;
  if (!click || !Number.isFinite(click.x) || !Number.isFinite(click.y)) return n;
  const project = toPixel ?? ((p: P) => p as unknown as XY);
  let best = 0;
  let bestD = Infinity;
  let a = project(points[0]);
  for (let i = 0; i < n - 1; i++) {
    const b = project(points[i + 1]);
    if (a && b) {
      const dx = b.x - a.x;
      const dy = b.y - a.y;
      const len2 = dx * dx + dy * dy || 1;
      let t = ((click.x - a.x) * dx + (click.y - a.y) * dy) / len2;
      t = t < 0 ? 0 : t > 1 ? 1 : t;
      const ex = click.x - (a.x + t * dx);
      const ey = click.y - (a.y + t * dy);
      const d = ex * ex + ey * ey;
      // NaN never compares smaller, so an unprojectable segment cannot win
      if (d < bestD) {
        bestD = d;
        best = i;
      }
    }
    a = b;
  }
  return best + 1;
}

/** Index of the point nearest to a position (great-circle metres, first on ties), or −1. */
export function nearestPointIndex(points: readonly LatLngLike[] | null | undefined, position: LatLngLike): number {
  if (!Array.isArray(points) || !usable(position)) return -1;
  let best = -1;
  let bestD = Infinity;
  for (let i = 0; i < points.length; i++) {
    const p = points[i];
    if (!usable(p)) continue;
    const d = distanceMeters(p, position);
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return best;
}

/** True when `index` names an existing point of the list. */
export function isPointIndex(points: readonly unknown[] | null | undefined, index: unknown): index is number {
  return Array.isArray(points) && typeof index === 'number' && Number.isInteger(index) && index >= 0 && index < points.length;
}

function plain(p: LatLngLike): LatLngLike {
  return { lat: p.lat, lng: p.lng };
}

/**
 * Inserts a point (with an empty data record) at `index`, clamped to 0..n. Data entries past
 * the end of a short `pointsData` already mean "nothing known", so the list is only spliced
 * where it reaches; it is never padded (a 200,000-point routed track has none at all).
 * Returns the index used, or −1 for an unusable position.
 */
export function insertPointAt(track: TrackGeometry, index: number, position: LatLngLike): number {
  if (!track || !Array.isArray(track.points) || !usable(position)) return -1;
  if (!Array.isArray(track.pointsData)) track.pointsData = [];
  const n = track.points.length;
  const at = Number.isInteger(index) ? Math.min(Math.max(index, 0), n) : n;
  track.points.splice(at, 0, plain(position));
  if (at <= track.pointsData.length) track.pointsData.splice(at, 0, {});
  return at;
}

/** Removes point `index` and its data entry; false when there is no such point. */
export function removePointAt(track: TrackGeometry, index: number): boolean {
  if (!track || !isPointIndex(track.points, index)) return false;
  track.points.splice(index, 1);
  if (Array.isArray(track.pointsData) && index < track.pointsData.length) track.pointsData.splice(index, 1);
  return true;
}

/**
 * Reverses the point order; every point keeps its own data record. A short data list is
 * filled with empty records first so that what was known stays with its point; an empty one
 * stays empty.
 */
export function reversePoints(track: TrackGeometry): void {
  if (!track || !Array.isArray(track.points)) return;
  const n = track.points.length;
  track.points.reverse();
  const data = Array.isArray(track.pointsData) ? track.pointsData : [];
  if (data.length === 0) {
    track.pointsData = [];
    return;
  }
  const aligned: TrackPointData[] = [];
  for (let i = 0; i < n; i++) aligned.push(data[i] ?? {});
  track.pointsData = aligned.reverse();
}

/** The two parts of a track split at one of its interior points. */
export interface SplitSlices {
  first: TrackGeometry;
  second: TrackGeometry;
}

/**
 * Points 0..index and index..end (the split point belongs to both) with their data records,
 * all as copies; null unless `index` is an interior point.
 */
export function splitSlices(track: TrackGeometry, index: number): SplitSlices | null {
  if (!track || !isPointIndex(track.points, index)) return null;
  const n = track.points.length;
  if (index === 0 || index === n - 1) return null;
  const data = Array.isArray(track.pointsData) ? track.pointsData : [];
  const copyData = (d: TrackPointData | undefined): TrackPointData => ({ ...(d ?? {}) });
  return {
    first: {
      points: track.points.slice(0, index + 1).map(plain),
      pointsData: data.slice(0, index + 1).map(copyData),
    },
    second: {
      points: track.points.slice(index).map(plain),
      pointsData: data.slice(index).map(copyData),
    },
  };
}

/** Names of the two parts of a split: "<name> (1)" and "<name> (2)". */
export function splitNames(name: unknown): [string, string] {
  const base = typeof name === 'string' ? name : '';
  return [`${base} (1)`, `${base} (2)`];
}
