// The AppState snapshot: the whole working state as one JSON document, and applying one back.
// The map is reached through hooks that the document start-up installs, so the model stays
// free of the map library; the settings are read and applied the same way, through the
// settings window's reader and applier handed in by the start-up.
import { parseStrictNumber } from './numbers';
import type { DisplaySettings } from './settings';
import { addImportedGpxFile, makeLoadedSourceRecord, normalizeFileFormat, putLoadedSourceFile } from './files';
import { ensureImportedGpxMeta, ensureRouteMeta, ensureTrackMeta, ensureWaypointMeta, SOURCE_DESKTOP } from './meta';
import { modelEvents } from './events';
import { clearDataForSnapshot } from './reset';
import { appendRoute, findRoute, makeRouteRecord } from './routes';
import {
  activeSetId,
  lists,
  routeIdCounter,
  setActiveSetIdValue,
  takeSnapshotCounters,
  trackIdCounter,
  waypointSetIdCounter,
  wpCounter,
} from './state';
import { garminToEmoji } from './symbols';
import { appendTrack, filterTrackPoints, findTrack, makeTrackRecord } from './tracks';
import type { LatLngLike, SourceEntityCounts, SourceEntityIds, Track, TrackPointData, Waypoint } from './types';
import { restoreWaypointRecord, restoreWaypointSet } from './waypoints';

export const APP_STATE_VERSION = 1;

export interface AppStateMap {
  center: LatLngLike;
  zoom: number;
  /** Name of the base layer; "custom:" and the name for a custom layer. */
  layer: string;
}

export interface AppStateCounters {
  wpCounter: number;
  trackIdCounter: number;
  routeIdCounter: number;
  waypointSetIdCounter: number;
}

export interface AppStateWaypointSet {
  id: number;
  name: string;
  visible: boolean;
}

interface StoredMeta {
  createdAt: string | null;
  updatedAt: string | null;
  source: string;
  syncedAt: string | null;
}

export interface AppStateWaypoint extends StoredMeta {
  id: string;
  lat: number;
  lng: number;
  name: string;
  desc: string;
  icon: string;
  color: string;
  radius: number;
  num: number;
  setId: number | null;
}

export interface AppStateTrack extends StoredMeta {
  id: number;
  name: string;
  color: string;
  width: number;
  pointSize: number;
  points: LatLngLike[];
  pointsData: TrackPointData[];
  visible: boolean;
}

export interface AppStateRoute extends StoredMeta {
  id: number;
  name: string;
  color: string;
  width: number;
  dashArray: string;
  points: LatLngLike[];
  labels: string[];
  pointRadii: number[];
  pointWaypointIds: (string | null)[];
  visible: boolean;
}

export interface AppStateGpxFile extends StoredMeta {
  id: string;
  name: string;
  content: string;
  importedAt: string | null;
}

export interface AppStateSourceFile {
  id: string;
  key: string;
  name: string;
  path: string | null;
  format: string;
  importedAt: string;
  updatedAt: string;
  source: string;
  entityCounts: SourceEntityCounts;
  entityIds: SourceEntityIds;
}

/** The snapshot as this program writes it: every key present. */
export interface AppState {
  version: typeof APP_STATE_VERSION;
  map: AppStateMap;
  counters: AppStateCounters;
  waypointSets: AppStateWaypointSet[];
  activeSetId: number | null;
  waypoints: AppStateWaypoint[];
  tracks: AppStateTrack[];
  routes: AppStateRoute[];
  settings: Partial<DisplaySettings>;
  gpxFiles: AppStateGpxFile[];
  loadedSourceFiles: AppStateSourceFile[];
}

/** What the map view offers the snapshot; installed once by the document start-up. */
export interface SnapshotMapHooks {
  /** Centre, zoom and base-layer name as shown; null while there is no map. */
  view(): AppStateMap | null;
  /** Switches the base layer; a name the map does not know leaves it as it is. */
  setLayer(name: string): void;
  setView(center: LatLngLike, zoom: number): void;
  /** Calls `handler` at every end of a map move. */
  onMoveEnd(handler: () => void): void;
}

