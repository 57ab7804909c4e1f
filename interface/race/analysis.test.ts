// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { distanceMeters } from '../model';
import type { Waypoint } from '../model';
import { rrAnalyzeSlice, rrAnalyzeSlices, rrMatchTrackToRoute } from './analysis';
import { rrReadRadius } from './inputs';
import { at, drive, range, routeOf, stand, trackOf, type Row } from './test-fixtures';

const hitsOf = (results: ReturnType<typeof rrMatchTrackToRoute>) =>
  results.map((r) => (r.hit ? `${r.label}@${r.trackIdx}` : `${r.label}✕`));

describe('matching a track to a route', () => {
  it('takes the closest point of the first pass (25/12/8/15/29 m) and ignores a later, closer visit', () => {
    const rows: Row[] = [
      ...drive(range(-130, -40, 10)), // points 0–9, all outside 30 m
      ...drive([-25, -12, -8, 15, 29], 10), // points 10–14
      ...drive(range(40, 680, 10), 15), // points 15–79, away
      { n: 1, t: 80 }, // point 80: back, 1 m from the checkpoint
      { n: 300, t: 81 },
    ];
    const [cp] = rrMatchTrackToRoute(trackOf(rows), routeOf([0], ['A']), 30);
    expect(cp).toMatchObject({ cpIdx: 0, label: 'A', hit: true, trackIdx: 12, radius: 30 });
    expect(cp.dist).toBeCloseTo(8, 6);
    expect(cp.time).toBe(Date.parse('2024-06-01T08:00:12.000Z'));
  });

  it('takes the earliest of two equally close points', () => {
    const track = trackOf(drive([-100, -10, 10, 100]));
    expect(rrMatchTrackToRoute(track, routeOf([0]), 30)[0].trackIdx).toBe(1);
  });

  it.each([
    // route order A(0) B(1000) C(500); the track reaches C before B
    ['never back to C', range(0, 1000, 10), ['A@0', 'B@100', 'C✕']],
    ['back to C after B', [...range(0, 1000, 10), ...range(990, 400, -10)], ['A@0', 'B@100', 'C@150']],
  ])('a checkpoint passed before the previous one: %s', (_, northings, expected) => {
    const results = rrMatchTrackToRoute(trackOf(drive(northings)), routeOf([0, 1000, 500], ['A', 'B', 'C']), 30);
    expect(hitsOf(results)).toEqual(expected);
    expect(results[2].dist).toBe(expected[2].endsWith('✕') ? Infinity : 0);
  });

  it('finds the next checkpoint in the rest of the previous pass, right after its closest point', () => {
    // A at 0 and B 10 m further; the pass through A's circle runs from -25 to 25 m
    const results = rrMatchTrackToRoute(trackOf(drive(range(-50, 100, 5))), routeOf([0, 10], ['A', 'B']), 30);
    expect(hitsOf(results)).toEqual(['A@10', 'B@12']);
  });

  it('keeps searching from the same place after a missed checkpoint', () => {
    const route = routeOf([0, 500, 1000], ['A', 'B', 'C']);
    route.points[1] = at(500, 2000); // far off the track
    const results = rrMatchTrackToRoute(trackOf(drive(range(0, 1000, 10))), route, 30);
    expect(hitsOf(results)).toEqual(['A@0', 'B✕', 'C@100']);
    expect(results[1]).toMatchObject({ trackIdx: -1, time: null, hit: false, dist: Infinity });
  });

  describe('strictly inside the radius', () => {
    it('misses a checkpoint whose radius equals the distance of its closest point', () => {
      const track = trackOf(drive(range(-100, 100, 20)).map((r) => ({ ...r, e: 17.3 })));
      const closest = distanceMeters(track.points[5], at(0));
      const cases: [number, boolean][] = [
        [closest, false],
        [closest + 1e-9, true],
      ];
      for (const [radius, hit] of cases) {
        const [cp] = rrMatchTrackToRoute(track, routeOf([0], undefined, [radius]), 30);
        expect({ radius: cp.radius, hit: cp.hit, idx: cp.trackIdx }).toEqual({ radius, hit, idx: hit ? 5 : -1 });
      }
    });

    it('holds due north and south too, where the latitude alone decides', () => {
      for (const n of [30, -30]) {
        const track = trackOf([{ n: 3 * n }, { n }, { n: 3 * n }]);
        const d = distanceMeters(track.points[1], at(0));
        for (const [radius, hit] of [[d, false], [d + 1e-9, true], [d * 1.5, true]] as [number, boolean][]) {
          const [cp] = rrMatchTrackToRoute(track, routeOf([0], undefined, [radius]), 30);
          expect({ n, radius, idx: cp.trackIdx }).toEqual({ n, radius, idx: hit ? 1 : -1 });
        }
      }
    });

    // far, then a point exactly on the circle, then inside (20 m), on the circle again, closer (5 m)
    const rows: Row[] = [{ n: -100 }, { n: 0, e: 25 }, { n: -20 }, { n: 0, e: 25 }, { n: 5 }, { n: 100 }];
    const track = trackOf(rows);
    const R = distanceMeters(track.points[1], at(0));

    it('a point on the circle neither starts a pass nor continues one', () => {
      const [cp] = rrMatchTrackToRoute(track, routeOf([0], undefined, [R]), 30);
      expect([cp.trackIdx, cp.dist]).toEqual([2, distanceMeters(track.points[2], at(0))]);
    });
  });

  describe('capture radius', () => {
    // the track passes the checkpoint 50 m to the east
    const track = trackOf(drive(range(-200, 200, 10)).map((r) => ({ ...r, e: 50 })));
    const linked = { wpData: { id: 'wp-linked', name: 'X', radius: 70, lat: 0, lng: 0 }, setId: null, view: {} } as unknown as Waypoint;

    it.each([
      ['field empty', '', 0, null, 30, false],
      ['field 0', '0', 0, null, 30, false],
      ['field not a number', 'abc', 0, null, 30, false],
      ['field 60', '60', 0, null, 60, true],
      ['own radius 100, field 40', '40', 100, null, 100, true],
      ['own radius 100, field empty', '', 100, null, 100, true],
      ['linked waypoint 70, field 40', '40', 0, 'wp-linked', 70, true],
      ['own radius wins over the waypoint', '40', 45, 'wp-linked', 45, false],
    ])('%s', (_, field, own, wpId, radius, hit) => {
      const route = routeOf([0], ['A'], [own]);
      route.pointWaypointIds = [wpId];
      const [cp] = rrMatchTrackToRoute(track, route, rrReadRadius(field), [linked]);
      expect({ radius: cp.radius, hit: cp.hit }).toEqual({ radius, hit });
      if (hit) expect(cp.dist).toBeCloseTo(50, 3);
    });

    it('leaves the route record as it was', () => {
      const route = routeOf([0, 100], ['A', 'B']);
      (route as { pointRadii: unknown }).pointRadii = ['100'];
      const before = route.pointRadii;
      rrMatchTrackToRoute(track, route, 30);
      expect(route.pointRadii).toBe(before);
      expect(route.pointRadii).toEqual(['100']);
    });
  });

  it('labels checkpoints without a label by their position', () => {
    const route = routeOf([0, 100, 200], ['A', 'B', 'C']);
    route.labels[1] = '   ';
    (route.labels as unknown[])[2] = null;
    const results = rrMatchTrackToRoute(trackOf(drive(range(0, 200, 10))), route, 30);
    expect(results.map((r) => r.label)).toEqual(['A', 'КП2', 'КП3']);
  });

  it('survives unusable records', () => {
    const track = trackOf(drive([0, 10, 20]));
    track.points[1] = { lat: NaN, lng: 37 };
    const route = routeOf([10, 20]);
    route.points[0] = { lat: Number.NaN, lng: Number.NaN };
    expect(hitsOf(rrMatchTrackToRoute(track, route, 5))).toEqual(['КП1✕', 'КП2@2']);
    expect(rrMatchTrackToRoute({ ...track, points: [] }, route, 30).every((r) => !r.hit)).toBe(true);
    expect(rrMatchTrackToRoute(track, { ...route, points: null } as never, 30)).toEqual([]);
  });
});

