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

/** A dashed vertical line at each taken checkpoint passed inside the race range, at its distance (`km` per range point). */
export function rrSpeedAnnotations(data: RrData, km: ArrayLike<number>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  data.hitCPs.forEach((cp, i) => {
    const k = cp.trackIdx - data.raceStartIdx;
    if (cp.trackIdx < data.raceStartIdx || cp.trackIdx > data.raceEndIdx || k >= km.length) return;
    out[`cp${i}`] = {
      type: 'line',
      xMin: km[k],
      xMax: km[k],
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
  return chartPoints(points.length, (i) => points[i].x, (i) => points[i].y);
}

function chartPoints(n: number, xAt: (i: number) => number, yAt: (i: number) => number): { x: number; y: number; i: number }[] {
  if (n <= RR_SPEED_CHART_MAX_POINTS) return Array.from({ length: n }, (_, i) => ({ x: xAt(i), y: yAt(i), i }));
  const last = xAt(n - 1);
  const width = last > 0 ? last / SPEED_BUCKETS : 0;
  const out: { x: number; y: number; i: number }[] = [];
  const keep = (i: number) => {
    if (out.length === 0 || out[out.length - 1].i !== i) out.push({ x: xAt(i), y: yAt(i), i });
  };
  const bucketOf = (i: number) => (width > 0 ? Math.min(Math.floor(xAt(i) / width), SPEED_BUCKETS - 1) : 0);
  keep(0);
  let start = 0;
  while (start < n) {
    const bucket = bucketOf(start);
    let lo = start;
    let hi = start;
    let end = start;
    while (end < n && bucketOf(end) === bucket) {
      if (yAt(end) < yAt(lo)) lo = end;
      if (yAt(end) > yAt(hi)) hi = end;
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
  const km = rrRangeDistKm(data);
  const speeds = rrRangeSpeeds(data);
  const annotations = rrSpeedAnnotations(data, km);
  const drawn = chartPoints(km.length, (i) => km[i], (i) => speeds[i] ?? 0);
  const last = km.length > 0 ? km[km.length - 1] : 0;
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