/** The view written when there is no map (the map view's own start). */
export const DEFAULT_MAP_VIEW: Readonly<AppStateMap> = Object.freeze({
  center: Object.freeze({ lat: 55.75, lng: 37.62 }),
  zoom: 10,
  layer: 'OpenStreetMap',
});

let mapHooks: SnapshotMapHooks | null = null;

/** What the settings window offers the snapshot; installed once by the document start-up. */
export interface SnapshotSettingsHooks {
  /** The settings as the window shows them. */
  read(): DisplaySettings;
  /** Sets the values a snapshot holds (unusable ones are left as they are). */
  apply(settings: Record<string, unknown>): void;
}

let settingsHooks: SnapshotSettingsHooks | null = null;

export function setSnapshotSettingsHooks(hooks: SnapshotSettingsHooks | null): void {
  settingsHooks = hooks;
}

/** Without a settings window (units of the model alone) a snapshot carries no settings. */
function currentSettings(): Partial<DisplaySettings> {
  return settingsHooks?.read() ?? {};
}

export function setSnapshotMapHooks(hooks: SnapshotMapHooks | null): void {
  mapHooks = hooks;
}

export function snapshotMapHooks(): SnapshotMapHooks | null {
  return mapHooks;
}

// ---- collecting ----

function textOrNull(value: unknown): string | null {
  return typeof value === 'string' && value !== '' ? value : null;
}

function sourceText(value: unknown): string {
  return typeof value === 'string' && value !== '' ? value : SOURCE_DESKTOP;
}

function storedMeta(record: { createdAt?: unknown; updatedAt?: unknown; source?: unknown; syncedAt?: unknown }): StoredMeta {
  return {
    createdAt: textOrNull(record.createdAt),
    updatedAt: textOrNull(record.updatedAt),
    source: sourceText(record.source),
    syncedAt: textOrNull(record.syncedAt),
  };
}

/** A symbol name from a GPS file is written as the symbol it stands for. */
function storedIcon(icon: unknown): string {
  const text = typeof icon === 'string' ? icon : '';
  return text.length > 2 ? garminToEmoji(text) : text;
}

function plainPoints(points: readonly LatLngLike[] | undefined): LatLngLike[] {
  return (points ?? []).map((p) => ({ lat: p.lat, lng: p.lng }));
}

function radiusNumber(value: unknown): number {
  return parseStrictNumber(value) ?? 0;
}

function currentMapView(): AppStateMap {
  let view: AppStateMap | null = null;
  try {
    view = mapHooks?.view() ?? null;
  } catch (error) {
    console.warn('Reading the map view failed:', error);
  }
  if (!view || !Number.isFinite(view.center?.lat) || !Number.isFinite(view.center?.lng) || !Number.isFinite(view.zoom)) {
    return { center: { ...DEFAULT_MAP_VIEW.center }, zoom: DEFAULT_MAP_VIEW.zoom, layer: view?.layer || DEFAULT_MAP_VIEW.layer };
  }
  return { center: { lat: view.center.lat, lng: view.center.lng }, zoom: view.zoom, layer: view.layer || DEFAULT_MAP_VIEW.layer };
}

function collectTrack(t: Track, withPoints: boolean): AppStateTrack {
  ensureTrackMeta(t);
  return {
    id: t.id,
    name: t.name,
    color: t.color,
    width: t.width,
    pointSize: t.pointSize,
    points: withPoints ? plainPoints(t.points) : [],
    pointsData: withPoints && Array.isArray(t.pointsData) ? t.pointsData : [],
    visible: t.visible !== false,
    ...storedMeta(t),
  };
}

/**
 * The whole working state as a new object. Completing the metadata of the records (without
 * touching) is its only effect; tracks still being drawn for the first time are left out.
 */
export function collectState(): AppState {
  return collectStateOf(true).state;
}

/**
 * The snapshot with no waypoint entries and empty point lists in its tracks, with the waypoints
 * and the track records those entries stand for (in order): the snapshot text writes them itself.
 */
export function collectStateWithoutLists(): { state: AppState; tracks: Track[]; waypoints: readonly Waypoint[] } {
  return { ...collectStateOf(false, false), waypoints: lists.waypoints.slice() };
}

