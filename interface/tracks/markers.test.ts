// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  isLargeTrack,
  needsMarkerSyncOnMapMove,
  padBounds,
  planTrackMarkers,
  trackLineStyle,
  trackMarkerStyle,
  trackUsesViewportMarkers,
} from './markers';
import type { BoundsLike, MarkerTrack } from './markers';
import { lineChunks } from './line-chunks';

// n points along a parallel, 0.001° apart, from lng 37.000
function lineOf(n: number, extra: Partial<MarkerTrack> = {}): MarkerTrack {
  return { points: Array.from({ length: n }, (_, i) => ({ lat: 55, lng: 37 + i * 0.001 })), pointSize: 3, visible: true, ...extra };
}

// a view covering lng 37.100–37.200 (indices 100–200), lat 54.99–55.01
const view: BoundsLike = { south: 54.99, west: 37.1, north: 55.01, east: 37.2 };
const idle = { editing: false };

describe('marker rules at the 600-point limit', () => {
  it.each([
    [600, 3, 'all'],
    [600, 12, 'all'],
    [600, 15, 'all'],
    [600, 18, 'all'],
    [601, 3, 'none'],
    [601, 14, 'none'],
    [601, 15, 'viewport'],
    [601, 18, 'viewport'],
  ])('%i points at zoom %i → %s', (n, zoom, kind) => {
    expect(planTrackMarkers(lineOf(n), { zoom, bounds: view }, idle).kind).toBe(kind);
  });

  it('viewport markers are the points inside the view enlarged by a quarter on every side', () => {
    const plan = planTrackMarkers(lineOf(601), { zoom: 15, bounds: view }, idle);
    // the view is 0.1° wide: 0.025° more on each side → lng 37.075–37.225, indices 75–225
    expect(plan.kind).toBe('viewport');
    const indices = plan.kind === 'viewport' ? plan.indices : [];
    expect(indices[0]).toBe(75);
    expect(indices.at(-1)).toBe(225);
    expect(indices).toHaveLength(151);
  });

  it('read through the line pieces, the points are the same: pieces out of view skipped, shared points once', () => {
    const track = lineOf(1000);
    // a piece boundary (index 80) just inside the padded view; the pieces east of 225 and west of 75 are skipped
    const whole = planTrackMarkers(track, { zoom: 15, bounds: view }, idle);
    for (const size of [10, 40, 80, 2000]) {
      const chunks = lineChunks(track.points, size);
      expect(planTrackMarkers(track, { zoom: 15, bounds: view }, idle, chunks)).toEqual(whole);
    }
    // pieces that do not reach the last point are not trusted: every point is read
    const stale = lineChunks(track.points.slice(0, 500), 40);
    expect(planTrackMarkers(track, { zoom: 15, bounds: { ...view, west: 37.6, east: 37.7 } }, idle, stale)).toEqual(
      planTrackMarkers(track, { zoom: 15, bounds: { ...view, west: 37.6, east: 37.7 } }, idle),
    );
  });

  it('the padding also applies to the height', () => {
    const tall: MarkerTrack = {
      points: Array.from({ length: 700 }, (_, i) => ({ lat: 54.9 + i * 0.001, lng: 37.15 })),
      pointSize: 3,
    };
    const plan = planTrackMarkers(tall, { zoom: 16, bounds: view }, idle);
    // lat 54.99–55.01 grows by 0.005 each side → 54.985–55.015, indices 85–115
    expect(plan.kind === 'viewport' && [plan.indices[0], plan.indices.at(-1)]).toEqual([85, 115]);
  });

  it('a hidden track shows none, even under the tool', () => {
    expect(planTrackMarkers(lineOf(10, { visible: false }), { zoom: 15, bounds: view }, idle).kind).toBe('none');
    expect(planTrackMarkers(lineOf(10, { visible: false }), { zoom: 15, bounds: view }, { editing: true }).kind).toBe('none');
  });

  it('a track under the tool shows every point whatever its size, point size or zoom', () => {
    expect(planTrackMarkers(lineOf(5000, { pointSize: 0 }), { zoom: 3, bounds: view }, { editing: true }).kind).toBe('all');
  });

  it('point size 0 hides the markers of small and large tracks', () => {
    expect(planTrackMarkers(lineOf(10, { pointSize: 0 }), { zoom: 15, bounds: view }, idle).kind).toBe('none');
    expect(planTrackMarkers(lineOf(700, { pointSize: 0 }), { zoom: 16, bounds: view }, idle).kind).toBe('none');
  });

  it('a large track without usable bounds shows none instead of failing', () => {
    expect(planTrackMarkers(lineOf(700), { zoom: 16, bounds: null }, idle).kind).toBe('none');
    expect(planTrackMarkers(lineOf(700), { zoom: 16, bounds: { ...view, east: NaN } }, idle).kind).toBe('none');
  });

  it('padBounds grows the bounds by the ratio', () => {
    expect(padBounds({ south: 0, west: 0, north: 4, east: 8 })).toEqual({ south: -1, west: -2, north: 5, east: 10 });
  });
});

