// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { TrackPointData } from '../model';
import {
  getTrackSegmentInsertIndex,
  insertPointAt,
  nearestPointIndex,
  removePointAt,
  reversePoints,
  routeLen,
  splitNames,
  splitSlices,
  trackLen,
} from './geometry';
import type { TrackGeometry, XY } from './geometry';

// metres → degrees of latitude on the model's sphere
const M = 180 / (Math.PI * 6_371_000);
const north = (m: number) => ({ lat: 55 + m * M, lng: 37 });

describe('getTrackSegmentInsertIndex', () => {
  // an L: (0,0) → (100,0) → (100,100) → (0,100)
  const L: XY[] = [
    { x: 0, y: 0 },
    { x: 100, y: 0 },
    { x: 100, y: 100 },
    { x: 0, y: 100 },
  ];

  it.each([
    ['near the middle of the first segment', 1, { x: 50, y: 3 }],
    ['near the middle of the second segment', 2, { x: 97, y: 50 }],
    ['near the third segment', 3, { x: 40, y: 98 }],
    // exactly on vertex 1, shared by segments 0 and 1: the earlier one wins
    ['exactly on the shared vertex 1', 1, { x: 100, y: 0 }],
    ['exactly on the shared vertex 2', 2, { x: 100, y: 100 }],
    // beyond the first point the projection clamps to t = 0
    ['before the start', 1, { x: -40, y: -1 }],
    ['past the end', 3, { x: -50, y: 101 }],
    // equally far from segments 0 and 2 (the inside of the U): first wins
    ['equidistant from two segments', 1, { x: 50, y: 50 }],
  ])('%s → %i', (_, index, click) => {
    expect(getTrackSegmentInsertIndex(L, click)).toBe(index);
  });

  it('a track with fewer than 2 points appends', () => {
    expect(getTrackSegmentInsertIndex([], { x: 0, y: 0 })).toBe(0);
    expect(getTrackSegmentInsertIndex([{ x: 5, y: 5 }], { x: 0, y: 0 })).toBe(1);
  });

  it('a zero-length segment does not divide by zero and can still win', () => {
    const pts: XY[] = [
      { x: 0, y: 0 },
      { x: 0, y: 0 },
      { x: 100, y: 100 },
    ];
    expect(getTrackSegmentInsertIndex(pts, { x: -10, y: 0 })).toBe(1);
    expect(getTrackSegmentInsertIndex(pts, { x: 60, y: 40 })).toBe(2);
  });

  it('projects the points it is given through the converter, once each', () => {
    const calls: number[] = [];
    const latlngs = [north(0), north(1000), north(2000)];
    // a stand-in projection: y grows southwards like layer pixels
    const toPixel = (p: { lat: number; lng: number }) => {
      calls.push(p.lat);
      return { x: p.lng * 1000, y: -p.lat * 1000 };
    };
    const click = toPixel(north(1500));
    calls.length = 0;
    expect(getTrackSegmentInsertIndex(latlngs, click, toPixel)).toBe(2);
    expect(calls).toHaveLength(3);
  });

  it('an unusable click appends instead of throwing', () => {
    expect(getTrackSegmentInsertIndex(L, { x: NaN, y: 0 })).toBe(4);
    expect(getTrackSegmentInsertIndex(null as never, { x: 0, y: 0 })).toBe(0);
  });
});

describe('trackLen and routeLen', () => {
  it.each([
    ['two points 1,234 m apart', [north(0), north(1234)], 1.234],
    ['out and back', [north(0), north(500), north(0)], 1.0],
    ['one point', [north(0)], 0],
    ['no points', [], 0],
    // a damaged point adds no leg rather than poisoning the sum
    ['a NaN point in the middle', [north(0), north(300), { lat: NaN, lng: 37 }, north(600), north(1000)], 0.7],
  ])('%s → %f km', (_, points, km) => {
    expect(trackLen({ points })).toBeCloseTo(km, 6);
    expect(routeLen({ points })).toBeCloseTo(km, 6);
  });

  it('a missing record is 0 km', () => {
    expect(trackLen(null)).toBe(0);
    expect(routeLen(undefined)).toBe(0);
    expect(trackLen({} as never)).toBe(0);
  });
});

describe('nearestPointIndex', () => {
  it('takes the nearest point by great-circle distance, the first one on ties', () => {
    const pts = [north(0), north(100), north(100), north(300)];
    expect(nearestPointIndex(pts, north(90))).toBe(1);
    expect(nearestPointIndex(pts, north(100))).toBe(1);
    expect(nearestPointIndex(pts, north(250))).toBe(3);
    expect(nearestPointIndex([], north(0))).toBe(-1);
    expect(nearestPointIndex(pts, { lat: NaN, lng: 0 })).toBe(-1);
  });
});

