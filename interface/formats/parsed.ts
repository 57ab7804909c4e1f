// What the readers return: plain records, ready for the model's constructors. Nothing
// here refers to model state; names left empty and values left null take the model's
// defaults when the records are applied (numbering, palette, settings).
import type { LatLngLike, TrackPointData } from '../model';

export interface ParsedWaypoint {
  lat: number;
  lng: number;
  /** "" → the "wp" + number default. Imported names are kept whole. */
  name: string;
  desc: string;
  /** null → the default icon. */
  icon: string | null;
  /** #rrggbb, or null → the colour setting. */
  color: string | null;
  /** Metres, or null → the default-radius setting. */
  radius: number | null;
}

export interface ParsedTrack {
  /** "" → "Трек " + the id the track gets. */
  name: string;
  /** null → the track palette. */
  color: string | null;
  width: number;
  pointSize: number;
  points: LatLngLike[];
  /** Parallel to `points`. */
  pointsData: TrackPointData[];
}

export interface ParsedRoute {
  /** "" → "Маршрут " + the id the route gets. */
  name: string;
  /** null → the route palette. */
  color: string | null;
  width: number;
  dashArray: string;
  points: LatLngLike[];
  labels: string[];
  /** The checkpoint's own radius (0: none); linking may fill it from a waypoint. */
  pointRadii: number[];
  /** The link the file names itself; linking fills the rest. */
  pointWaypointIds: (string | null)[];
}

export interface GpxParseResult {
  waypoints: ParsedWaypoint[];
  tracks: ParsedTrack[];
  routes: ParsedRoute[];
  /** wpt elements whose position could not be used. */
  skippedWaypoints: number;
  /** trkpt elements left out for bad coordinates (the track toast reports them). */
  skippedTrackPoints: number;
  /** rtept elements left out for bad coordinates. */
  skippedRoutePoints: number;
  /** trk and rte elements that kept fewer than 2 points. */
  droppedTracks: number;
  droppedRoutes: number;
}

export interface WptParseResult {
  waypoints: ParsedWaypoint[];
  /** Lines after the header that gave no waypoint. */
  skipped: number;
}

export interface PltParseResult {
  tracks: ParsedTrack[];
  droppedTracks: number;
}

export interface RteParseResult {
  routes: ParsedRoute[];
  droppedRoutes: number;
}
