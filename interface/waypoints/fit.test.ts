import { describe, expect, it } from 'vitest';
import { fitToLatLngs, type Waypoint } from '../model';
import { visibleObjectPositions } from './fit';

const wp = (lat: number, lng: number) => ({ wpData: { lat, lng }, setId: null, view: {} }) as unknown as Waypoint;

describe('fit to all visible objects', () => {
  it('takes every waypoint, shown tracks and routes not hidden', () => {
    const got = visibleObjectPositions(
      [wp(1, 1)],
      [
        { visible: true, points: [{ lat: 2, lng: 2 }] },
        { visible: false, points: [{ lat: 50, lng: 50 }] },
      ],
      [
        { visible: true, points: [{ lat: 3, lng: 3 }] },
        { visible: false, points: [{ lat: 60, lng: 60 }] },
        { points: [{ lat: 4, lng: 4 }] } as never,
      ],
    );
    expect(got).toEqual([
      { lat: 1, lng: 1 },
      { lat: 2, lng: 2 },
      { lat: 3, lng: 3 },
      { lat: 4, lng: 4 },
    ]);
  });

  it('a million-point track is taken whole (no spread of its points into one call)', () => {
    const points = Array.from({ length: 1_000_000 }, (_, i) => ({ lat: i * 1e-6, lng: 0 }));
    const got = visibleObjectPositions([], [{ visible: true, points }], []);
    expect(got).toHaveLength(1_000_000);
    expect(got[999_999]).toBe(points[999_999]);
  });

  it('one hidden route and nothing else leaves nothing to fit', () => {
    expect(fitToLatLngs(visibleObjectPositions([], [], [{ visible: false, points: [{ lat: 5, lng: 5 }] }]))).toBeNull();
  });
});
