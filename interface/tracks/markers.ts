// How a track is drawn, as data: which point markers it shows (the large-track rules), when map
// movement must re-sync them, and the line and marker styles. The track layer turns these
// plain options into Leaflet objects.
import { DEFAULT_TRACK_POINT_SIZE, DEFAULT_TRACK_WIDTH } from '../model';
import type { LatLngLike } from '../model';

/** A track with more points than this is a large track. */
export const TRACK_MARKER_FULL_RENDER_LIMIT = 600;
/** Minimum zoom at which a large track shows point markers. */
export const TRACK_MARKER_DETAIL_ZOOM = 15;
/** Viewport enlargement, per side, for the markers of a large track. */
export const TRACK_MARKER_BOUNDS_PAD = 0.25;

export const DEFAULT_TRACK_LINE_COLOR = '#4adf7a';
export const TRACK_LINE_OPACITY = 0.85;
export const TRACK_LINE_SMOOTH_FACTOR = 1.5;
export const TRACK_EDIT_DASH = '10 6';
/** Minimum marker radius while the geometry may be edited, so points can be grabbed. */
export const TRACK_EDIT_MARKER_RADIUS = 5;

/** Options of every point tooltip (its text is built only when it opens). */
export const TRACK_POINT_TOOLTIP_OPTIONS = Object.freeze({
  direction: 'top' as const,
  offset: [0, -6] as [number, number],
  opacity: 0.95,
  className: 'track-point-tooltip',
});

/** Map bounds in degrees. */
export interface BoundsLike {
  south: number;
  west: number;
  north: number;
  east: number;
}

/** What a track needs to decide its markers. */
export interface MarkerTrack {
  points: readonly LatLngLike[];
  pointSize?: unknown;
  visible?: unknown;
}

export function isLargeTrack(track: { points?: readonly unknown[] } | null | undefined): boolean {
  return Array.isArray(track?.points) && track.points.length > TRACK_MARKER_FULL_RENDER_LIMIT;
}

/** The point size as drawn: a missing or unusable size reads as 3, and 0 (or less) as none. */
export function trackPointSize(track: { pointSize?: unknown } | null | undefined): number {
  const s = track?.pointSize;
  if (typeof s !== 'number' || !Number.isFinite(s)) return DEFAULT_TRACK_POINT_SIZE;
  return s > 0 ? s : 0;
}

export function trackLineWidth(track: { width?: unknown } | null | undefined): number {
  const w = track?.width;
  return typeof w === 'number' && Number.isFinite(w) && w > 0 ? w : DEFAULT_TRACK_WIDTH;
}

/** Bounds grown by `ratio` of their height and width on every side. */
export function padBounds(bounds: BoundsLike, ratio: number = TRACK_MARKER_BOUNDS_PAD): BoundsLike {
  const dh = Math.abs(bounds.north - bounds.south) * ratio;
  const dw = Math.abs(bounds.east - bounds.west) * ratio;
  return { south: bounds.south - dh, west: bounds.west - dw, north: bounds.north + dh, east: bounds.east + dw };
}

function usableBounds(b: BoundsLike | null | undefined): b is BoundsLike {
  return !!b && [b.south, b.west, b.north, b.east].every(Number.isFinite);
}

/** The map view a marker decision depends on. */
export interface MarkerView {
  zoom: number;
  bounds: BoundsLike | null;
}

/** The state of the track tool for one track. */
export interface MarkerEditState {
  /** The track is being drawn, continued or edited. */
  editing: boolean;
}

export type TrackMarkerPlan =
  | { kind: 'none' }
  | { kind: 'all' }
  /** Point indices (ascending) of the markers to show. */
  | { kind: 'viewport'; indices: number[] };

/**
 * A large track, visible, not under the tool, with markers at all, seen from the detail
 * zoom: its markers follow the viewport.
 */
export function trackUsesViewportMarkers(track: MarkerTrack, zoom: number, state: MarkerEditState): boolean {
  return (
    isLargeTrack(track) &&
    track.visible !== false &&
    !state.editing &&
    trackPointSize(track) > 0 &&
    Number.isFinite(zoom) &&
    zoom >= TRACK_MARKER_DETAIL_ZOOM
  );
}

