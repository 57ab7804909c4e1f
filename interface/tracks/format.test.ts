// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { Track, TrackPointData } from '../model';
import {
  checkpointLegText,
  formatDurationMinutes,
  formatPointCount,
  routeBuildFigures,
  routeBuildRowText,
  routeSummary,
  syncTitle,
  trackBuildFigures,
  trackEditButtons,
  trackListMeta,
  trackPointTooltipHtml,
  trackPointTooltipLines,
  trackTimingLine,
  wholeDegrees,
} from './format';

const M = 180 / (Math.PI * 6_371_000);
const north = (m: number) => ({ lat: 55 + m * M, lng: 37 });
const T0 = Date.UTC(2024, 5, 1, 8, 0, 0);
const at = (seconds: number) => new Date(T0 + seconds * 1000).toISOString();

function trackOf(metres: number[], data: TrackPointData[] = []): Pick<Track, 'points' | 'pointsData'> {
  return { points: metres.map(north), pointsData: data };
}

describe('formatPointCount', () => {
  it.each([
    [0, '0 точек'],
    [1, '1 точка'],
    [2, '2 точки'],
    [4, '4 точки'],
    [5, '5 точек'],
    [11, '11 точек'],
    [12, '12 точек'],
    [14, '14 точек'],
    [21, '21 точка'],
    [22, '22 точки'],
    [101, '101 точка'],
    [111, '111 точек'],
    [112, '112 точек'],
    [1004, '1004 точки'],
    [NaN, '0 точек'],
  ])('%s → %s', (n, text) => {
    expect(formatPointCount(n)).toBe(text);
  });
});

describe('build panel figures', () => {
  it.each([
    // metres along, seconds from first to last point → line
    ['an hour and five minutes for 13 km', 13_000, 3900, '⏱ 1ч 5мин  ·  ⚡ 12.0 км/ч'],
    ['45 minutes for 6 km', 6000, 2700, '⏱ 45 мин  ·  ⚡ 8.0 км/ч'],
    ['exactly two hours', 10_000, 7200, '⏱ 2ч 0мин  ·  ⚡ 5.0 км/ч'],
    // 29 s round to 0 minutes; the speed uses the exact time
    ['under half a minute', 100, 29, '⏱ 0 мин  ·  ⚡ 12.4 км/ч'],
  ])('%s', (_, metres, seconds, line) => {
    const t = trackOf([0, metres], [{ time: at(0) }, { time: at(seconds) }]);
    expect(trackTimingLine(t)).toBe(line);
  });

  it('uses the first and last data entries, whatever lies between', () => {
    const t = trackOf([0, 3000, 6000], [{ time: at(0) }, {}, { time: at(1800) }]);
    expect(trackTimingLine(t)).toBe('⏱ 30 мин  ·  ⚡ 12.0 км/ч');
  });

  it.each([
    ['fewer than 2 data entries', [{ time: at(0) }]],
    ['no time on the last entry', [{ time: at(0) }, {}]],
    ['time running backwards', [{ time: at(60) }, { time: at(0) }]],
    ['equal times', [{ time: at(60) }, { time: at(60) }]],
    ['an unreadable time', [{ time: 'вчера' }, { time: at(60) }]],
  ])('the line is hidden with %s', (_, data) => {
    expect(trackTimingLine(trackOf([0, 1000], data as TrackPointData[]))).toBeNull();
  });

  it('counts points and shows the length with 2 decimals', () => {
    expect(trackBuildFigures(trackOf([0, 1234, 2000]))).toEqual({ pointsText: 'Точек: 3', lengthText: '2.00 км', timingLine: null });
    expect(trackBuildFigures(null)).toEqual({ pointsText: 'Точек: 0', lengthText: '0.00 км', timingLine: null });
  });

  it.each([
    [65, '1ч 5мин'],
    [59.6, '1ч 0мин'],
    [0, '0 мин'],
    [-3, '0 мин'],
  ])('formatDurationMinutes(%s) → %s', (m, text) => {
    expect(formatDurationMinutes(m)).toBe(text);
  });

  it('edit buttons name the selected point; split only for an interior one', () => {
    const t = trackOf([0, 1, 2]);
    expect(trackEditButtons(t, null)).toEqual({ deleteLabel: '🗑 Удалить точку', splitLabel: '✂ Разбить здесь', splitEnabled: false });
    expect(trackEditButtons(t, 1)).toEqual({ deleteLabel: '🗑 Удалить точку #2', splitLabel: '✂ Разбить по #2', splitEnabled: true });
    expect(trackEditButtons(t, 2).splitEnabled).toBe(false);
    expect(trackEditButtons(t, 0).splitEnabled).toBe(false);
    expect(trackEditButtons(t, 7).deleteLabel).toBe('🗑 Удалить точку');
  });
});

