// The ruler's measurement as data: its points, the legs with their labels and the running
// total, the panel texts, and the conversion of a measurement into a track record. The ruler
// layer draws `rulerLegs` and the points; the mode switch calls `clearRuler`.
import { appendTrack, calcBearing, distanceMeters, makeTrackRecord } from '../model';
import type { LatLngLike, Track } from '../model';
import { fixed, formatPointCount, wholeDegrees } from './format';
import { trackLen } from './geometry';
import { selectTrackById } from './track-session';

export const RULER_COLOR = '#ff6a00';
export const RULER_POINT_STYLE = Object.freeze({ radius: 5, weight: 2, fillOpacity: 0.9, color: RULER_COLOR, fillColor: RULER_COLOR });
export const RULER_LEG_STYLE = Object.freeze({ weight: 2, dashArray: '6 4', opacity: 0.8, color: RULER_COLOR });

export const MSG_RULER_UNDONE = 'Убрана последняя точка линейки';
export const MSG_RULER_EMPTIED = 'Линейка очищена';
export const MSG_RULER_NEEDS_TWO = 'Нужно минимум 2 точки линейки';

/** One leg between consecutive ruler points. */
export interface RulerLeg {
  from: LatLngLike;
  to: LatLngLike;
  /** metres */
  distance: number;
  /** initial bearing, degrees */
  bearing: number;
  /** where the label stands: the mean of the two latitudes and of the two longitudes */
  mid: LatLngLike;
  /** "<km, 2 decimals> км · <bearing>°" */
  label: string;
}

const points: LatLngLike[] = [];
const legs: RulerLeg[] = [];

/** The measured positions in order. */
export const rulerPoints: readonly LatLngLike[] = points;
/** The legs, one per pair of consecutive points. */
export const rulerLegs: readonly RulerLeg[] = legs;
/** Metres: the running sum of the leg lengths. */
export let rulerTotalDist = 0;

function usable(p: LatLngLike | null | undefined): p is LatLngLike {
  return !!p && Number.isFinite(p.lat) && Number.isFinite(p.lng);
}

export function rulerLegLabel(distance: number, bearing: number): string {
  return `${fixed(distance / 1000, 2)} км · ${wholeDegrees(bearing)}°`;
}

function makeLeg(from: LatLngLike, to: LatLngLike): RulerLeg {
  const distance = distanceMeters(from, to);
  const bearing = calcBearing(from.lat, from.lng, to.lat, to.lng);
  return {
    from,
    to,
    distance,
    bearing,
    mid: { lat: (from.lat + to.lat) / 2, lng: (from.lng + to.lng) / 2 },
    label: rulerLegLabel(distance, bearing),
  };
}

/** "📐 Линейка: <km> км · <count>" */
export function rulerSummaryMessage(): string {
  return `📐 Линейка: ${fixed(rulerTotalDist / 1000, 2)} км · ${formatPointCount(points.length)}`;
}

/**
 * Adds a point; from the second one on, the leg to it. Returns the new leg (null for the
 * first point or an unusable position) and the toast unless `silent`.
 */
export function addRulerPoint(
  position: LatLngLike,
  options: { silent?: boolean } = {},
): { added: boolean; leg: RulerLeg | null; message: string | null } {
  if (!usable(position)) return { added: false, leg: null, message: null };
  const p = { lat: position.lat, lng: position.lng };
  let leg: RulerLeg | null = null;
  if (points.length > 0) {
    leg = makeLeg(points[points.length - 1], p);
    legs.push(leg);
    rulerTotalDist += leg.distance;
  }
  points.push(p);
  return { added: true, leg, message: options.silent ? null : rulerSummaryMessage() };
}

/** Removes every point and leg. */
export function clearRuler(): void {
  points.length = 0;
  legs.length = 0;
  rulerTotalDist = 0;
}

/** "📐 Измерить расстояние отсюда": a fresh measurement from this point. */
export function startRulerFrom(position: LatLngLike): ReturnType<typeof addRulerPoint> {
  clearRuler();
  return addRulerPoint(position);
}

/**
 * "↩": the ruler is rebuilt from all points but the last (the total summed afresh). Nothing
 * happens without points. Not on the application's undo stack.
 */
export function undoRulerPoint(): { changed: boolean; message: string | null } {
  if (points.length === 0) return { changed: false, message: null };
  const keep = points.slice(0, -1);
  clearRuler();
  for (const p of keep) addRulerPoint(p, { silent: true });
  return { changed: true, message: points.length === 0 ? MSG_RULER_EMPTIED : MSG_RULER_UNDONE };
}

/** The panel: total, count text, and whether "〜 В трек" is enabled. */
export function rulerPanelTexts(): { totalText: string; countText: string; canSave: boolean } {
  return {
    totalText: `${fixed(rulerTotalDist / 1000, 2)} км`,
    countText: formatPointCount(points.length),
    canSave: points.length >= 2,
  };
}

/** The panel shows while the mode is the ruler's or the ruler has points. */
export function rulerPanelVisible(mode: string): boolean {
  return mode === 'ruler' || points.length > 0;
}

/**
 * "〜 В трек": a track "Линейка <id>" from copies of the points (colour #ff6a00, width 3,
 * point size 3, source "ruler", an empty record per point), appended and selected; the ruler
 * is cleared. The track layer draws it, switches to the hand mode and saves the snapshot.
 */
export function saveRulerAsTrackRecord(): { ok: boolean; track: Track | null; message: string } {
  if (points.length < 2) return { ok: false, track: null, message: MSG_RULER_NEEDS_TWO };
  const track = makeTrackRecord(
    points.map((p) => ({ lat: p.lat, lng: p.lng })),
    undefined,
    { color: RULER_COLOR, width: 3, pointSize: 3, source: 'ruler' },
  );
  track.name = `Линейка ${track.id}`;
  track.pointsData = points.map(() => ({}));
  appendTrack(track);
  selectTrackById(track.id);
  clearRuler();
  return { ok: true, track, message: `✓ Трек создан из линейки: ${track.name} · ${fixed(trackLen(track), 2)} км` };
}
