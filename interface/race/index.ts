// The race analysis's public surface. The presentation and the track window import from here.
export type {
  RrCheckpointResult,
  RrData,
  RrLeg,
  RrSliceStats,
  RrStartMode,
  RrStop,
  RrTimeZoneOffset,
} from './types';

export {
  RR_FALLBACK_RADIUS,
  RR_MIN_STOP_SEC,
  RR_STOP_SPEED_MPS,
  rrAnalyzeSlice,
  rrCheckpointLabel,
  rrMatchTrackToRoute,
} from './analysis';
export type { RrTimeOptions } from './analysis';

export {
  RR_MSG_NO_CHECKPOINT,
  RR_MSG_NO_ROUTE,
  RR_MSG_NO_TRACK,
  rrBuildReport,
  rrManualStartTime,
  rrOnlyOneCheckpointMessage,
  rrRaceStart,
} from './report';
export type { RrManualTime, RrRaceStart, RrReportInput, RrReportResult } from './report';

export { rrHasTimedPoint, rrPointTime, rrTrackTimes } from './time';
export { RR_DASH, rrFmtDist, rrFmtSpeed, rrFmtTime } from './format';
export { RR_FAST_FACTOR, RR_SLOW_FACTOR, rrLegChartSpeeds, rrLegPaceClasses, rrPaceClasses } from './pace';
export type { RrPace } from './pace';
export {
  RR_NO_ROUTES,
  RR_NO_TIMED_TRACKS,
  rrReadRadius,
  rrReadStartMode,
  rrReadTimeField,
  rrRouteChoices,
  rrTrackChoices,
} from './inputs';
export type { RrChoice } from './inputs';
export { rrData, setRrData } from './current';
