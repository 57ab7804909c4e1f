// @vitest-environment node
import { afterEach, describe, expect, it } from 'vitest';
import { rrFmtDist, rrFmtSpeed, rrFmtTime } from './format';
import { rrReadRadius, rrReadTimeField } from './inputs';
import {
  RR_MSG_NO_CHECKPOINT,
  RR_MSG_NO_ROUTE,
  RR_MSG_NO_TRACK,
  rrBuildReport,
  type RrManualTime,
  type RrReportInput,
} from './report';
import { at, drive, range, routeOf, T0, trackOf, type Row } from './test-fixtures';
import type { RrData, RrStartMode } from './types';

const MOSCOW = () => -180;
const UTC = () => 0;

function build(input: Partial<RrReportInput>): RrData {
  const result = rrBuildReport({ track: null, route: null, waypoints: [], defaultRadius: 30, timeZoneOffset: UTC, ...input });
  if (!result.ok) throw new Error(result.message);
  return result.data;
}

const stopsOf = (s: { stops: { fromIdx: number; toIdx: number; duration: number }[] }) =>
  s.stops.map((x) => [x.fromIdx, x.toIdx, x.duration]);

describe('what stops a report', () => {
  const track = trackOf(drive(range(0, 1000, 10)));
  const offRoute = routeOf([0, 1000]);
  offRoute.points[0] = at(0, 5000);
  offRoute.points[1] = at(1000, 5000);
  const oneHit = routeOf([0, 1000], ['Старт', 'Финиш']);
  oneHit.points[1] = at(1000, 5000);

  it.each([
    ['no track', null, routeOf([0, 1000]), RR_MSG_NO_TRACK],
    ['no route', track, null, RR_MSG_NO_ROUTE],
    ['no checkpoint taken', track, offRoute, RR_MSG_NO_CHECKPOINT],
    ['one checkpoint taken', track, oneHit, 'Найден только 1 КП (Старт). Нужно минимум 2 для анализа.'],
  ])('%s', (_, t, r, message) => {
    expect(rrBuildReport({ track: t, route: r, waypoints: [], defaultRadius: 30 })).toEqual({ ok: false, message });
  });
});

describe('legs and missed checkpoints', () => {
  it('a missed checkpoint does not end a leg (A, missed B, C: one leg A→C)', () => {
    const route = routeOf([0, 500, 1000], ['A', 'B', 'C']);
    route.points[1] = at(500, 3000);
    const data = build({ track: trackOf(drive(range(0, 1000, 10))), route });
    expect(data.hitCPs.map((c) => c.label)).toEqual(['A', 'C']);
    expect(data.missedCPs).toEqual(['B']);
    expect(data.cpHits).toHaveLength(3);
    expect(data.segments).toHaveLength(1);
    expect(data.segments[0]).toMatchObject({ num: 1, fromLabel: 'A', toLabel: 'C', fromIdx: 0, toIdx: 100, totalTime: 100 });
    expect(data.segments[0].dist).toBeCloseTo(1000, 6);
  });

  it('lists missed checkpoints in route order, a checkpoint passed too early among them', () => {
    // C (500) is passed before B (1000); X is nowhere near the track
    const route = routeOf([0, 1000, 500, 0], ['A', 'B', 'C', 'X']);
    route.points[3] = at(0, 4000);
    const data = build({ track: trackOf(drive(range(0, 1000, 10))), route });
    expect(data.missedCPs).toEqual(['C', 'X']);
    expect(data.segments.map((l) => `${l.fromLabel}→${l.toLabel}`)).toEqual(['A→B']);
    expect(data.raceEndIdx).toBe(100);
  });

  it('cuts a standstill at the checkpoint passed during it', () => {
    // stands from point 10 to 80 at 100 m; point 45 is the one nearest to B (100.3 m)
    const rows: Row[] = [...drive(range(0, 90, 10)), ...drive(Array(71).fill(100), 10), ...drive(range(110, 300, 10), 81)];
    rows[45].n = 100.1;
    const data = build({ track: trackOf(rows), route: routeOf([0, 100.3, 300], ['A', 'B', 'C']) });
    expect(data.hitCPs.map((c) => c.trackIdx)).toEqual([0, 45, 100]);
    expect(data.segments.map(stopsOf)).toEqual([[[10, 45, 35]], [[45, 80, 35]]]);
    expect(stopsOf(data.overall)).toEqual([[10, 80, 70]]);
    expect(data.overall.stopTime).toBe(70);
    expect(data.overall.moveTime).toBe(30);
  });

  it.each([
    ['the field left empty', rrReadRadius(''), 30],
    ['the field at 0', rrReadRadius('0'), 30],
    ['a radius that is not a number', Number.NaN, 30],
    ['the field at 45', rrReadRadius('45'), 45],
  ])('radius: %s', (_, defaultRadius, radius) => {
    const data = build({ track: trackOf(drive(range(0, 1000, 10))), route: routeOf([0, 1000]), defaultRadius });
    expect(data.radius).toBe(radius);
    expect(data.cpHits.map((c) => c.radius)).toEqual([radius, radius]);
  });
});

