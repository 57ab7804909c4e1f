import { describe, expect, it } from 'vitest';
import { rrBuildReport } from './report';
import { rrExportDocument, rrExportFileName, rrPathColorGroups, rrRangeDistKm, rrRangeSpeeds, rrSpeedColor, rrTimelineIntervals } from './present';
import { rrReportSteps, rrReportTimes } from './time';
import { drive, range, routeOf, stand, trackOf, type Row } from './test-fixtures';
import type { RrData } from './types';

function build(rows: Row[], northings: number[], labels?: string[], name = 'Трек'): RrData {
  const track = trackOf(rows, name);
  const result = rrBuildReport({ track, route: routeOf(northings, labels), waypoints: [], defaultRadius: 30, timeZoneOffset: () => 0 });
  if (!result.ok) throw new Error(result.message);
  return result.data;
}

/** Three legs of 1000 m driven at 10, 20 and 30 km/h. */
function threePaces(name = 'Трек'): RrData {
  const rows: Row[] = [];
  let t = 0;
  let n = 0;
  for (const kmh of [10, 20, 30]) {
    for (let i = 0; i < 10; i++) {
      rows.push({ n, t });
      n += 100;
      t += 100 / (kmh / 3.6);
    }
  }
  rows.push({ n, t });
  return build(rows, [0, 1000, 2000, 3000], ['A', 'B', 'C', 'D'], name);
}

describe('export file name', () => {
  it.each([
    ['Этап 1/2', 'report_Этап_1_2.html'],
    ['Ёлка-Track 3', 'report_Ёлка_Track_3.html'],
    ['<a>&"', 'report__a___.html'],
  ])('%s → %s', (name, file) => expect(rrExportFileName(name)).toBe(file));
});

describe('export document', () => {
  it('is complete: cards, one row per leg with pace classes, footer', () => {
    const html = rrExportDocument(threePaces(), '21.12.2026');
    expect(html.startsWith('<!DOCTYPE html>')).toBe(true);
    expect(html).toContain('<meta charset="UTF-8">');
    expect(html).toContain('<title>Race Report: Трек</title>');
    for (const label of ['Дистанция', 'Время', 'В движении', 'Стоянки', 'Ср. скорость', 'Макс. скорость', 'Набор ↑']) {
      expect(html).toContain(`<div class="card-label">${label}</div>`);
    }
    expect(html.match(/class="card"/g)).toHaveLength(7);
    const rows = [...html.matchAll(/<tr( class="(\w+)")?><td>(\d+)<\/td><td>([^<]*)<\/td>/g)].map((m) => [m[3], m[4], m[2] ?? 'normal']);
    expect(rows).toEqual([
      ['1', 'A→B', 'slow'],
      ['2', 'B→C', 'normal'],
      ['3', 'C→D', 'fast'],
    ]);
    expect(html.match(/<td>1\.00 км<\/td>/g)).toHaveLength(3);
    expect(html).not.toContain('Пропущенные КП');
    expect(html).toContain('Velmora Desktop · 21.12.2026');
    expect(html).not.toMatch(/NaN|undefined/);
  });

  it('escapes names and labels and lists missed checkpoints', () => {
    const data = build(drive(range(0, 1000, 10)), [0, 500, 1000], ['<b>A</b>', 'B&C', 'Ф"']);
    data.route.points[1] = { lat: data.route.points[1].lat, lng: data.route.points[1].lng + 1 };
    const again = rrBuildReport({ track: data.track, route: data.route, waypoints: [], defaultRadius: 30, timeZoneOffset: () => 0 });
    if (!again.ok) throw new Error(again.message);
    again.data.track.name = '<script>x</script>';
    again.data.route.name = 'M & "N"';
    const html = rrExportDocument(again.data, '<today>');
    expect(html).not.toContain('<script>');
    expect(html).not.toContain('<b>A</b>');
    expect(html).toContain('&lt;script&gt;x&lt;/script&gt;');
    expect(html).toContain('&lt;b&gt;A&lt;/b&gt;→Ф&quot;');
    expect(html).toContain('<p>Пропущенные КП: B&amp;C</p>');
    expect(html).toContain('&lt;today&gt;');
  });
});