describe('point tooltip', () => {
  it('shows each known value in order, speed in km/h, distance from the start', () => {
    const t = trackOf(
      [0, 1500],
      [{}, { ele: 153.26, speed: 10, course: 90, sat: 7, hdop: 0.84, hr: 120, temp: 21.55, power: 250, name: 'КП', desc: 'брод' }],
    );
    const lines = trackPointTooltipLines(t, 1);
    expect(lines).toEqual([
      'Точка #2 из 2',
      `Lat: ${north(1500).lat.toFixed(6)}`,
      'Lon: 37.000000',
      'Высота: 153.3 м',
      'Скорость: 36.0 км/ч',
      'Курс: 90.0°',
      'Спутники: 7',
      'HDOP: 0.8',
      'Пульс: 120 уд/мин',
      'Температура: 21.6°C',
      'Мощность: 250 Вт',
      'Имя: КП',
      'Описание: брод',
      'От старта: 1.50 км',
    ]);
  });

  it('the first point has no distance from the start; non-numeric values are skipped', () => {
    const t = trackOf([0, 10], [{ ele: 'high' as never, speed: NaN, hdop: '1.2' as never }]);
    expect(trackPointTooltipLines(t, 0)).toEqual(['Точка #1 из 2', 'Lat: 55.000000', 'Lon: 37.000000']);
  });

  it('shows a timed point in local Russian form, and an unreadable time as it was read', () => {
    const when = at(0);
    expect(trackPointTooltipLines(trackOf([0], [{ time: when }]), 0)).toContain(`Время: ${new Date(T0).toLocaleString('ru-RU')}`);
    expect(trackPointTooltipLines(trackOf([0], [{ time: 'утром' }]), 0)).toContain('Время: утром');
  });

  it('a name from a file stays text in the markup form', () => {
    const t = trackOf([0], [{ name: '<img src=x onerror=alert(1)>' }]);
    const html = trackPointTooltipHtml(t, 0);
    expect(html).toContain('Имя: &lt;img src=x onerror=alert(1)&gt;');
    expect(html).not.toContain('<img');
    expect(html.split('<br>')).toHaveLength(4);
  });

  it('an index out of range gives no lines', () => {
    expect(trackPointTooltipLines(trackOf([0, 1]), 2)).toEqual([]);
    expect(trackPointTooltipLines(null, 0)).toEqual([]);
  });
});

describe('list rows', () => {
  const large = (extra: Partial<Track> = {}) =>
    ({ points: Array.from({ length: 601 }, (_, i) => north(i)), source: 'desktop', pointSize: 3, ...extra }) as Track;

  it('a small desktop track shows only its figures', () => {
    expect(trackListMeta({ points: [north(0), north(1500)], source: 'desktop', pointSize: 3 } as Track, {
      drawing: false,
      editing: false,
      viewportMarkers: false,
    })).toEqual({ text: '2 точек · 1.5 км', tags: [] });
  });

  it('tags the source, the tool state and the large-track marker mode', () => {
    expect(trackListMeta(large({ source: 'ruler' }), { drawing: true, editing: false, viewportMarkers: false }).tags).toEqual([
      { text: 'ruler' },
      { text: 'строится' },
      { text: 'точки с z15', title: 'Точки появятся с z15' },
    ]);
    expect(trackListMeta(large(), { drawing: false, editing: true, viewportMarkers: true }).tags.map((t) => t.text)).toEqual([
      'редактируется',
      'точки по экрану',
    ]);
    expect(trackListMeta(large({ pointSize: 0 }), { drawing: false, editing: false, viewportMarkers: false }).tags).toEqual([]);
  });

  it('the cloud title names Android for phone data', () => {
    const when = '2024-06-01T08:00:00.000Z';
    expect(syncTitle({ source: 'android', syncedAt: when })).toBe(`Синхр. с Android · ${new Date(when).toLocaleString('ru-RU')}`);
    expect(syncTitle({ source: 'sync', syncedAt: when })).toMatch(/^Синхр\. с desktop · /);
    expect(syncTitle({ source: 'desktop', syncedAt: null })).toBeNull();
  });

  it('route texts: summary, build figures, build rows and legs', () => {
    const route = {
      points: [north(0), north(1500), { lat: 55 + 1500 * M, lng: 37.02 }],
      labels: ['Старт', '', 'КП3'],
      pointRadii: [50.4, 0, 0],
      width: 0,
    };
    expect(routeSummary(route)).toMatch(/^3 КП · \d+\.\d км · 3px$/);
    expect(routeBuildFigures({ points: route.points.slice(0, 2) })).toBe('КП: 2 · Длина: 1.5 км');
    expect(routeBuildRowText(route, 0)).toBe('1. Старт 55.0000, 37.0000 · 50м');
    expect(routeBuildRowText(route, 1)).toBe(`2. КП2 ${north(1500).lat.toFixed(4)}, 37.0000`);
    expect(checkpointLegText(route, 0)).toBe('—');
    expect(checkpointLegText(route, 1)).toBe('1.5 км · 0°');
    expect(checkpointLegText(route, 2)).toMatch(/^1\.3 км · 90°$/);
    expect(routeBuildRowText(route, 5)).toBe('');
  });

  it('bearings round to whole degrees within 0–359', () => {
    expect(wholeDegrees(359.6)).toBe('0');
    expect(wholeDegrees(180.4)).toBe('180');
    expect(wholeDegrees(NaN)).toBe('0');
  });
});
