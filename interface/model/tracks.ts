// Track records: construction defaults, the track list, geometry snapshots and the undo
// kinds that act on track geometry. Drawing and editing belong to the track tool.
import { isValidLatLng } from './geo';
import { ensureTrackMeta, getIsoNow, normalizeIso, SOURCE_DESKTOP } from './meta';
import { lists, notifyView, takeTrackId } from './state';
import type { LatLngLike, Track, TrackGeometrySnapshot, TrackPointData, UndoEntryOf } from './types';

export const TRACK_PALETTE: readonly string[] = [
  '#df4a4a',
  '#4adf7a',
  '#4a8adf',
  '#dfdf4a',
  '#df7a4a',
  '#df4adf',
  '#4adfe0',
  '#7a4adf',
];
export const DEFAULT_TRACK_WIDTH = 3;
export const DEFAULT_TRACK_POINT_SIZE = 3;

function paletteEntry(palette: readonly string[], id: number): string {
  const n = palette.length;
  return palette[(((id - 1) % n) + n) % n];
}

/** Colour of a track that was given none: palette entry (id − 1) mod 8. */
export function trackPaletteColor(id: number): string {
  return paletteEntry(TRACK_PALETTE, id);
}

export interface TrackOptions {
  id?: unknown;
  color?: unknown;
  width?: unknown;
  /** 0 is kept: no point markers. */
  pointSize?: unknown;
  visible?: unknown;
  createdAt?: unknown;
  updatedAt?: unknown;
  source?: unknown;
  syncedAt?: unknown;
}

function positive(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : null;
}

/**
 * A new track record (not yet in the list): the given integer id raises the counter past
 * it, otherwise the next id is taken; palette colour, width 3 and point size 3 by default;
 * metadata completed without touching. `pointsData` starts empty for the caller to fill.
 */
export function makeTrackRecord(points: readonly LatLngLike[], name?: unknown, options: TrackOptions = {}): Track {
  const id = takeTrackId(options.id);
  const pointSize =
    typeof options.pointSize === 'number' && Number.isFinite(options.pointSize) && options.pointSize >= 0
      ? options.pointSize
      : DEFAULT_TRACK_POINT_SIZE;
  const record = {
    id,
    name: typeof name === 'string' && name.trim() !== '' ? name : `Трек ${id}`,
    color: typeof options.color === 'string' && options.color !== '' ? options.color : trackPaletteColor(id),
    width: positive(options.width) ?? DEFAULT_TRACK_WIDTH,
    pointSize,
    points: [...(points ?? [])],
    pointsData: [] as TrackPointData[],
    visible: options.visible !== false,
    view: {},
    createdAt: options.createdAt,
    updatedAt: options.updatedAt,
    source: options.source,
    syncedAt: options.syncedAt === undefined ? null : normalizeIso(options.syncedAt),
  };
  return ensureTrackMeta(record) as Track;
}

/**
 * Keeps the points a stored track may hold (valid range, not the 0,0 placeholder) with
 * their point data, so both lists stay aligned.
 */
export function filterTrackPoints(
  points: readonly unknown[],
  pointsData: readonly unknown[] = [],
): { points: LatLngLike[]; pointsData: TrackPointData[] } {
  const outPoints: LatLngLike[] = [];
  const outData: TrackPointData[] = [];
  (points ?? []).forEach((p, i) => {
    if (!p || typeof p !== 'object') return;
    const { lat, lng } = p as { lat?: unknown; lng?: unknown };
    if (!isValidLatLng(lat, lng)) return;
    if (Math.abs(lat as number) < 1e-12 && Math.abs(lng as number) < 1e-12) return;
    outPoints.push({ lat: lat as number, lng: lng as number });
    const d = pointsData?.[i];
    outData.push(d && typeof d === 'object' ? { ...(d as TrackPointData) } : {});
  });
  return { points: outPoints, pointsData: outData };
}

export function findTrack(id: unknown): Track | null {
  return lists.tracks.find((t) => t.id === id) ?? null;
}

/** Appends a track to the list (once). */
export function appendTrack(track: Track): void {
  if (!lists.tracks.includes(track)) lists.tracks.push(track);
}

/**
 * Puts a track into the list at an index clamped to the list bounds; a non-integer index
 * appends. A track already in the list stays where it is.
 */
