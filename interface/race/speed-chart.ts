// The speed chart's Chart.js configuration: speed over distance on a linear distance axis, so a
// stop (many points at one place) takes no width and the kilometres sit where they are. Pure:
// the panel passes the hover callback and hands the result to Chart.
import { rrRangeDistKm, rrRangeSpeeds } from './present';
import type { RrData } from './types';

export const RR_AXIS_TEXT = '#5a7aaa';
export const RR_GRID = 'rgba(42,74,122,0.3)';

export function rrAxis(title: string, extra: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    title: { display: true, text: title, color: RR_AXIS_TEXT, font: { size: 10 } },
    ticks: { color: RR_AXIS_TEXT, font: { size: 9 }, ...extra },
    grid: { color: RR_GRID },
  };
}

/** One chart point per race-range point: x = km from the race start, y = km/h. */
export function rrSpeedPoints(data: RrData): { x: number; y: number }[] {
  const km = rrRangeDistKm(data);
  const speeds = rrRangeSpeeds(data);
  return km.map((x, i) => ({ x, y: speeds[i] ?? 0 }));
}

/** A dashed vertical line at each taken checkpoint passed inside the race range, at its distance. */
export function rrSpeedAnnotations(data: RrData, points: readonly { x: number }[]): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  data.hitCPs.forEach((cp, i) => {
    const p = points[cp.trackIdx - data.raceStartIdx];
    if (cp.trackIdx < data.raceStartIdx || cp.trackIdx > data.raceEndIdx || !p) return;
    out[`cp${i}`] = {
      type: 'line',
      xMin: p.x,
      xMax: p.x,
      borderColor: 'rgba(255,255,255,0.3)',
      borderWidth: 1,
      borderDash: [4, 4],
      label: { display: true, content: cp.label, position: 'start', color: '#9ab8d0', backgroundColor: 'transparent', font: { size: 9 } },
    };
  });
  return out;
}

/** Above this many points the chart gets the lowest and highest speed of each stretch instead of every point. */
export const RR_SPEED_CHART_MAX_POINTS = 6000;
const SPEED_BUCKETS = 2500;

/**
 * The points the chart draws, each with its index in the race range: all of them, or for a long
 * race the first and last point and, in each of 2,500 equal stretches of distance, the slowest and
 * the fastest (in their order), so every stop and every peak still shows. Chart.js spent most of a
 * 100,000-point report on points that share a pixel.
 */
export function rrSpeedChartPoints(points: readonly { x: number; y: number }[]): { x: number; y: number; i: number }[] {
  const n = points.length;
  if (n <= RR_SPEED_CHART_MAX_POINTS) return points.map((p, i) => ({ x: p.x, y: p.y, i }));
  const last = points[n - 1].x;
  const width = last > 0 ? last / SPEED_BUCKETS : 0;
  const out: { x: number; y: number; i: number }[] = [];
  const keep = (i: number) => {
    if (out.length === 0 || out[out.length - 1].i !== i) out.push({ x: points[i].x, y: points[i].y, i });
  };
  keep(0);
  let start = 0;
  while (start < n) {
    const bucket = width > 0 ? Math.floor(points[start].x / width) : 0;
    let lo = start;
    let hi = start;
    let end = start;
    while (end < n && (width > 0 ? Math.min(Math.floor(points[end].x / width), SPEED_BUCKETS - 1) : 0) === Math.min(bucket, SPEED_BUCKETS - 1)) {
      if (points[end].y < points[lo].y) lo = end;
      if (points[end].y > points[hi].y) hi = end;
      end++;
    }
    keep(Math.min(lo, hi));
    keep(Math.max(lo, hi));
    start = end;
  }
  keep(n - 1);
  return out;
}

/**
 * The line chart of the speed per point. `onHover` gets the index in the race range of the
 * first point under the pointer (by distance, no need to hit it).
 */
export function rrSpeedChartConfig(data: RrData, onHover: (rangeIndex: number) => void): { config: Record<string, unknown>; annotations: number } {
  const points = rrSpeedPoints(data);
  const annotations = rrSpeedAnnotations(data, points);
  const drawn = rrSpeedChartPoints(points);
  const last = points.length > 0 ? points[points.length - 1].x : 0;
  const config = {
    type: 'line',
    data: {
      datasets: [{ label: 'Скорость (км/ч)', data: drawn, borderColor: '#4adf7a', borderWidth: 1.5, pointRadius: 0, fill: false, tension: 0.3 }],
    },
    options: {
      responsive: true,
      maintainAspectRatio: false,
      animation: false,
      interaction: { mode: 'index', intersect: false },
      plugins: {
        legend: { display: false },
        tooltip: {
          callbacks: {
            title: (items: { parsed: { x: number } }[]) => (items[0] ? `${items[0].parsed.x.toFixed(3)} км` : ''),
            label: (item: { parsed: { y: number } }) => `Скорость: ${item.parsed.y.toFixed(1)} км/ч`,
          },
        },
        annotation: { annotations },
      },
      scales: {
        // a race of one point still gets an axis of some width
        x: { type: 'linear', min: 0, max: last > 0 ? last : 1, ...rrAxis('км', { maxTicksLimit: 15 }) },
        y: rrAxis('км/ч'),
      },
      onHover: (_e: unknown, elements: { index: number }[]) => {
        const at = elements[0] ? drawn[elements[0].index] : undefined;
        if (at) onHover(at.i);
      },
    },
  };
  return { config, annotations: Object.keys(annotations).length };
}