describe('speeds, path colours and the timeline', () => {
  it('speed per point: stored speed, else step over time, 0 first and on bad times', () => {
    const data = build(
      [
        { n: 0, t: 0 },
        { n: 10, t: 1 },
        { n: 20, t: 1 },
        { n: 30, t: 'garbage' },
        { n: 40, t: 4, speed: 2 },
        { n: 60, t: 6 },
        { n: 1000, t: 100 },
      ],
      [0, 1000],
    );
    const v = Array.from(rrRangeSpeeds(data), (x) => Math.round(x * 10) / 10);
    expect(v).toEqual([0, 36, 0, 0, 7.2, 36, 36]);
  });

  it.each([
    ['auto', undefined],
    ['track', undefined],
    ['manual', { hours: 8, minutes: 0, seconds: 3 }],
  ] as const)('the speeds and distances made with the report are those of a walk over its range (%s start)', (startMode, manualTime) => {
    const rows: Row[] = [
      { n: -30, t: 0, speed: 1e308 },
      { n: -20, t: 1 },
      { n: 0, t: 2, speed: 3 },
      { n: 10, t: 2 },
      { n: 20, t: 'garbage' },
      { n: 35, t: 5 },
      { n: 50, t: 6, speed: Number.NaN },
      { n: 50, t: 8 },
      { n: 1000, t: 90 },
      { n: 1010, t: 91 },
    ];
    const track = trackOf(rows);
    track.points[4] = { lat: Number.NaN, lng: 37.6 };
    const result = rrBuildReport({ track, route: routeOf([0, 1000]), waypoints: [], defaultRadius: 30, startMode, manualTime, timeZoneOffset: () => 0 });
    if (!result.ok) throw new Error(result.message);
    const data = result.data;
    // the same record under another identity: its lists are walked afresh from the same times and steps
    const copy = { ...data };
    rrReportTimes.set(copy, rrReportTimes.get(data)!);
    rrReportSteps.set(copy, rrReportSteps.get(data)!);
    expect(Array.from(rrRangeSpeeds(data))).toEqual(Array.from(rrRangeSpeeds(copy)));
    expect(Array.from(rrRangeDistKm(data))).toEqual(Array.from(rrRangeDistKm(copy)));
    expect(rrRangeSpeeds(data).length).toBe(data.raceEndIdx - data.raceStartIdx + 1);
  });

  it('path colour runs from red-grey to green, chunks of 5 steps share a boundary', () => {
    expect(rrSpeedColor(0)).toBe('rgb(224, 112, 112)');
    expect(rrSpeedColor(1)).toBe('rgb(74, 223, 122)');
    expect(rrSpeedColor(NaN)).toBe('rgb(224, 112, 112)');
    const groups = rrPathColorGroups([0, 0, 0, 0, 0, 0, 10, 10, 10, 10, 10, 10]);
    // chunk 5–10 averages its six points: 50 / 6 of the top 10 km/h
    expect(groups).toEqual([
      { color: 'rgb(224, 112, 112)', parts: [[0, 5]] },
      { color: rrSpeedColor(50 / 6 / 10), parts: [[5, 10]] },
      { color: 'rgb(74, 223, 122)', parts: [[10, 11]] },
    ]);
    expect(rrPathColorGroups([0, 0])).toEqual([{ color: 'rgb(224, 112, 112)', parts: [[0, 1]] }]);
    // the top speed counts as at least 1 km/h
    expect(rrPathColorGroups([0.5, 0.5]).map((g) => g.color)).toEqual([rrSpeedColor(0.5)]);
  });

  it('a million-point race gets its chunks (no spread of the speeds into one call), gathered by colour', () => {
    const speeds = Array.from({ length: 1_000_001 }, (_, i) => (i < 500_000 ? 0 : 40));
    const groups = rrPathColorGroups(speeds);
    expect(groups.map((g) => [g.color, g.parts.length])).toEqual([
      ['rgb(224, 112, 112)', 99_999],
      ['rgb(199, 131, 114)', 1], // the chunk whose last point is the first fast one
      ['rgb(74, 223, 122)', 100_000],
    ]);
    expect(groups[1].parts).toEqual([[499_995, 500_000]]);
  });

  it('timeline: moving up to each stop, the stop, then moving to the leg end', () => {
    const rows = [...drive(range(0, 500, 10)), ...stand(500, 40, 51), ...drive(range(510, 1000, 10), 91)];
    const data = build(rows, [0, 1000], ['A', 'B']);
    const iv = rrTimelineIntervals(data.segments).map((x) => [x.kind, x.from, x.to]);
    const stop = data.segments[0].stops[0];
    expect(iv).toEqual([
      ['move', 0, stop.fromIdx],
      ['stop', stop.fromIdx, stop.toIdx],
      ['move', stop.toIdx, data.segments[0].toIdx],
    ]);
  });
});
