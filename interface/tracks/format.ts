// The texts of the track and route windows, the build panels and the point tooltips, as plain
// text. Callers insert them with textContent; `trackPointTooltipHtml` is the one escaped form,
// for the map library's tooltips, which take markup.
import { calcBearing, escapeHtml, parseIsoTime, routeWidth } from '../model';
import type { LatLngLike, Route, Track, TrackPointData } from '../model';
import { distanceFromStart, isPointIndex, routeLen, trackLen } from './geometry';
import { isLargeTrack, trackPointSize } from './markers';

/** Fixed decimals; an unusable number shows as 0. */
export function fixed(value: number, decimals: number): string {
  return (Number.isFinite(value) ? value : 0).toFixed(decimals);
}

/** A bearing rounded to whole degrees; 359.6° reads 0°, not 360°. */
export function wholeDegrees(bearing: number): string {
  if (!Number.isFinite(bearing)) return '0';
  return String(Math.round(bearing) % 360);
}

/** Russian plural of "точка": 1 точка, 2 точки, 5 точек, 11 точек, 21 точка, 112 точек. */
export function formatPointCount(count: number): string {
  const n = Number.isFinite(count) ? Math.trunc(count) : 0;
  const abs = Math.abs(n);
  const d10 = abs % 10;
  const d100 = abs % 100;
  let word = 'точек';
  if (d10 === 1 && d100 !== 11) word = 'точка';
  else if (d10 >= 2 && d10 <= 4 && (d100 < 12 || d100 > 14)) word = 'точки';
  return `${n} ${word}`;
}

/** A duration in whole minutes: "1ч 5мин" from an hour on, else "5 мин". */
export function formatDurationMinutes(minutes: number): string {
  const total = Number.isFinite(minutes) && minutes > 0 ? Math.round(minutes) : 0;
  const h = Math.floor(total / 60);
  const m = total % 60;
  return h > 0 ? `${h}ч ${m}мин` : `${m} мин`;
}

function timeOf(d: TrackPointData | undefined): number | null {
  return d && typeof d.time === 'string' ? parseIsoTime(d.time) : null;
}

/**
 * The build panel's duration and speed line, from the times of the first and last data
 * entries; null (line hidden) unless there are at least 2 entries, both timed, and time runs
 * forward.
 */
export function trackTimingLine(track: Pick<Track, 'points' | 'pointsData'> | null | undefined): string | null {
  const data = track?.pointsData;
  if (!Array.isArray(data) || data.length < 2) return null;
  const t0 = timeOf(data[0]);
  const t1 = timeOf(data[data.length - 1]);
  if (t0 === null || t1 === null || !(t1 - t0 > 0)) return null;
  const ms = t1 - t0;
  const speed = trackLen(track) / (ms / 3_600_000);
  return `⏱ ${formatDurationMinutes(ms / 60_000)}  ·  ⚡ ${fixed(speed, 1)} км/ч`;
}

/** The build panel's figures. */
export interface TrackBuildFigures {
  pointsText: string;
  lengthText: string;
  timingLine: string | null;
}

export function trackBuildFigures(track: Pick<Track, 'points' | 'pointsData'> | null | undefined): TrackBuildFigures {
  const n = Array.isArray(track?.points) ? track.points.length : 0;
  return {
    pointsText: `Точек: ${n}`,
    lengthText: `${fixed(trackLen(track), 2)} км`,
    timingLine: trackTimingLine(track),
  };
}

/** Labels and state of the edit panel's point buttons for the selected point (or none). */
export interface TrackEditButtons {
  deleteLabel: string;
  splitLabel: string;
  splitEnabled: boolean;
}

export function trackEditButtons(track: Pick<Track, 'points'> | null | undefined, selected: number | null): TrackEditButtons {
  const points = track?.points;
  if (!isPointIndex(points, selected)) {
    return { deleteLabel: '🗑 Удалить точку', splitLabel: '✂ Разбить здесь', splitEnabled: false };
  }
  return {
    deleteLabel: `🗑 Удалить точку #${selected + 1}`,
    splitLabel: `✂ Разбить по #${selected + 1}`,
    splitEnabled: selected > 0 && selected < points!.length - 1,
  };
}

function num(v: unknown): number | null {
  return typeof v === 'number' && Number.isFinite(v) ? v : null;
}

function present(v: unknown): boolean {
  return v !== undefined && v !== null && v !== '' && !(typeof v === 'number' && !Number.isFinite(v));
}

function localDateTime(text: string): string {
  const ms = parseIsoTime(text);
  return ms === null ? text : new Date(ms).toLocaleString('ru-RU');
}

/** The lines of a point tooltip (plain text), each only when its value exists. */
export function trackPointTooltipLines(track: Pick<Track, 'points' | 'pointsData'> | null | undefined, index: number): string[] {
  const points = track?.points ?? [];
  if (!isPointIndex(points, index)) return [];
  const p = points[index];
  const d: TrackPointData = (Array.isArray(track!.pointsData) ? track!.pointsData[index] : undefined) ?? {};
  const lines = [`Точка #${index + 1} из ${points.length}`];
  if (num(p.lat) !== null) lines.push(`Lat: ${p.lat.toFixed(6)}`);
  if (num(p.lng) !== null) lines.push(`Lon: ${p.lng.toFixed(6)}`);
  const one = (label: string, v: unknown, unit = ''): void => {
    const n = num(v);
    if (n !== null) lines.push(`${label}: ${n.toFixed(1)}${unit}`);
  };
  const raw = (label: string, v: unknown, unit = ''): void => {
    if (present(v)) lines.push(`${label}: ${String(v)}${unit}`);
  };
  one('Высота', d.ele, ' м');
  if (typeof d.time === 'string' && d.time !== '') lines.push(`Время: ${localDateTime(d.time)}`);
  const speed = num(d.speed);
  if (speed !== null) lines.push(`Скорость: ${(speed * 3.6).toFixed(1)} км/ч`);
  one('Курс', d.course, '°');
  raw('Спутники', d.sat);
  one('HDOP', d.hdop);
  one('VDOP', d.vdop);
  one('PDOP', d.pdop);
  raw('Пульс', d.hr, ' уд/мин');
  raw('Каденс', d.cad);
  one('Температура', d.temp, '°C');
  raw('Мощность', d.power, ' Вт');
  raw('Имя', d.name);
  raw('Описание', d.desc);
  if (index > 0) lines.push(`От старта: ${fixed(distanceFromStart(points, index) / 1000, 2)} км`);
  return lines;
}

