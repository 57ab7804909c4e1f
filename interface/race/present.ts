// Pure pieces of the report's presentation: per-point speeds, path colours, timeline intervals,
// the export document and its file name. No DOM, no map.
import { distanceMeters, escapeHtml } from '../model';
import { rrFmtDist, rrFmtSpeed, rrFmtTime, RR_DASH } from './format';
import { rrLegPaceClasses } from './pace';
import { rrPointTime, rrReportProfiles, rrReportSteps, rrReportTimes } from './time';
import type { RrData, RrLeg } from './types';

// A report's data does not change once built; the chart and the map overlays both read these lists,
// made with the report's overall figures, or (for a record made elsewhere) in one pass over the race
// range (one distance per step, the times the report read).
const profiles = new WeakMap<RrData, { speeds: Float64Array; km: Float64Array }>();

function profileOf(data: RrData): { speeds: Float64Array; km: Float64Array } {
  let out = rrReportProfiles.get(data) ?? profiles.get(data);
  if (!out) profiles.set(data, (out = rangeProfile(data)));
  return out;
}

/** km/h per point of the race range: the stored speed, else step distance over step time. */
export function rrRangeSpeeds(data: RrData): ArrayLike<number> {
  return profileOf(data).speeds;
}

/** Cumulative distance (km) from the race start, one per range point. */
export function rrRangeDistKm(data: RrData): ArrayLike<number> {
  return profileOf(data).km;
}

function rangeProfile(data: RrData): { speeds: Float64Array; km: Float64Array } {
  const { track, raceStartIdx: a, raceEndIdx: b } = data;
  const times = rrReportTimes.get(data);
  const steps = rrReportSteps.get(data);
  const timeAt = times ? (i: number) => (Number.isFinite(times[i]) ? times[i] : null) : (i: number) => rrPointTime(track, i);
  const n = Math.max(0, b - a + 1);
  // typed: an engine keeps a long `new Array(n)` as a sparse store
  const speeds = new Float64Array(n);
  const km = new Float64Array(n);
  let prevTime: number | null = null;
  let sum = 0;
  for (let i = a, k = 0; i <= b; i++, k++) {
    const pd = track.pointsData?.[i];
    const t = timeAt(i);
    const step = i > a ? (steps ? steps[i] : distanceMeters(track.points[i - 1], track.points[i])) : 0;
    if (Number.isFinite(step)) sum += step;
    km[k] = sum / 1000;
    let v = 0;
    if (pd && typeof pd.speed === 'number' && Number.isFinite(pd.speed)) v = pd.speed * 3.6;
    else if (i > a && t !== null && prevTime !== null) {
      const dt = (t - prevTime) / 1000;
      v = dt > 0 ? (step / dt) * 3.6 : 0;
    }
    speeds[k] = Number.isFinite(v) ? v : 0;
    prevTime = t;
  }
  return { speeds, km };
}

/** Red, green and blue of a path chunk's colour: red-grey at standstill to green at the top speed. */
function speedRgb(ratio: number): number {
  const r = Math.min(Math.max(Number.isFinite(ratio) ? ratio : 0, 0), 1);
  const red = Math.round(224 * (1 - r) + 74 * r);
  const green = Math.round(112 * (1 - r) + 223 * r);
  const blue = Math.round(112 * (1 - r) + 122 * r);
  return (red << 16) | (green << 8) | blue;
}

function rgbText(rgb: number): string {
  return `rgb(${rgb >> 16}, ${(rgb >> 8) & 255}, ${rgb & 255})`;
}

/** Colour of a path chunk: red-grey at standstill to green at the top speed. */
export function rrSpeedColor(ratio: number): string {
  return rgbText(speedRgb(ratio));
}

/**
 * The path in chunks of 5 steps over the range positions (neighbours share their boundary point),
 * gathered by colour in the order each colour first appears: the map draws one line of many parts
 * per colour (a long race has tens of thousands of chunks, but at most a few hundred colours).
 */
export function rrPathColorGroups(speeds: ArrayLike<number>): { color: string; parts: [number, number][] }[] {
  // a loop, not Math.max(...speeds): a spread of a long race overflows the engine's argument limit
  let max = 1;
  for (let i = 0; i < speeds.length; i++) if (speeds[i] > max) max = speeds[i];
  const last = speeds.length - 1;
  // by colour as a number: no text per chunk, only per colour
  const groups = new Map<number, [number, number][]>();
  for (let from = 0; from < last; from += 5) {
    const to = Math.min(from + 5, last);
    let sum = 0;
    for (let i = from; i <= to; i++) sum += speeds[i];
    const rgb = speedRgb(sum / (to - from + 1) / max);
    let parts = groups.get(rgb);
    if (!parts) groups.set(rgb, (parts = []));
    parts.push([from, to]);
  }
  return Array.from(groups, ([rgb, parts]) => ({ color: rgbText(rgb), parts }));
}

export interface RrInterval {
  kind: 'move' | 'stop';
  from: number;
  to: number;
  duration?: number;
  leg: RrLeg;
}

