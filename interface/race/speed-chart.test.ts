import { describe, expect, it, vi } from 'vitest';
import { rrBuildReport } from './report';
import { RR_SPEED_CHART_MAX_POINTS, rrSpeedChartConfig, rrSpeedChartPoints } from './speed-chart';
import { drive, range, routeOf, stand, trackOf } from './test-fixtures';

/** 0 → 1 km at 36 km/h with a 60 s stop at 500 m, checkpoints A at 0, B at 500 m, C at 1 km. */
function withStop() {
  const rows = [...drive([0, 100, 200, 300, 400, 500], 0, 10), ...stand(500, 60, 51), ...drive([600, 700, 800, 900, 1000], 120, 10)];
  const result = rrBuildReport({ track: trackOf(rows), route: routeOf([0, 500, 1000], ['A', 'B', 'C']), waypoints: [], defaultRadius: 30, timeZoneOffset: () => 0 });
  if (!result.ok) throw new Error(result.message);
  return result.data;
}

type Config = {
  data: { labels?: unknown; datasets: { data: { x: number; y: number }[] }[] };
  options: {
    scales: { x: { type: string; min: number; max: number } };
    plugins: { annotation: { annotations: Record<string, { xMin: number; xMax: number; label: { content: string } }> }; tooltip: { callbacks: { title: (i: unknown[]) => string } } };
    onHover: (e: unknown, elements: { index: number }[]) => void;
  };
};

describe('speed chart', () => {
  it('puts each point at its distance on a linear axis: a stop takes no width', () => {
    const data = withStop();
    const { config, annotations } = rrSpeedChartConfig(data, () => {});
    const c = config as unknown as Config;
    expect(c.data.labels).toBeUndefined();
    expect(c.options.scales.x).toMatchObject({ type: 'linear', min: 0 });
    const points = c.data.datasets[0].data;
    expect(points).toHaveLength(data.raceEndIdx - data.raceStartIdx + 1);
    expect(c.options.scales.x.max).toBeCloseTo(1, 6);
    // 61 points standing at 0.5 km share one x; the axis runs by kilometres, not by points
    expect(points.filter((p) => Math.abs(p.x - 0.5) < 1e-9)).toHaveLength(61);
    expect(points.filter((p) => p.x < 0.5 - 1e-9)).toHaveLength(5);
    for (let i = 1; i < points.length; i++) expect(points[i].x).toBeGreaterThanOrEqual(points[i - 1].x);
    expect(points[3].y).toBeCloseTo(36, 6);
    expect(points[10].y).toBe(0);

    expect(annotations).toBe(3);
    const lines = Object.values(c.options.plugins.annotation.annotations);
    expect(lines.map((l) => [l.label.content, Number(l.xMin.toFixed(6)), l.xMin === l.xMax])).toEqual([
      ['A', 0, true],
      ['B', 0.5, true],
      ['C', 1, true],
    ]);
    expect(c.options.plugins.tooltip.callbacks.title([{ parsed: { x: 0.5 } }])).toBe('0.500 км');
  });

  it('hands the hovered point to the cursor by its index in the race range', () => {
    const hover = vi.fn();
    const c = rrSpeedChartConfig(withStop(), hover).config as unknown as Config;
    c.options.onHover(null, []);
    c.options.onHover(null, [{ index: 7 }]);
    expect(hover.mock.calls).toEqual([[7]]);
  });
});

describe('rrSpeedChartPoints', () => {
  it('keeps every point of a short race, and of a long one the first, the last, each peak and each stop', () => {
    expect(rrSpeedChartPoints([{ x: 0, y: 5 }, { x: 1, y: 6 }])).toEqual([{ x: 0, y: 5, i: 0 }, { x: 1, y: 6, i: 1 }]);
    const n = 100_000;
    const points = Array.from({ length: n }, (_, i) => ({ x: i / 1000, y: 40 + Math.sin(i / 50) }));
    points[31_337].y = 250; // a spike
    for (let i = 60_000; i < 60_300; i++) points[i] = { x: points[60_000].x, y: 0 }; // a stop
    const drawn = rrSpeedChartPoints(points);
    expect(drawn.length).toBeLessThanOrEqual(RR_SPEED_CHART_MAX_POINTS);
    expect(drawn[0].i).toBe(0);
    expect(drawn[drawn.length - 1].i).toBe(n - 1);
    expect(drawn.some((p) => p.i === 31_337 && p.y === 250)).toBe(true);
    expect(drawn.some((p) => p.y === 0 && p.i >= 60_000 && p.i < 60_300)).toBe(true);
    for (let k = 1; k < drawn.length; k++) expect(drawn[k].i).toBeGreaterThan(drawn[k - 1].i);
    for (const p of drawn) expect(p).toEqual({ ...points[p.i], i: p.i });
  });

  it('a hover on the thinned chart of a long race names the race-range index of the point under it', () => {
    // 20 km in 1 m steps, one a second
    const rows = drive(range(0, 20_000, 1), 0, 1);
    const result = rrBuildReport({ track: trackOf(rows), route: routeOf([0, 10_000, 20_000], ['A', 'B', 'C']), waypoints: [], defaultRadius: 30, timeZoneOffset: () => 0 });
    if (!result.ok) throw new Error(result.message);
    const hover = vi.fn();
    const c = rrSpeedChartConfig(result.data, hover).config as unknown as Config;
    const drawn = c.data.datasets[0].data as unknown as { x: number; i: number }[];
    expect(drawn.length).toBeLessThan(result.data.raceEndIdx - result.data.raceStartIdx + 1);
    c.options.onHover(null, [{ index: 1000 }]);
    expect(hover).toHaveBeenCalledWith(drawn[1000].i);
    expect(drawn[1000].i).toBeGreaterThan(1000);
  });
});