/** Drives 10 m/s for 10 s (points 0–10), stands `seconds` s at 100 m, then drives on for 5 s. */
function standstill(seconds: number): Row[] {
  return [
    ...drive(range(0, 100, 10)),
    ...stand(100, seconds, 11),
    ...drive(range(110, 150, 10), 11 + seconds),
  ];
}

describe('analysing a slice', () => {
  it.each([
    [29, []],
    [30, [{ fromIdx: 10, toIdx: 40, duration: 30 }]],
  ])('a standstill of %d s', (seconds, expected) => {
    const track = trackOf(standstill(seconds));
    const s = rrAnalyzeSlice(track, 0, track.points.length - 1);
    expect(s.stops.map(({ fromIdx, toIdx, duration }) => ({ fromIdx, toIdx, duration }))).toEqual(expected);
    expect(s.stopTime).toBe(expected.length ? 30 : 0);
    expect(s.totalTime).toBe(15 + seconds);
    expect(s.moveTime).toBe(15 + seconds - s.stopTime);
    expect(s.dist).toBeCloseTo(150, 6);
    expect(s.maxSpeed).toBeCloseTo(10, 6);
    expect(s.avgSpeed).toBeCloseTo(150 / (15 + seconds), 9);
    expect(s.moveSpeed).toBeCloseTo(150 / (15 + seconds - s.stopTime), 9);
    if (expected.length) expect(s.stops[0]).toMatchObject({ lat: track.points[10].lat, lng: track.points[10].lng });
  });

  it.each([
    [40, [{ fromIdx: 10, toIdx: 40, duration: 30 }]],
    [39, []],
  ])('a standstill still going on at the slice end (%d) is closed at that point', (end, expected) => {
    const track = trackOf(standstill(60));
    const s = rrAnalyzeSlice(track, 0, end);
    expect(s.stops.map(({ fromIdx, toIdx, duration }) => ({ fromIdx, toIdx, duration }))).toEqual(expected);
  });

  it('counts rises and falls only between points that both have an elevation', () => {
    const rows: Row[] = drive(range(0, 50, 10));
    [100, 110, undefined, 120, 105, 130].forEach((ele, i) => (rows[i].ele = ele));
    const s = rrAnalyzeSlice(trackOf(rows), 0, 5);
    expect({ gain: s.elevGain, loss: s.elevLoss }).toEqual({ gain: 35, loss: 15 });
  });

  it.each([
    ['straight', range(0, 100, 10), 0, 10, 100],
    ['out and back', [...range(0, 100, 10), ...range(90, 0, -10)], 0, 20, 0],
    ['half way back', [...range(0, 100, 10), ...range(90, 50, -10)], 0, 15, 50 / 1.5],
    ['one point', range(0, 100, 10), 4, 4, 100],
  ])('efficiency: %s', (_, northings, a, b, efficiency) => {
    const s = rrAnalyzeSlice(trackOf(drive(northings)), a, b);
    expect(s.efficiency).toBeCloseTo(efficiency, 6);
  });

  it('takes a stored point speed before the one from timing', () => {
    // 10 m/s by timing, but the receiver said 0 for 40 s and 5 after
    const rows = drive(range(0, 600, 10)).map((r, i) => ({ ...r, speed: i <= 40 ? 0 : 5 }));
    const s = rrAnalyzeSlice(trackOf(rows), 0, 60);
    expect(s.maxSpeed).toBe(5);
    expect(s.stops.map(({ fromIdx, toIdx, duration }) => [fromIdx, toIdx, duration])).toEqual([[0, 40, 40]]);
  });

  it.each([
    ['no times', undefined],
    ['text that is not a date', 'вчера'],
    ['empty text', ''],
    ['a month 13', '2024-13-01T10:00:00Z'],
  ])('points with %s give distance but no times, speeds or stops', (_, time) => {
    const rows = standstill(40).map(({ n }) => (time === undefined ? { n } : { n, t: time }));
    const s = rrAnalyzeSlice(trackOf(rows), 0, rows.length - 1);
    expect(s).toMatchObject({ totalTime: null, moveTime: null, stopTime: 0, stops: [], avgSpeed: 0, moveSpeed: 0, maxSpeed: 0 });
    expect(s.dist).toBeCloseTo(150, 6);
    for (const v of Object.values(s)) if (typeof v === 'number') expect(Number.isNaN(v)).toBe(false);
  });

  it('needs a time at both ends for the total time', () => {
    const rows = drive(range(0, 100, 10));
    delete rows[10].t;
    const s = rrAnalyzeSlice(trackOf(rows), 0, 10);
    expect(s.totalTime).toBeNull();
    expect(rrAnalyzeSlice(trackOf(rows), 0, 9).totalTime).toBe(9);
  });

  it('skips unusable positions without failing', () => {
    const rows = standstill(40);
    const track = trackOf(rows);
    (track.points as unknown[])[10] = null; // first point of the stop
    track.points[3] = { lat: Number.NaN, lng: 37 };
    (track.pointsData as unknown[])[5] = null;
    const s = rrAnalyzeSlice(track, 0, rows.length - 1);
    expect(s.dist).toBeCloseTo(150 - 10 - 10 - 10, 6); // steps 2→3, 3→4 and 9→10 add nothing
    // the step onto the unknown position reads as standing, so the stop starts one point early
    expect(s.stops.map(({ fromIdx, toIdx, duration }) => [fromIdx, toIdx, duration])).toEqual([[9, 50, 41]]);
    const fromUnknown = rrAnalyzeSlice(track, 10, rows.length - 1);
    expect(fromUnknown.stops).toMatchObject([{ fromIdx: 10, toIdx: 50, duration: 40 }]);
    expect(fromUnknown.straightDist).toBe(0);
  });

  it('gives an empty slice when the start lies after the end, and tolerates indices out of range', () => {
    const track = trackOf(drive(range(0, 100, 10)));
    expect(rrAnalyzeSlice(track, 8, 3)).toMatchObject({ dist: 0, totalTime: -5, stops: [], efficiency: 100 });
    const wide = rrAnalyzeSlice(track, -5, 50);
    expect(wide.dist).toBeCloseTo(100, 6);
    expect(wide.totalTime).toBeNull();
  });
});

