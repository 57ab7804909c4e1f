// Records of the race analysis. Times are milliseconds since 1970 (UTC) or null when a
// point has no usable time; durations are seconds; distances metres; speeds m/s.
import type { Route, TimeZoneOffset, Track } from '../model';

/** How the race start is chosen. */
export type RrStartMode = 'auto' | 'manual' | 'track';

/** The passage of one route checkpoint, in route order. */
export interface RrCheckpointResult {
  /** Checkpoint index in the route. */
  cpIdx: number;
  /** The route's label, or КП<index + 1> when it has none. */
  label: string;
  /** Track point taken as the passage, −1 when missed. */
  trackIdx: number;
  /** Distance from the checkpoint to that point; Infinity when missed. */
  dist: number;
  /** Capture radius used for this checkpoint. */
  radius: number;
  /** Time of the passage point; null when missed or when that point has no time. */
  time: number | null;
  hit: boolean;
}

/** A standstill that counted: below 1 km/h for at least 30 s. */
export interface RrStop {
  fromIdx: number;
  toIdx: number;
  /** Seconds from the first to the last point of the stop. */
  duration: number;
  /** Position of the stop's first point. */
  lat: number;
  lng: number;
}

/** Figures of the track points from one index to another, both included. */
export interface RrSliceStats {
  dist: number;
  /** Seconds; null unless both end points have times. */
  totalTime: number | null;
  /** totalTime − stopTime; null when totalTime is. */
  moveTime: number | null;
  stopTime: number;
  stops: RrStop[];
  /** dist / totalTime when totalTime > 0, else 0. */
  avgSpeed: number;
  /** dist / moveTime when moveTime > 0, else 0. */
  moveSpeed: number;
  maxSpeed: number;
  elevGain: number;
  elevLoss: number;
  /** Straight distance ÷ dist × 100; 100 when dist is 0. */
  efficiency: number;
  /** Distance from the first point of the slice to its last. */
  straightDist: number;
}

/** One leg between two consecutive taken checkpoints. */
export interface RrLeg extends RrSliceStats {
  /** 1-based. */
  num: number;
  fromLabel: string;
  toLabel: string;
  /** Track indices of the two passages. */
  fromIdx: number;
  toIdx: number;
}

/** The race report record shown by the panel, the charts, the timeline and the map overlays. */
export interface RrData {
  track: Track;
  route: Route;
  /** Every checkpoint, in route order. */
  cpHits: RrCheckpointResult[];
  /** The taken checkpoints, in route order (which is also the order of passage). */
  hitCPs: RrCheckpointResult[];
  segments: RrLeg[];
  /** From the race start index to the race end index. */
  overall: RrSliceStats;
  /** End time − start time when both exist, else overall.totalTime; may be negative (shown as "—"). */
  raceTimeSec: number | null;
  /** Labels of the missed checkpoints, in route order. */
  missedCPs: string[];
  raceStartIdx: number;
  raceEndIdx: number;
  raceStartTime: number | null;
  /** The default radius the report was made with. */
  radius: number;
}

/** Minutes to add to a local time to get UTC (Date#getTimezoneOffset's convention). */
export type RrTimeZoneOffset = TimeZoneOffset;