describe('re-sync on map movement', () => {
  it('small tracks are never touched by map movement', () => {
    expect(needsMarkerSyncOnMapMove(lineOf(600), 16, { editing: false, hasMarkers: true })).toBe(false);
  });

  it('a large track re-syncs while it follows the viewport or still has markers', () => {
    const large = lineOf(601);
    expect(needsMarkerSyncOnMapMove(large, 15, { editing: false, hasMarkers: false })).toBe(true);
    // zoomed out below 15: only to take the markers away
    expect(needsMarkerSyncOnMapMove(large, 14, { editing: false, hasMarkers: true })).toBe(true);
    expect(needsMarkerSyncOnMapMove(large, 14, { editing: false, hasMarkers: false })).toBe(false);
    expect(needsMarkerSyncOnMapMove(lineOf(601, { visible: false }), 16, { editing: false, hasMarkers: false })).toBe(false);
  });

  it('viewport markers are in use only for a visible, idle large track with markers from zoom 15', () => {
    expect(trackUsesViewportMarkers(lineOf(601), 15, idle)).toBe(true);
    expect(trackUsesViewportMarkers(lineOf(601), 15, { editing: true })).toBe(false);
    expect(trackUsesViewportMarkers(lineOf(601, { pointSize: 0 }), 15, idle)).toBe(false);
    expect(isLargeTrack(lineOf(601))).toBe(true);
    expect(isLargeTrack(lineOf(600))).toBe(false);
  });
});

describe('styles', () => {
  it('the edit style is thicker, opaque and dashed; the normal style follows the width', () => {
    expect(trackLineStyle({ color: '#df4a4a', width: 2 }, true)).toEqual({
      color: '#df4a4a',
      weight: 4,
      opacity: 1,
      dashArray: '10 6',
      smoothFactor: 1.5,
    });
    expect(trackLineStyle({ color: '#df4a4a', width: 6 }, true).weight).toBe(7);
    expect(trackLineStyle({ width: 0 }, false)).toEqual({
      color: '#4adf7a',
      weight: 3,
      opacity: 0.85,
      dashArray: null,
      smoothFactor: 1.5,
    });
  });

  it.each([
    // pointSize, editable, selected → radius, stroke, fill opacity, weight
    [3, false, false, 3, '#123456', 0.7, 1],
    [0, true, false, 5, '#123456', 0.7, 1],
    [8, true, false, 8, '#123456', 0.7, 1],
    [3, true, true, 7, '#ffffff', 1, 2],
    [undefined, false, false, 3, '#123456', 0.7, 1],
  ])('point size %s, editable %s, selected %s → radius %i', (pointSize, geometryEditable, selected, radius, color, fillOpacity, weight) => {
    expect(trackMarkerStyle({ color: '#123456', pointSize }, { geometryEditable, selected })).toEqual({
      radius,
      color,
      fillColor: '#123456',
      fillOpacity,
      weight,
    });
  });
});
