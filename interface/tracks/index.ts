// The track tool's logic: the public surface the track, route, player and ruler layers call.
export {
  distanceFromStart,
  getTrackSegmentInsertIndex,
  insertPointAt,
  isPointIndex,
  nearestPointIndex,
  pathMeters,
  removePointAt,
  reversePoints,
  routeLen,
  splitNames,
  splitSlices,
  trackLen,
} from './geometry';
export type { SplitSlices, TrackGeometry, XY } from './geometry';

export {
  DEFAULT_TRACK_LINE_COLOR,
  isLargeTrack,
  needsMarkerSyncOnMapMove,
  padBounds,
  planTrackMarkers,
  TRACK_EDIT_DASH,
  TRACK_EDIT_MARKER_RADIUS,
  TRACK_LINE_OPACITY,
  TRACK_LINE_SMOOTH_FACTOR,
  TRACK_MARKER_BOUNDS_PAD,
  TRACK_MARKER_DETAIL_ZOOM,
  TRACK_MARKER_FULL_RENDER_LIMIT,
  TRACK_POINT_TOOLTIP_OPTIONS,
  trackLineStyle,
  trackLineWidth,
  trackMarkerStyle,
  trackPointSize,
  trackUsesViewportMarkers,
} from './markers';
export type { BoundsLike, MarkerEditState, MarkerTrack, MarkerView, TrackLineStyle, TrackMarkerPlan, TrackMarkerStyle } from './markers';

export {
  checkpointArrows,
  checkpointLegText,
  checkpointPositionText,
  fixed,
  formatDurationMinutes,
  formatPointCount,
  routeBuildFigures,
  routeBuildRowText,
  routeSummary,
  syncTitle,
  trackBuildFigures,
  trackEditButtons,
  trackListMeta,
  trackPointTooltipHtml,
  trackPointTooltipLines,
  trackTimingLine,
  wholeDegrees,
} from './format';
export type { ListTag, TrackBuildFigures, TrackEditButtons } from './format';

export * from './track-session';

export {
  appendCheckpoint,
  cloneRouteState,
  moveCheckpoint,
  normalizeRouteLists,
  removeCheckpoint,
  reorderRoutePoint,
  restoreRouteState,
  ROUTE_DASH_CHOICES,
  ROUTE_LINE_OPACITY,
  routeDashChoice,
  routeLineStyle,
  setCheckpointLabel,
  setCheckpointRadius,
} from './route-edit';
export type { CheckpointOptions, RouteStateCopy } from './route-edit';

export * from './route-session';

export {
  createTrackPlayer,
  MSG_PLAYER_NOTHING_TICKED,
  MSG_PLAYER_PAUSED,
  MSG_PLAYER_RESUMED,
  playerFinishedMessage,
  playerMarkerIcon,
  playerInterval,
  playerSpeedLabel,
  playerStartedMessage,
  playerState,
  readPlayerSpeed,
  TRACK_PLAYER_BASE_INTERVAL,
  TRACK_PLAYER_MAX_SPEED,
  TRACK_PLAYER_MIN_SPEED,
} from './player';
export type { PlayerMarkers, PlayerState, TrackPlayer, TrackPlayerEngine, TrackPlayerOptions } from './player';

export {
  addRulerPoint,
  clearRuler,
  MSG_RULER_EMPTIED,
  MSG_RULER_NEEDS_TWO,
  MSG_RULER_UNDONE,
  RULER_COLOR,
  RULER_LEG_STYLE,
  RULER_POINT_STYLE,
  rulerLegLabel,
  rulerLegs,
  rulerPanelTexts,
  rulerPanelVisible,
  rulerPoints,
  rulerSummaryMessage,
  rulerTotalDist,
  saveRulerAsTrackRecord,
  startRulerFrom,
  undoRulerPoint,
} from './ruler';
export type { RulerLeg } from './ruler';
