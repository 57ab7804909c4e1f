// The model's public surface. Other subsystems import from here only.

export type {
  EntityMeta,
  ImportedGpxFile,
  LatLngLike,
  LoadedSourceFile,
  Route,
  RouteStateCopy,
  RouteView,
  SourceEntityCounts,
  SourceEntityIds,
  Track,
  TrackGeometrySnapshot,
  TrackPointData,
  TrackView,
  UndoEntry,
  UndoEntryOf,
  UndoKind,
  Waypoint,
  WaypointData,
  WaypointSet,
  WaypointView,
} from './types';

export {
  activeSetId,
  hasAnyData,
  importedGpxFiles,
  loadedSourceFiles,
  raiseWpCounter,
  resetCountersForSnapshot,
  resetWpCounter,
  resetWpCounterIfEmpty,
  routeIdCounter,
  routes,
  takeSnapshotCounters,
  trackIdCounter,
  tracks,
  waypointSetIdCounter,
  waypointSets,
  waypoints,
  wpCounter,
} from './state';
export type { CounterValues } from './state';

export { modelEvents } from './events';
export type { ModelEvents } from './events';
export { createEventBus } from './event-bus';
export type { EventBus, Listener } from './event-bus';

export {
  ensureImportedGpxMeta,
  ensureRouteMeta,
  ensureTrackMeta,
  ensureWaypointMeta,
  getIsoNow,
  makeEntityId,
  normalizeIso,
  SOURCE_DESKTOP,
  touchRoute,
  touchTrack,
  touchWaypoint,
} from './meta';
export type { LooseMeta, MetaOptions } from './meta';

export {
  calcBearing,
  distanceMeters,
  EARTH_RADIUS_M,
  FIT_PADDING_PX,
  fitToLatLngs,
  formatDm,
  formatMapCoord,
  INVALID_COORDINATES_MESSAGE,
  isValidLatLng,
  parseCoordinateInput,
  parseLatLngFields,
  pathLengthMeters,
} from './geo';
export type { FitRequest } from './geo';

export {
  csvField,
  cutWaypointName,
  escapeHtml,
  escapeXml,
  normalizeText,
  parsePositiveNumber,
  splitCsvLine,
  WAYPOINT_NAME_MAX,
} from './text';
export { parseStrictInteger, parseStrictNumber } from './numbers';
export { localTimeZoneOffset, localToUtc, parseIsoTime } from './iso-time';
export type { TimeZoneOffset } from './iso-time';
export type { DisplaySettings } from './settings';

export {
  addWaypointRecord,
  clampRadius,
  clearWaypointList,
  clearWaypointRecords,
  clearWaypointSets,
  createWaypointSet,
  DEFAULT_WAYPOINT_COLOR,
  DEFAULT_WAYPOINT_ICON,
  DEFAULT_WAYPOINT_RADIUS,
  deleteWaypointRecord,
  ensureActiveSet,
  findWaypointById,
  findWaypointByNum,
  findWaypointSet,
  FIRST_SET_NAME,
  getActiveSet,
  getActiveSetWaypoints,
  isOrphanWaypoint,
  readDefaultRadius,
  removeWaypointRecord,
  removeWaypointRecords,
  removeWaypointSetRecord,
  renameWaypointSetRecord,
  restoreWaypointRecord,
  restoreWaypointSet,
  setActiveSet,
  setWaypointSetVisibility,
  UNDO_ADD_WAYPOINT_MESSAGE,
  UNDO_DELETE_WAYPOINT_PREFIX,
} from './waypoints';
export type { StoredWaypoint, WaypointDefaults, WaypointExtra } from './waypoints';

export {
  appendTrack,
  applyTrackGeometrySnapshot,
  clearTracks,
  DEFAULT_TRACK_POINT_SIZE,
  DEFAULT_TRACK_WIDTH,
  filterTrackPoints,
  findTrack,
  insertTrackAt,
  restoreTrackRecordAt,
  makeTrackRecord,
  removeTrackRecord,
  snapshotTrackGeometry,
  TRACK_PALETTE,
  trackPaletteColor,
  UNDO_ADD_TRACK_POINT_MESSAGE,
  UNDO_SPLIT_TRACK_MESSAGE,
  UNDO_TRACK_GEOMETRY_MESSAGE,
} from './tracks';
export type { TrackOptions } from './tracks';

export {
  appendRoute,
  clearRoutes,
  DEFAULT_ROUTE_DASH,
  DEFAULT_ROUTE_WIDTH,
  defaultCheckpointLabel,
  findRoute,
  findWaypointForRoutePoint,
  getRoutePointRadius,
  makeRouteRecord,
  normalizeRoutePointRadii,
  normalizeRoutePointWaypointIds,
  removeRouteRecord,
  restoreRouteRecordAt,
  ROUTE_PALETTE,
  ROUTE_POINT_MATCH_DISTANCE_M,
  routePaletteColor,
  routeWidth,
} from './routes';
export type { RouteOptions } from './routes';

export {
  addImportedGpxFile,
  clearImportedGpxFiles,
  clearLoadedSourceFiles,
  findLoadedSourceFile,
  makeImportedGpxRecord,
  makeLoadedSourceRecord,
  makeSourceKey,
  normalizeEntityIdList,
  normalizeFileFormat,
  normalizeSourceEntityCounts,
  normalizeSourceEntityIds,
  pruneLoadedSourceFiles,
  putLoadedSourceFile,
  removeImportedGpxFile,
  removeLoadedSourceFile,
} from './files';
export type { SourceFileInput, StoredGpxInput } from './files';

export { MAX_UNDO, NOTHING_TO_UNDO_MESSAGE, pushUndo, registerUndoHandler, setUndoFeedback, undoLastAction, undoStack } from './undo';
export type { UndoHandler } from './undo';

export { installModelUndoHandlers } from './undo-kinds';
export { clearDataForSnapshot } from './reset';

export { DEFAULT_SYMBOL, garminSymbolMap, garminToEmoji } from './symbols';
export {
  APP_STATE_VERSION,
  applyState,
  applyStateInSteps,
  isApplyingSnapshot,
  collectState,
  DEFAULT_MAP_VIEW,
  parseAppState,
  setSnapshotMapHooks,
  setSnapshotSettingsHooks,
  snapshotMapHooks,
} from './snapshot';
export { partText, snapshotParts, snapshotText, waypointEntryText } from './snapshot-text';
export type { NamedText, SnapshotGap, SnapshotPart } from './snapshot-text';
export type {
  AppState,
  AppStateCounters,
  AppStateGpxFile,
  AppStateMap,
  AppStateRoute,
  AppStateSourceFile,
  AppStateTrack,
  AppStateWaypoint,
  AppStateWaypointSet,
  StagedSnapshot,
  SnapshotMapHooks,
  SnapshotSettingsHooks,
} from './snapshot';
export {
  clearDataCounts,
  clearDataItems,
  deleteButtonText,
  deleteClearDataItems,
  gpxImportedText,
  MAIN_SET_NAME,
} from './clear-data';
export type { ClearDataCounts, ClearDataItem } from './clear-data';