/** The tooltip as markup for the map library: every line escaped, joined by line breaks. */
export function trackPointTooltipHtml(track: Pick<Track, 'points' | 'pointsData'> | null | undefined, index: number): string {
  return trackPointTooltipLines(track, index).map(escapeHtml).join('<br>');
}

/** A small label after a list row's figures, with its hover text. */
export interface ListTag {
  text: string;
  title?: string;
}

/** "Синхр. с Android · <when>" for a synced record, else null (no cloud mark). */
export function syncTitle(meta: { source?: unknown; syncedAt?: unknown }): string | null {
  if (typeof meta?.syncedAt !== 'string' || meta.syncedAt === '') return null;
  const who = meta.source === 'android' ? 'Android' : 'desktop';
  const ms = parseIsoTime(meta.syncedAt);
  return `Синхр. с ${who} · ${ms === null ? meta.syncedAt : new Date(ms).toLocaleString('ru-RU')}`;
}

/** The meta line of a track list row and the tags after it. */
export function trackListMeta(
  track: Pick<Track, 'points' | 'source' | 'pointSize'>,
  state: { drawing: boolean; editing: boolean; viewportMarkers: boolean },
): { text: string; tags: ListTag[] } {
  const n = Array.isArray(track?.points) ? track.points.length : 0;
  const tags: ListTag[] = [];
  if (typeof track.source === 'string' && track.source !== '' && track.source !== 'desktop') tags.push({ text: track.source });
  if (state.editing) tags.push({ text: 'редактируется' });
  else if (state.drawing) tags.push({ text: 'строится' });
  if (isLargeTrack(track)) {
    if (state.viewportMarkers) {
      tags.push({ text: 'точки по экрану', title: 'У большого трека точки показываются с z15 только в текущем экране' });
    } else if (trackPointSize(track) > 0) {
      tags.push({ text: 'точки с z15', title: 'Точки появятся с z15' });
    }
  }
  return { text: `${n} точек · ${fixed(trackLen(track), 1)} км`, tags };
}

/** "<n> КП · <km> км · <width>px" of a route header. */
export function routeSummary(route: Pick<Route, 'points' | 'width'>): string {
  const n = Array.isArray(route?.points) ? route.points.length : 0;
  return `${n} КП · ${fixed(routeLen(route), 1)} км · ${routeWidth(route)}px`;
}

/** "КП: <n> · Длина: <km> км" of the route build panel. */
export function routeBuildFigures(route: Pick<Route, 'points'> | null | undefined): string {
  const n = Array.isArray(route?.points) ? route.points.length : 0;
  return `КП: ${n} · Длина: ${fixed(routeLen(route), 1)} км`;
}

function labelAt(route: Pick<Route, 'labels'>, i: number): string {
  const l = Array.isArray(route.labels) ? route.labels[i] : undefined;
  return typeof l === 'string' && l !== '' ? l : `КП${i + 1}`;
}

/** One row of the build list: "<i+1>. <label> <lat>, <lng>" and " · <r>м" when it has a radius. */
export function routeBuildRowText(route: Pick<Route, 'points' | 'labels' | 'pointRadii'>, index: number): string {
  if (!isPointIndex(route?.points, index)) return '';
  const p = route.points[index];
  const r = Array.isArray(route.pointRadii) ? route.pointRadii[index] : 0;
  const radius = typeof r === 'number' && Number.isFinite(r) && r > 0 ? ` · ${Math.round(r)}м` : '';
  return `${index + 1}. ${labelAt(route, index)} ${fixed(p.lat, 4)}, ${fixed(p.lng, 4)}${radius}`;
}

/** A checkpoint position in the route list: "<lat>°N <lng>°E" (the letters whatever the sign). */
export function checkpointPositionText(p: LatLngLike | null | undefined): string {
  if (!p) return '';
  return `${fixed(p.lat, 4)}°N ${fixed(p.lng, 4)}°E`;
}

/** The leg from the previous checkpoint, "<km> км · <bearing>°", or "—" on the first row. */
export function checkpointLegText(route: Pick<Route, 'points'>, index: number): string {
  if (!isPointIndex(route?.points, index) || index === 0) return '—';
  const a = route.points[index - 1];
  const b = route.points[index];
  const km = routeLen({ points: [a, b] });
  return `${fixed(km, 1)} км · ${wholeDegrees(calcBearing(a.lat, a.lng, b.lat, b.lng))}°`;
}

/** Whether the "↑" and "↓" of a checkpoint row are disabled. */
export function checkpointArrows(count: number, index: number): { upDisabled: boolean; downDisabled: boolean } {
  return { upDisabled: index <= 0, downDisabled: index >= count - 1 };
}