/** A waypoint's snapshot entry (its metadata completed first). */
export function waypointEntry(wp: Waypoint): AppStateWaypoint {
  const d = ensureWaypointMeta(wp.wpData);
  return {
    id: d.id,
    lat: d.lat,
    lng: d.lng,
    name: d.name,
    desc: d.desc,
    icon: storedIcon(d.icon),
    color: d.color,
    radius: d.radius,
    num: d.num,
    setId: wp.setId,
    ...storedMeta(d),
  };
}

function collectStateOf(withPoints: boolean, withWaypoints = true): { state: AppState; tracks: Track[] } {
  const waypoints: AppStateWaypoint[] = withWaypoints ? lists.waypoints.map(waypointEntry) : [];
  const sourceTracks = lists.tracks.filter((t) => !t.isNew);
  const tracks: AppStateTrack[] = sourceTracks.map((t) => collectTrack(t, withPoints));
  const routes: AppStateRoute[] = lists.routes.map((r) => {
    ensureRouteMeta(r);
    return {
      id: r.id,
      name: r.name,
      color: r.color,
      width: r.width,
      dashArray: typeof r.dashArray === 'string' ? r.dashArray : '',
      points: plainPoints(r.points),
      labels: Array.isArray(r.labels) ? [...r.labels] : [],
      pointRadii: Array.isArray(r.pointRadii) ? r.pointRadii.map(radiusNumber) : [],
      pointWaypointIds: Array.isArray(r.pointWaypointIds) ? r.pointWaypointIds.map((id) => id ?? null) : [],
      visible: r.visible !== false,
      ...storedMeta(r),
    };
  });
  const gpxFiles: AppStateGpxFile[] = lists.gpxFiles.map((g) => {
    ensureImportedGpxMeta(g);
    return { id: g.id, name: g.name, content: g.content, importedAt: textOrNull(g.importedAt), ...storedMeta(g) };
  });
  const loadedSourceFiles: AppStateSourceFile[] = lists.sources.map((s) => ({
    id: s.id,
    key: s.key,
    name: s.name,
    path: s.path ?? null,
    format: s.format,
    importedAt: s.importedAt,
    updatedAt: s.updatedAt,
    source: sourceText(s.source),
    entityCounts: { waypoints: s.entityCounts.waypoints, tracks: s.entityCounts.tracks, routes: s.entityCounts.routes },
    entityIds: {
      waypoints: [...s.entityIds.waypoints],
      tracks: [...s.entityIds.tracks],
      routes: [...s.entityIds.routes],
      gpxFiles: [...s.entityIds.gpxFiles],
    },
  }));
  const state: AppState = {
    version: APP_STATE_VERSION,
    map: currentMapView(),
    counters: { wpCounter, trackIdCounter, routeIdCounter, waypointSetIdCounter },
    waypointSets: lists.sets.map((s) => ({ id: s.id, name: s.name, visible: s.visible })),
    activeSetId: activeSetId ?? null,
    waypoints,
    tracks,
    routes,
    settings: currentSettings(),
    gpxFiles,
    loadedSourceFiles,
  };
  return { state, tracks: sourceTracks };
}

// ---- reading and applying ----

type Loose = Record<string, unknown>;