describe('analysing several slices in one walk', () => {
  it('gives each slice the figures it has alone: shared ends, overlaps, gaps, empty and reversed slices', () => {
    // driving, a standstill across point 40, a climb and a descent, a second standstill
    const rows: Row[] = [
      ...drive(range(0, 80, 10), 0).map((r, i) => ({ ...r, ele: 100 + i })),
      ...stand(80, 70, 9),
      ...drive(range(90, 400, 10), 79).map((r, i) => ({ ...r, ele: 110 - (i % 7) * 2 })),
      ...stand(400, 45, 111),
      ...drive(range(410, 500, 10), 156),
    ];
    const track = trackOf(rows);
    const n = rows.length;
    const slices: [number, number][] = [[0, 40], [40, 100], [5, 60], [85, 95], [75, 75], [90, 85], [100, n + 20], [0, n - 1]];
    const together = rrAnalyzeSlices(track, slices);
    expect(together).toEqual(slices.map(([a, b]) => rrAnalyzeSlice(track, a, b)));
    // with gaps between the slices the walk skips to the next one
    const apart: [number, number][] = [[150, 170], [0, 40], [60, 70]];
    expect(rrAnalyzeSlices(track, apart)).toEqual(apart.map(([a, b]) => rrAnalyzeSlice(track, a, b)));
    // the cut standstill: the first slice ends in it, the second starts in it
    expect(together[0].stops.map((x) => [x.fromIdx, x.toIdx])).toEqual([[8, 40]]);
    expect(together[1].stops.map((x) => [x.fromIdx, x.toIdx])).toEqual([[40, 78]]);
    expect(together[7].stops).toHaveLength(2);
  });
});