export function insertTrackAt(track: Track, index: unknown): void {
  if (lists.tracks.includes(track)) return;
  const at =
    typeof index === 'number' && Number.isInteger(index)
      ? Math.min(Math.max(index, 0), lists.tracks.length)
      : lists.tracks.length;
  lists.tracks.splice(at, 0, track);
}

/**
 * Brings a track that left the list back at an index (as `insertTrackAt`), unless it is in the
 * list or its id is taken by another track meanwhile; its id stays reserved in the counter.
 */
export function restoreTrackRecordAt(track: Track, index: unknown): boolean {
  if (!track || lists.tracks.includes(track) || findTrack(track.id)) return false;
  takeTrackId(track.id);
  insertTrackAt(track, index);
  return true;
}

/** Takes a track out of the list; false when it was not there. */
export function removeTrackRecord(track: Track): boolean {
  const i = lists.tracks.indexOf(track);
  if (i < 0) return false;
  lists.tracks.splice(i, 1);
  notifyView('trackRemoved', track);
  return true;
}

/** Empties the track list (before a snapshot is applied). */
export function clearTracks(): void {
  for (const t of [...lists.tracks]) removeTrackRecord(t);
}

function copyPoint(p: LatLngLike): LatLngLike {
  return { lat: p.lat, lng: p.lng };
}

/** Copies of the track's points, point data (an empty record where none is known) and metadata. */
export function snapshotTrackGeometry(track: Track): TrackGeometrySnapshot {
  return {
    points: track.points.map(copyPoint),
    pointsData: track.points.map((_, i) => ({ ...(track.pointsData[i] ?? {}) })),
    updatedAt: track.updatedAt ?? null,
    source: track.source || SOURCE_DESKTOP,
    syncedAt: track.syncedAt ?? null,
  };
}

/**
 * Puts a snapshot's geometry back into the track (as copies, so the snapshot can be used
 * again). Metadata comes from the snapshot where it has it; nothing is touched.
 */
export function applyTrackGeometrySnapshot(track: Track, snapshot: TrackGeometrySnapshot): void {
  track.points = snapshot.points.map(copyPoint);
  track.pointsData = snapshot.pointsData.map((d) => ({ ...(d ?? {}) }));
  track.updatedAt = snapshot.updatedAt || track.updatedAt || getIsoNow();
  track.source = snapshot.source || track.source || SOURCE_DESKTOP;
  if ('syncedAt' in snapshot) track.syncedAt = snapshot.syncedAt ?? null;
}

// ---- undo of track kinds ----

export const UNDO_ADD_TRACK_POINT_MESSAGE = '↩ Отменено: точка трека';
export const UNDO_TRACK_GEOMETRY_MESSAGE = '↩ Отменено: геометрия трека';
export const UNDO_SPLIT_TRACK_MESSAGE = '↩ Отменено: разбиение трека';

/** Removes the last point (and its data) of a track that is still in the list. */
export function undoAddTrackPoint(entry: UndoEntryOf<'addTrackPoint'>): string {
  const track = entry.track;
  if (track && lists.tracks.includes(track) && track.points.length > 0) {
    track.points.pop();
    if (track.pointsData.length > track.points.length) track.pointsData.length = track.points.length;
    notifyView('trackGeometryChanged', track);
  }
  return UNDO_ADD_TRACK_POINT_MESSAGE;
}

/** Restores a track's geometry; an entry whose track is gone or has no snapshot is dropped. */
export function undoTrackGeometry(entry: UndoEntryOf<'trackGeometry'>): string | null {
  const { track, snapshot } = entry;
  if (!track || !snapshot || !lists.tracks.includes(track)) return null;
  applyTrackGeometrySnapshot(track, snapshot);
  notifyView('trackGeometryChanged', track);
  notifyView('tracksChanged');
  return UNDO_TRACK_GEOMETRY_MESSAGE;
}

/** Replaces the two parts of a split by the original track at its old list position. */
export function undoSplitTrack(entry: UndoEntryOf<'splitTrack'>): string | null {
  const { originalTrack, snapshot } = entry;
  if (!originalTrack || !snapshot) return null;
  for (const t of entry.createdTracks ?? []) removeTrackRecord(t);
  applyTrackGeometrySnapshot(originalTrack, snapshot);
  insertTrackAt(originalTrack, entry.originalIndex);
  notifyView('trackRestored', originalTrack);
  notifyView('tracksChanged');
  return UNDO_SPLIT_TRACK_MESSAGE;
}
