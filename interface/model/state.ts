// The application-wide lists, counters and active set. Other subsystems read the exported
// bindings (live, read-only to importers) and change them only through the model's
// operations; the mutable arrays behind them never change identity.
import type {
  ImportedGpxFile,
  LoadedSourceFile,
  Route,
  Track,
  Waypoint,
  WaypointSet,
} from './types';

const waypointList: Waypoint[] = [];
const setList: WaypointSet[] = [];
const trackList: Track[] = [];
const routeList: Route[] = [];
const gpxList: ImportedGpxFile[] = [];
const sourceList: LoadedSourceFile[] = [];

export const waypoints: readonly Waypoint[] = waypointList;
export const waypointSets: readonly WaypointSet[] = setList;
export const tracks: readonly Track[] = trackList;
export const routes: readonly Route[] = routeList;
export const importedGpxFiles: readonly ImportedGpxFile[] = gpxList;
export const loadedSourceFiles: readonly LoadedSourceFile[] = sourceList;

/** Mutable access for the model's own modules; not re-exported by the index. */
export const lists = {
  waypoints: waypointList,
  sets: setList,
  tracks: trackList,
  routes: routeList,
  gpxFiles: gpxList,
  sources: sourceList,
};

/** Mutable membership list of a set, for the model's own modules. */
export function membersOf(set: WaypointSet): Waypoint[] {
  return set.waypoints as Waypoint[];
}

/** Next waypoint display number. */
export let wpCounter = 1;
/** Next track id. */
export let trackIdCounter = 1;
/** Next route id. */
export let routeIdCounter = 1;
/** Next waypoint set id; never reset, so a set id is never reused. */
export let waypointSetIdCounter = 1;
/** The set new waypoints go into; may name a set that no longer exists. */
export let activeSetId: number | null = null;

function isCounterValue(value: unknown): value is number {
  return typeof value === 'number' && Number.isInteger(value) && value >= 1;
}

/** Takes the next waypoint number and advances the counter. */
export function takeWpNum(): number {
  return wpCounter++;
}

/** Keeps the counter above a number already in use. */
export function raiseWpCounter(num: unknown): void {
  if (isCounterValue(num) && wpCounter < num + 1) wpCounter = num + 1;
}

/** Numbering starts again at 1 (only when no waypoint is left, or before a snapshot is applied). */
export function resetWpCounter(): void {
  wpCounter = 1;
}

/** Resets the waypoint numbering when the last waypoint is gone; true when it did. */
export function resetWpCounterIfEmpty(): boolean {
  if (waypointList.length > 0) return false;
  wpCounter = 1;
  return true;
}

/** An explicit integer id raises the counter past it; anything else takes the next value. */
export function takeTrackId(explicit?: unknown): number {
  if (isCounterValue(explicit)) {
    if (trackIdCounter < explicit + 1) trackIdCounter = explicit + 1;
    return explicit;
  }
  return trackIdCounter++;
}

export function takeRouteId(explicit?: unknown): number {
  if (isCounterValue(explicit)) {
    if (routeIdCounter < explicit + 1) routeIdCounter = explicit + 1;
    return explicit;
  }
  return routeIdCounter++;
}

export function takeWaypointSetId(explicit?: unknown): number {
  if (isCounterValue(explicit)) {
    if (waypointSetIdCounter < explicit + 1) waypointSetIdCounter = explicit + 1;
    return explicit;
  }
  return waypointSetIdCounter++;
}

/** Track and route ids restart together with the waypoint numbering when a snapshot replaces the data. */
export function resetCountersForSnapshot(): void {
  wpCounter = 1;
  trackIdCounter = 1;
  routeIdCounter = 1;
}

export interface CounterValues {
  wpCounter?: unknown;
  trackIdCounter?: unknown;
  routeIdCounter?: unknown;
  waypointSetIdCounter?: unknown;
}

/**
 * Takes the counters a snapshot carries; values that are not integers ≥ 1 are ignored.
 * The set counter never drops to an id that an existing set holds.
 */
export function takeSnapshotCounters(values: CounterValues | null | undefined): void {
  if (!values || typeof values !== 'object') return;
  if (isCounterValue(values.wpCounter)) wpCounter = values.wpCounter;
  if (isCounterValue(values.trackIdCounter)) trackIdCounter = values.trackIdCounter;
  if (isCounterValue(values.routeIdCounter)) routeIdCounter = values.routeIdCounter;
  if (isCounterValue(values.waypointSetIdCounter)) {
    const floor = setList.reduce((max, s) => Math.max(max, s.id + 1), 1);
    waypointSetIdCounter = Math.max(values.waypointSetIdCounter, floor);
  }
}

export function setActiveSetIdValue(id: number | null): void {
  activeSetId = id;
}

/** True when there is anything at all to show or delete. */
export function hasAnyData(): boolean {
  return (
    waypointList.length > 0 ||
    trackList.length > 0 ||
    routeList.length > 0 ||
    gpxList.length > 0 ||
    sourceList.length > 0
  );
}