/** Moving and stop intervals, leg by leg. */
export function rrTimelineIntervals(segments: readonly RrLeg[]): RrInterval[] {
  const out: RrInterval[] = [];
  for (const leg of segments) {
    let cur = leg.fromIdx;
    for (const stop of [...leg.stops].sort((x, y) => x.fromIdx - y.fromIdx)) {
      if (stop.fromIdx > cur) out.push({ kind: 'move', from: cur, to: stop.fromIdx, leg });
      out.push({ kind: 'stop', from: stop.fromIdx, to: stop.toIdx, duration: stop.duration, leg });
      cur = stop.toIdx;
    }
    if (cur < leg.toIdx) out.push({ kind: 'move', from: cur, to: leg.toIdx, leg });
  }
  return out;
}

/** "report_" + the name with everything but Latin, Cyrillic letters and digits as "_". */
export function rrExportFileName(trackName: unknown): string {
  return `report_${String(trackName ?? '').replace(/[^a-zA-Zа-яА-ЯёЁ0-9]/g, '_')}.html`;
}

function cellTime(seconds: number | null): string {
  return rrFmtTime(seconds);
}

/** The legs table cells shared by the panel and the export (plain text, not escaped). */
export function rrLegCells(leg: RrLeg, arrow: string): string[] {
  return [
    String(leg.num),
    `${leg.fromLabel}${arrow}${leg.toLabel}`,
    `${rrFmtDist(leg.dist)} км`,
    cellTime(leg.totalTime),
    rrFmtSpeed(leg.avgSpeed),
    leg.stopTime > 0 ? rrFmtTime(leg.stopTime) : RR_DASH,
    `+${Number.isFinite(leg.elevGain) ? Math.round(leg.elevGain) : 0}м`,
    `${Number.isFinite(leg.efficiency) ? leg.efficiency.toFixed(0) : RR_DASH}%`,
  ];
}

export const RR_LEG_COLUMNS = ['#', 'Участок', 'Расст.', 'Время', 'Ср.V', 'Стоянки', 'Набор↑', 'Эфф.'];

function roundedMetres(value: number): string {
  return Number.isFinite(value) ? String(Math.round(value)) : RR_DASH;
}

/** The self-contained HTML document of a report; `today` is the footer's date text. */
export function rrExportDocument(data: RrData, today: string): string {
  const e = escapeHtml;
  const o = data.overall;
  const cards: [string, string][] = [
    ['Дистанция', `${rrFmtDist(o.dist)} км`],
    ['Время', rrFmtTime(data.raceTimeSec)],
    ['В движении', rrFmtTime(o.moveTime)],
    ['Стоянки', rrFmtTime(o.stopTime)],
    ['Ср. скорость', `${rrFmtSpeed(o.avgSpeed)} км/ч`],
    ['Макс. скорость', `${rrFmtSpeed(o.maxSpeed)} км/ч`],
    ['Набор ↑', `${roundedMetres(o.elevGain)} м`],
  ];
  const classes = rrLegPaceClasses(data.segments);
  const rows = data.segments
    .map((leg, i) => {
      const cls = classes[i] === 'normal' ? '' : ` class="${classes[i]}"`;
      return `<tr${cls}>${rrLegCells(leg, '→').map((c) => `<td>${e(c)}</td>`).join('')}</tr>`;
    })
    .join('\n');
  const missed = data.missedCPs.length > 0 ? `<p>Пропущенные КП: ${e(data.missedCPs.join(', '))}</p>\n` : '';
  return `<!DOCTYPE html>
<html>
<head>
<meta charset="UTF-8">
<title>Race Report: ${e(data.track.name)}</title>
<style>
body { font-family: sans-serif; background: #1a1a2e; color: #e0e0e0; padding: 20px; max-width: 900px; margin: 0 auto; }
table { width: 100%; border-collapse: collapse; margin: 16px 0; }
th, td { padding: 6px 10px; border: 1px solid #333; text-align: left; font-size: 13px; }
th { background: #2a2a4a; }
.fast { border-left: 3px solid #4adf7a; }
.slow { border-left: 3px solid #e07070; }
.card { display: inline-block; background: #2a2a4a; border-radius: 6px; padding: 8px 16px; margin: 4px; text-align: center; }
.card-label { font-size: 10px; color: #888; text-transform: uppercase; }
.card-val { font-size: 18px; font-weight: bold; margin-top: 4px; }
</style>
</head>
<body>
<h1>Race Report</h1>
<h2>${e(data.track.name)} × ${e(data.route.name)}</h2>
<div>${cards.map(([l, v]) => `<div class="card"><div class="card-label">${e(l)}</div><div class="card-val">${e(v)}</div></div>`).join('')}</div>
<table>
<tr>${RR_LEG_COLUMNS.map((c) => `<th>${e(c)}</th>`).join('')}</tr>
${rows}
</table>
${missed}<p style="color: #888; font-size: 11px; margin-top: 20px;">Velmora Desktop · ${e(today)}</p>
</body>
</html>
`;
}