/**
 * Which markers a track shows. In order: a hidden track none; a track under the tool every
 * point; point size 0 none; at most 600 points every point; a large track below zoom 15
 * none, from zoom 15 the points inside the padded viewport. `chunks` (the line's pieces, with
 * their bounds) lets a pan skip the ranges out of view instead of reading every point.
 */
export function planTrackMarkers(
  track: MarkerTrack,
  view: MarkerView,
  state: MarkerEditState,
  chunks?: readonly PointRange[],
): TrackMarkerPlan {
  if (!track || !Array.isArray(track.points) || track.visible === false) return { kind: 'none' };
  if (state.editing) return { kind: 'all' };
  if (trackPointSize(track) <= 0) return { kind: 'none' };
  if (!isLargeTrack(track)) return { kind: 'all' };
  if (!trackUsesViewportMarkers(track, view?.zoom, state) || !usableBounds(view.bounds)) return { kind: 'none' };
  const b = padBounds(view.bounds);
  const indices: number[] = [];
  const pts = track.points;
  const scan = (from: number, to: number) => {
    for (let i = from; i <= to; i++) {
      const p = pts[i];
      if (p && p.lat >= b.south && p.lat <= b.north && p.lng >= b.west && p.lng <= b.east) indices.push(i);
    }
  };
  if (!chunks || chunks.length === 0 || chunks[chunks.length - 1].end !== pts.length - 1) scan(0, pts.length - 1);
  else {
    // a range out of the bounds holds none of them; its last point is the next one's first, so
    // each range but the first starts one on
    chunks.forEach((c, k) => {
      const cb = c.bounds;
      if (cb.south <= b.north && cb.north >= b.south && cb.west <= b.east && cb.east >= b.west) scan(k === 0 ? c.start : c.start + 1, c.end);
    });
  }
  return { kind: 'viewport', indices };
}

/** Consecutive point ranges of a track with their bounds: each starts where the one before ends. */
export interface PointRange {
  start: number;
  end: number;
  bounds: BoundsLike;
}

/**
 * Whether a map move or zoom must re-sync a track's markers: only large tracks, and only when
 * they follow the viewport now or still have markers to take away.
 */
export function needsMarkerSyncOnMapMove(
  track: MarkerTrack,
  zoom: number,
  state: MarkerEditState & { hasMarkers: boolean },
): boolean {
  if (!isLargeTrack(track)) return false;
  return trackUsesViewportMarkers(track, zoom, state) || state.hasMarkers;
}

export interface TrackLineStyle {
  color: string;
  weight: number;
  opacity: number;
  /** null: solid. */
  dashArray: string | null;
  smoothFactor: number;
}

function colorOf(track: { color?: unknown }): string {
  return typeof track?.color === 'string' && track.color !== '' ? track.color : DEFAULT_TRACK_LINE_COLOR;
}

/** Line style; `editing` is the edit mode only (not drawing or continuing). */
export function trackLineStyle(track: { color?: unknown; width?: unknown }, editing: boolean): TrackLineStyle {
  const width = trackLineWidth(track);
  return editing
    ? { color: colorOf(track), weight: Math.max(width + 1, 4), opacity: 1, dashArray: TRACK_EDIT_DASH, smoothFactor: TRACK_LINE_SMOOTH_FACTOR }
    : { color: colorOf(track), weight: width, opacity: TRACK_LINE_OPACITY, dashArray: null, smoothFactor: TRACK_LINE_SMOOTH_FACTOR };
}

export interface TrackMarkerStyle {
  radius: number;
  color: string;
  fillColor: string;
  fillOpacity: number;
  weight: number;
}

/**
 * Point marker style. `geometryEditable`: the track is drawn or edited and objects are not
 * locked (markers grow to at least 5 px); `selected`: the selected point of the edit.
 */
export function trackMarkerStyle(
  track: { color?: unknown; pointSize?: unknown },
  flags: { geometryEditable: boolean; selected: boolean },
): TrackMarkerStyle {
  const size = trackPointSize(track);
  const r = flags.geometryEditable ? Math.max(size, TRACK_EDIT_MARKER_RADIUS) : size;
  const color = colorOf(track);
  return flags.selected
    ? { radius: r + 2, color: '#ffffff', fillColor: color, fillOpacity: 1, weight: 2 }
    : { radius: r, color, fillColor: color, fillOpacity: 0.7, weight: 1 };
}