const P = (i: number) => ({ lat: 50 + i, lng: 30 });
const track = (n: number, data: TrackPointData[]): TrackGeometry => ({
  points: Array.from({ length: n }, (_, i) => P(i)),
  pointsData: data,
});
const timed = (n: number) => Array.from({ length: n }, (_, i) => ({ time: `t${i}` }));

describe('point edits keep point data with its point', () => {
  it('inserting into a full data list adds an empty record at the same place', () => {
    const t = track(3, timed(3));
    expect(insertPointAt(t, 1, { lat: 1, lng: 2 })).toBe(1);
    expect(t.points[1]).toEqual({ lat: 1, lng: 2 });
    expect(t.pointsData).toEqual([{ time: 't0' }, {}, { time: 't1' }, { time: 't2' }]);
  });

  it('inserting past the end of a short data list leaves it as it is (nothing known there)', () => {
    const t = track(5, timed(2));
    insertPointAt(t, 4, { lat: 1, lng: 2 });
    expect(t.points).toHaveLength(6);
    expect(t.pointsData).toEqual(timed(2));
    // inside the known part the records shift with their points
    insertPointAt(t, 1, { lat: 3, lng: 4 });
    expect(t.pointsData).toEqual([{ time: 't0' }, {}, { time: 't1' }]);
  });

  it('inserting clamps the index and refuses an unusable position', () => {
    const t = track(2, timed(2));
    expect(insertPointAt(t, 99, { lat: 1, lng: 1 })).toBe(2);
    expect(insertPointAt(t, -5, { lat: 1, lng: 1 })).toBe(0);
    expect(insertPointAt(t, 1, { lat: NaN, lng: 1 })).toBe(-1);
    expect(t.points).toHaveLength(4);
    expect(t.pointsData).toHaveLength(4);
  });

  it('removing takes the point and its record; an unknown index does nothing', () => {
    const t = track(4, timed(4));
    expect(removePointAt(t, 2)).toBe(true);
    expect(t.points.map((p) => p.lat)).toEqual([50, 51, 53]);
    expect(t.pointsData).toEqual([{ time: 't0' }, { time: 't1' }, { time: 't3' }]);
    for (const bad of [-1, 3, 1.5, NaN]) expect(removePointAt(t, bad)).toBe(false);
    expect(t.points).toHaveLength(3);
  });

  it('reversing keeps each time next to its point', () => {
    const t = track(3, timed(3));
    reversePoints(t);
    expect(t.points.map((p) => p.lat)).toEqual([52, 51, 50]);
    expect(t.pointsData).toEqual([{ time: 't2' }, { time: 't1' }, { time: 't0' }]);
  });

  it('reversing a short data list fills the unknown points with empty records first', () => {
    const t = track(4, timed(2));
    reversePoints(t);
    expect(t.pointsData).toEqual([{}, {}, { time: 't1' }, { time: 't0' }]);
    const routed = track(3, []);
    reversePoints(routed);
    expect(routed.pointsData).toEqual([]);
  });
});

describe('split slices and names', () => {
  it('the split point belongs to both parts, with matching data copies', () => {
    const t = track(5, timed(5));
    const s = splitSlices(t, 2)!;
    expect(s.first.points.map((p) => p.lat)).toEqual([50, 51, 52]);
    expect(s.second.points.map((p) => p.lat)).toEqual([52, 53, 54]);
    expect(s.first.pointsData).toEqual(timed(3));
    expect(s.second.pointsData).toEqual([{ time: 't2' }, { time: 't3' }, { time: 't4' }]);
    // copies: editing a part leaves the original alone, and the parts do not share the middle point
    s.first.points[2].lat = 0;
    s.first.pointsData[0].time = 'x';
    expect(t.points[2].lat).toBe(52);
    expect(s.second.points[0].lat).toBe(52);
    expect(t.pointsData[0].time).toBe('t0');
  });

  it('a 3-point track splits at its middle into two 2-point parts', () => {
    const s = splitSlices(track(3, []), 1)!;
    expect(s.first.points).toHaveLength(2);
    expect(s.second.points).toHaveLength(2);
    expect(s.first.points[1]).toEqual(s.second.points[0]);
    expect(s.first.pointsData).toEqual([]);
  });

  it('a short data list is sliced where it reaches', () => {
    const s = splitSlices(track(5, timed(2)), 1)!;
    expect(s.first.pointsData).toEqual(timed(2));
    expect(s.second.pointsData).toEqual([{ time: 't1' }]);
  });

  it.each([0, 4, -1, 5, 2.5])('index %s cannot split a 5-point track', (i) => {
    expect(splitSlices(track(5, []), i)).toBeNull();
  });

  it('names the parts after the track', () => {
    expect(splitNames('Утро')).toEqual(['Утро (1)', 'Утро (2)']);
    expect(splitNames(undefined)).toEqual([' (1)', ' (2)']);
  });
});
