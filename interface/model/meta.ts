// Identifiers and synchronisation metadata. Creation and loading only complete metadata;
// local edits touch it, which marks the entity as changed here and not yet synced.
import { takeRouteId, takeTrackId } from './state';
import type { EntityMeta, Route, Track, Waypoint, WaypointData } from './types';

export const SOURCE_DESKTOP = 'desktop';

export function getIsoNow(): string {
  return new Date().toISOString();
}

/**
 * Any parseable date (text or milliseconds) as UTC ISO text with milliseconds;
 * empty or unparseable input gives the fallback.
 */
export function normalizeIso<F = null>(value: unknown, fallback: F = null as F): string | F {
  if (value === null || value === undefined) return fallback;
  if (typeof value === 'string' && value.trim() === '') return fallback;
  let date: Date;
  if (value instanceof Date) date = value;
  else if (typeof value === 'string' || typeof value === 'number') date = new Date(value);
  else return fallback;
  const ms = date.getTime();
  if (!Number.isFinite(ms)) return fallback;
  return date.toISOString();
}

/** prefix-<time in base 36>-<up to 8 random base-36 characters>, e.g. wp-m7q2k1x0-4fz9a0qe. */
export function makeEntityId(prefix: string): string {
  const time = Date.now().toString(36);
  const random = Math.random().toString(36).slice(2, 10);
  return `${prefix}-${time}-${random}`;
}

export interface MetaOptions {
  /** Mark the record as edited here: new updatedAt, source "desktop", syncedAt null. */
  touch?: boolean;
}

/** Metadata fields as they may arrive from a file, a snapshot or the sync server. */
export interface LooseMeta {
  createdAt?: unknown;
  updatedAt?: unknown;
  source?: unknown;
  syncedAt?: unknown;
}

function completeMeta(record: LooseMeta, createdInput: unknown, touch: boolean, now: string): void {
  const created = normalizeIso(createdInput) ?? normalizeIso(record.updatedAt) ?? now;
  record.createdAt = created;
  record.updatedAt = touch ? now : normalizeIso(record.updatedAt) ?? created;
  if (typeof record.source !== 'string' || record.source === '') record.source = SOURCE_DESKTOP;
  if (record.syncedAt === undefined) record.syncedAt = null;
  if (touch) {
    record.source = SOURCE_DESKTOP;
    record.syncedAt = null;
  }
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

function isEntityNumber(value: unknown): boolean {
  return typeof value === 'number' && Number.isInteger(value) && value >= 1;
}

function hasTextId(record: { id?: unknown }): boolean {
  return typeof record.id === 'string' && record.id.trim() !== '';
}

type Completed<T, Extra> = T & EntityMeta & Extra;

/** Completes a waypoint's data record in place (an id is issued when missing). */
export function ensureWaypointMeta<T extends LooseMeta & { id?: unknown }>(
  record: T,
  options: MetaOptions = {},
): Completed<T, { id: string }> {
  if (!isRecord(record)) return record as Completed<T, { id: string }>;
  const now = getIsoNow();
  if (!hasTextId(record)) (record as { id?: unknown }).id = makeEntityId('wp');
  completeMeta(record, record.createdAt, options.touch === true, now);
  return record as Completed<T, { id: string }>;
}

/** Completes a track in place; a track without an integer id takes the next one. */
export function ensureTrackMeta<T extends LooseMeta & { id?: unknown }>(
  record: T,
  options: MetaOptions = {},
): Completed<T, { id: number }> {
  if (!isRecord(record)) return record as Completed<T, { id: number }>;
  const now = getIsoNow();
  if (!isEntityNumber(record.id)) (record as { id?: unknown }).id = takeTrackId();
  completeMeta(record, record.createdAt, options.touch === true, now);
  return record as Completed<T, { id: number }>;
}

/** Completes a route in place; a route without an integer id takes the next one. */
export function ensureRouteMeta<T extends LooseMeta & { id?: unknown }>(
  record: T,
  options: MetaOptions = {},
): Completed<T, { id: number }> {
  if (!isRecord(record)) return record as Completed<T, { id: number }>;
  const now = getIsoNow();
  if (!isEntityNumber(record.id)) (record as { id?: unknown }).id = takeRouteId();
  completeMeta(record, record.createdAt, options.touch === true, now);
  return record as Completed<T, { id: number }>;
}

/** Completes a stored GPX document in place; its creation falls back to the import time. */
export function ensureImportedGpxMeta<T extends LooseMeta & { id?: unknown; importedAt?: unknown }>(
  record: T,
  options: MetaOptions = {},
): Completed<T, { id: string; importedAt: string }> {
  type Out = Completed<T, { id: string; importedAt: string }>;
  if (!isRecord(record)) return record as Out;
  const now = getIsoNow();
  if (!hasTextId(record)) (record as { id?: unknown }).id = makeEntityId('gpx');
  const createdEmpty =
    record.createdAt === null ||
    record.createdAt === undefined ||
    (typeof record.createdAt === 'string' && record.createdAt.trim() === '');
  completeMeta(record, createdEmpty ? record.importedAt : record.createdAt, options.touch === true, now);
  if (
    record.importedAt === null ||
    record.importedAt === undefined ||
    (typeof record.importedAt === 'string' && record.importedAt.trim() === '')
  ) {
    (record as { importedAt?: unknown }).importedAt = record.createdAt;
  }
  return record as Out;
}

/** The metadata side of every local waypoint edit (move, rename, properties, bulk edit). */
export function touchWaypoint(wp: Waypoint): WaypointData {
  return ensureWaypointMeta(wp.wpData, { touch: true });
}

/** The metadata side of every local geometry or style change of a track. */
export function touchTrack(track: Track): Track {
  return ensureTrackMeta(track, { touch: true });
}

/** The metadata side of every local change of a route, visibility included. */
export function touchRoute(route: Route): Route {
  return ensureRouteMeta(route, { touch: true });
}