function isObject(value: unknown): value is Loose {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function objectsOf(value: unknown): Loose[] {
  return Array.isArray(value) ? value.filter(isObject) : [];
}

/** A snapshot text this program can apply: JSON, an object, version 1. Anything else is null. */
export function parseAppState(text: unknown): Loose | null {
  if (typeof text !== 'string' || text === '') return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  return isObject(value) && value.version === APP_STATE_VERSION ? value : null;
}

function integerOrNull(value: unknown): number | null {
  return typeof value === 'number' && Number.isInteger(value) ? value : null;
}

function applySets(state: Loose, counters: Loose): void {
  const sets = objectsOf(state.waypointSets);
  if (sets.length > 0) {
    for (const entry of sets) restoreWaypointSet({ id: entry.id, name: entry.name, visible: entry.visible });
    setActiveSetIdValue(integerOrNull(state.activeSetId) ?? lists.sets[0].id);
    takeSnapshotCounters({ waypointSetIdCounter: counters.waypointSetIdCounter });
  }
  // also when the snapshot has none: the selector still shows the sets that were cleared
  modelEvents.emit('setsChanged');
}

function applyWaypoints(state: Loose, counters: Loose): void {
  for (const entry of objectsOf(state.waypoints)) {
    const wp = restoreWaypointRecord(entry);
    if (wp) modelEvents.emit('waypointRestored', { waypoint: wp, hadCircle: wp.wpData.radius > 0 });
  }
  takeSnapshotCounters({ wpCounter: counters.wpCounter });
  modelEvents.emit('waypointsChanged');
}

function applyTrackEntry(entry: Loose): void {
  const kept = filterTrackPoints(Array.isArray(entry.points) ? entry.points : [], Array.isArray(entry.pointsData) ? entry.pointsData : []);
  if (kept.points.length < 2) return;
  const track = makeTrackRecord(kept.points, entry.name, {
    // A duplicate id takes the next free one, so lookups by id stay unambiguous.
    id: findTrack(entry.id) ? undefined : entry.id,
    color: entry.color,
    width: entry.width,
    pointSize: entry.pointSize,
    visible: entry.visible,
    createdAt: entry.createdAt,
    updatedAt: entry.updatedAt,
    source: entry.source,
    syncedAt: entry.syncedAt,
  });
  // No point data stays no point data, instead of one empty record per point.
  track.pointsData = Array.isArray(entry.pointsData) && entry.pointsData.length > 0 ? kept.pointsData : [];
  appendTrack(track);
  modelEvents.emit('trackAdded', track);
}

function applyTracks(state: Loose, counters: Loose): void {
  for (const entry of objectsOf(state.tracks)) applyTrackEntry(entry);
  takeSnapshotCounters({ trackIdCounter: counters.trackIdCounter });
  modelEvents.emit('tracksChanged');
}

/** A route's points as stored, with positions that are not numbers dropped together with their list entries. */
function routeLists(entry: Loose): { points: LatLngLike[]; labels: unknown[]; radii: unknown[]; ids: unknown[] } {
  const points: LatLngLike[] = [];
  const labels: unknown[] = [];
  const radii: unknown[] = [];
  const ids: unknown[] = [];
  const given = Array.isArray(entry.points) ? entry.points : [];
  const at = (list: unknown, i: number) => (Array.isArray(list) ? list[i] : undefined);
  given.forEach((p, i) => {
    if (!isObject(p)) return;
    const lat = typeof p.lat === 'number' ? p.lat : NaN;
    const lng = typeof p.lng === 'number' ? p.lng : NaN;
    if (!Number.isFinite(lat) || !Number.isFinite(lng)) return;
    points.push({ lat, lng });
    labels.push(at(entry.labels, i));
    radii.push(at(entry.pointRadii, i));
    ids.push(at(entry.pointWaypointIds, i));
  });
  return { points, labels, radii, ids };
}

function applyRoutes(state: Loose, counters: Loose): void {
  for (const entry of objectsOf(state.routes)) {
    const { points, labels, radii, ids } = routeLists(entry);
    const route = makeRouteRecord(points, entry.name, labels, {
      id: findRoute(entry.id) ? undefined : entry.id,
      color: entry.color,
      width: entry.width,
      dashArray: typeof entry.dashArray === 'string' ? entry.dashArray : '',
      pointRadii: radii,
      pointWaypointIds: ids,
      visible: entry.visible,
      createdAt: entry.createdAt,
      updatedAt: entry.updatedAt,
      source: entry.source,
      syncedAt: entry.syncedAt,
    });
    appendRoute(route);
    modelEvents.emit('routeAdded', route);
  }
  takeSnapshotCounters({ routeIdCounter: counters.routeIdCounter });
  modelEvents.emit('routesChanged');
}

function applySourceFiles(state: Loose): void {
  for (const entry of objectsOf(state.loadedSourceFiles)) {
    const record = makeLoadedSourceRecord({
      ...entry,
      format: normalizeFileFormat(entry.name, entry.format),
    } as Parameters<typeof makeLoadedSourceRecord>[0]);
    putLoadedSourceFile(record);
  }
  modelEvents.emit('sourceFilesChanged');
}

function applyMap(state: Loose): void {
  const map = state.map;
  if (!mapHooks || !isObject(map)) return;
  const layer = typeof map.layer === 'string' ? map.layer : '';
  const current = mapHooks.view()?.layer ?? '';
  if (layer !== '' && layer !== current) mapHooks.setLayer(layer);
  const center = isObject(map.center) ? map.center : null;
  const lat = center?.lat;
  const lng = center?.lng;
  if (typeof lat === 'number' && typeof lng === 'number' && Number.isFinite(lat) && Number.isFinite(lng) && typeof map.zoom === 'number' && Number.isFinite(map.zoom)) {
    mapHooks.setView({ lat, lng }, map.zoom);
  }
}

/**
 * Replaces the whole working state with a snapshot, in this order: clear, sets, waypoints,
 * tracks, routes, settings, stored GPX documents, source registry, map. A section the snapshot
 * lacks stays empty. No undo entries are made. A throw part-way leaves what was applied so far
 * (callers log it). False, with nothing changed, when `state` is not an object.
 */
export function applyState(state: unknown): boolean {
  if (!isObject(state)) return false;
  applying = true;
  try {
    applyObject(state);
  } finally {
    applying = false;
  }
  return true;
}

let applying = false;

/**
 * True while a snapshot replaces the working state: the removals and additions it emits are
 * not edits (so, for one, sync does not take them for deletions).
 */
export function isApplyingSnapshot(): boolean {
  return applying;
}

function applyObject(state: Loose): void {
  const counters = isObject(state.counters) ? state.counters : {};
  applyBeforeTracks(state, counters);
  applyTracks(state, counters);
  applyAfterTracks(state, counters);
}

function applyBeforeTracks(state: Loose, counters: Loose): void {
  clearDataForSnapshot();
  applySets(state, counters);
  applyWaypoints(state, counters);
}

function applyAfterTracks(state: Loose, counters: Loose): void {
  applyRoutes(state, counters);
  if (isObject(state.settings)) settingsHooks?.apply(state.settings);
  for (const entry of objectsOf(state.gpxFiles)) addImportedGpxFile(entry);
  applySourceFiles(state);
  applyMap(state);
}

/** A snapshot being applied in steps: its tracks, handed in later, in order. */
export interface StagedSnapshot {
  /** Applies the next track entries (as they stand in the snapshot's `tracks`). */
  addTracks(entries: readonly unknown[]): void;
  /** After the last entry: the track counter as the snapshot gives it. */
  finish(): void;
}

/**
 * applyState for a snapshot whose tracks come later (the large part of a large session): all
 * else now, so the map is usable, and the tracks through the answer. Once finished, the state is
 * the one applyState of the whole snapshot makes; the other parts never depend on the tracks.
 * Null, with nothing changed, when `state` is not an object.
 */
export function applyStateInSteps(state: unknown): StagedSnapshot | null {
  if (!isObject(state)) return null;
  const counters = isObject(state.counters) ? state.counters : {};
  const step = (run: () => void) => {
    applying = true;
    try {
      run();
    } finally {
      applying = false;
    }
  };
  step(() => {
    applyBeforeTracks(state, counters);
    // the track counter as the clearing left it, so the held-back tracks take their ids as in one go
    const afterClear = trackIdCounter;
    applyAfterTracks(state, counters);
    takeSnapshotCounters({ trackIdCounter: afterClear });
    for (const entry of objectsOf(state.tracks)) applyTrackEntry(entry);
  });
  return {
    addTracks: (entries) =>
      step(() => {
        for (const entry of entries) if (isObject(entry)) applyTrackEntry(entry);
        modelEvents.emit('tracksChanged');
      }),
    finish: () =>
      step(() => {
        takeSnapshotCounters({ trackIdCounter: counters.trackIdCounter });
        modelEvents.emit('tracksChanged');
      }),
  };
}