describe('race start and end', () => {
  // from -500 m (point 0, 08:00:00 UTC) to 1500 m (point 200), 10 m/s; A at point 50, B at point 150
  const track = trackOf(drive(range(-500, 1500, 10)));
  const route = routeOf([0, 1000], ['A', 'B']);
  const manual = (hours: number, minutes: number, seconds: number): RrManualTime => ({ hours, minutes, seconds });

  it.each<[string, RrStartMode, RrManualTime | undefined, () => number, number, number, number | null, string]>([
    ['auto: at the first checkpoint', 'auto', undefined, UTC, 50, T0 + 50_000, 100, '1.00'],
    ['track: from the first point, still ending at the last checkpoint', 'track', undefined, UTC, 0, T0, 150, '1.50'],
    ['manual 11:00:20 in Moscow', 'manual', manual(11, 0, 20), MOSCOW, 20, T0 + 20_000, 130, '1.30'],
    ['manual 08:01:00 in UTC', 'manual', manual(8, 1, 0), UTC, 60, T0 + 60_000, 90, '0.90'],
    ['manual 11:00:20 in UTC, after the whole track', 'manual', manual(11, 0, 20), UTC, 0, T0 + 10_820_000, 150 - 10_820, '1.50'],
    ['manual after the last checkpoint', 'manual', manual(8, 3, 0), UTC, 180, T0 + 180_000, -30, '0.00'],
    ['manual fields unreadable (00:00:00)', 'manual', manual(rrReadTimeField(''), rrReadTimeField('x'), rrReadTimeField(' ')), UTC, 0, T0 - 8 * 3_600_000, 150 + 8 * 3600, '1.50'],
  ])('%s', (_, startMode, manualTime, timeZoneOffset, startIdx, startTime, raceTime, km) => {
    const data = build({ track, route, startMode, manualTime, timeZoneOffset });
    expect({ start: data.raceStartIdx, end: data.raceEndIdx, startTime: data.raceStartTime, raceTime: data.raceTimeSec }).toEqual({
      start: startIdx,
      end: 150,
      startTime,
      raceTime,
    });
    expect(rrFmtDist(data.overall.dist)).toBe(km);
    if (raceTime !== null && raceTime < 0) expect(rrFmtTime(data.raceTimeSec)).toBe('—');
  });

  describe("manual start in the computer's time zone", () => {
    const saved = process.env.TZ;
    afterEach(() => {
      if (saved === undefined) delete process.env.TZ;
      else process.env.TZ = saved;
    });

    // every 10 minutes from 2024-03-31 00:30 UTC, the night Central Europe moves to summer time
    const base = Date.UTC(2024, 2, 31, 0, 30);
    const rows: Row[] = range(0, 7200, 100).map((n, i) => ({ n, t: new Date(base + i * 600_000).toISOString() }));
    const dstTrack = trackOf(rows);
    const dstRoute = routeOf([0, 7200]);

    it.each([
      // 10:00 is summer time, though the first point (01:30) was still winter time
      ['Europe/Berlin', manual(10, 0, 0), Date.UTC(2024, 2, 31, 8, 0), 45],
      // 01:30 winter time is 00:30 UTC, although 01:30 UTC is already summer time
      ['Europe/Berlin', manual(1, 30, 0), Date.UTC(2024, 2, 31, 0, 30), 0],
      ['Asia/Novosibirsk', manual(10, 0, 0), Date.UTC(2024, 2, 31, 3, 0), 15],
      ['UTC', manual(10, 0, 0), Date.UTC(2024, 2, 31, 10, 0), 57],
    ])('%s, %j', (zone, manualTime, startTime, startIdx) => {
      process.env.TZ = zone;
      const result = rrBuildReport({
        track: dstTrack,
        route: dstRoute,
        waypoints: [],
        defaultRadius: 30,
        startMode: 'manual',
        manualTime,
      });
      expect(result.ok && [result.data.raceStartTime, result.data.raceStartIdx]).toEqual([startTime, startIdx]);
    });
  });
});

describe('a track whose times do not read', () => {
  it.each([
    ['no times', undefined],
    ['unparseable text', '01.06.2024 08:00'],
  ])('%s: the report is made and its times show "—"', (_, time) => {
    const rows = drive(range(0, 1000, 10)).map(({ n }) => (time === undefined ? { n } : { n, t: time }));
    const data = build({ track: trackOf(rows), route: routeOf([0, 500, 1000]) });
    expect(data.hitCPs.map((c) => [c.trackIdx, c.time])).toEqual([
      [0, null],
      [50, null],
      [100, null],
    ]);
    expect([data.raceStartTime, data.raceTimeSec, data.overall.totalTime, data.overall.moveTime]).toEqual([null, null, null, null]);
    const cards = [
      rrFmtDist(data.overall.dist),
      rrFmtTime(data.raceTimeSec),
      rrFmtTime(data.overall.moveTime),
      rrFmtTime(data.overall.stopTime),
      rrFmtSpeed(data.overall.avgSpeed),
      rrFmtSpeed(data.overall.moveSpeed),
      rrFmtSpeed(data.overall.maxSpeed),
      ...data.segments.map((l) => rrFmtTime(l.totalTime)),
    ];
    expect(cards).toEqual(['1.00', '—', '—', '0:00', '0.0', '0.0', '0.0', '—', '—']);
    const numbers: number[] = [];
    const walk = (v: unknown): void => {
      if (typeof v === 'number') numbers.push(v);
      else if (Array.isArray(v)) v.forEach(walk);
      else if (v && typeof v === 'object') Object.values(v).forEach(walk);
    };
    walk({ ...data, track: null, route: null });
    expect(numbers.filter((n) => Number.isNaN(n))).toEqual([]);
  });
});
