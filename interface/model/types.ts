// Entity records shared by every feature. The model never imports the map library:
// whatever a view draws for a record lives in its `view` slot, whose shape the owning
// view declares by augmenting the empty interfaces below (fields must stay optional,
// because the model creates records with an empty slot).
//
//   declare module '../model/types' {
//     interface WaypointView { marker?: L.Marker; circle?: L.Circle | null }
//   }

/** A WGS 84 position in decimal degrees; Leaflet's LatLng satisfies it. */
export interface LatLngLike {
  lat: number;
  lng: number;
}

/** Synchronisation metadata carried by waypoints, tracks, routes and stored GPX documents. */
export interface EntityMeta {
  createdAt: string;
  updatedAt: string;
  /** "desktop", "android", "ruler" or a tag given by the sync server. */
  source: string;
  /** null: changed here since the last sync, or never synced. */
  syncedAt: string | null;
}

/** The persisted part of a waypoint. */
export interface WaypointData extends EntityMeta {
  id: string;
  name: string;
  desc: string;
  /** A one- or two-code-unit symbol, or a GPS symbol name translated when drawn. */
  icon: string;
  color: string;
  /** Capture radius in metres; 0 means none. */
  radius: number;
  lat: number;
  lng: number;
  /** Display number, unique while the counter is not reset. */
  num: number;
}

/** Filled by the waypoint layer (marker, capture circle, popup, drag state). */
export interface WaypointView {}

/** A waypoint as held in memory: its data, the set it belongs to and what the map drew for it. */
export interface Waypoint {
  wpData: WaypointData;
  /** Owning set; null for an orphan whose set no longer exists. */
  setId: number | null;
  view: WaypointView;
}

export interface WaypointSet {
  id: number;
  name: string;
  visible: boolean;
  /** Runtime membership in set order; changed only through the model's operations. */
  readonly waypoints: readonly Waypoint[];
}

/** What is known about one track point; every field optional. */
export interface TrackPointData {
  ele?: number;
  time?: string;
  name?: string;
  desc?: string;
  hdop?: number;
  vdop?: number;
  pdop?: number;
  sat?: number;
  /** m/s */
  speed?: number;
  /** degrees 0–360 */
  course?: number;
  hr?: number;
  cad?: number;
  temp?: number;
  power?: number;
}

/** Filled by the track layer (line, point markers, editing state). */
export interface TrackView {}

export interface Track extends EntityMeta {
  id: number;
  name: string;
  color: string;
  width: number;
  /** Point marker radius in px; 0 draws no markers. */
  pointSize: number;
  points: LatLngLike[];
  /** Parallel to `points`; may be shorter, a missing entry means nothing is known. */
  pointsData: TrackPointData[];
  visible: boolean;
  /** Set while the track is drawn for the first time; such a track is not persisted. */
  isNew?: boolean;
  view: TrackView;
}

/** Filled by the route layer (line). */
export interface RouteView {}

/** A checkpoint route: `labels`, `pointRadii` and `pointWaypointIds` run parallel to `points`. */
export interface Route extends EntityMeta {
  id: number;
  name: string;
  color: string;
  width: number;
  /** Leaflet dash notation; "" is a solid line. */
  dashArray: string;
  points: LatLngLike[];
  labels: string[];
  /** Metres; 0 means the checkpoint sets no radius of its own. */
  pointRadii: number[];
  pointWaypointIds: (string | null)[];
  visible: boolean;
  view: RouteView;
}

/** A whole GPX document kept for sync and the working directory. */
export interface ImportedGpxFile extends EntityMeta {
  id: string;
  name: string;
  content: string;
  importedAt: string;
}

export interface SourceEntityCounts {
  waypoints: number;
  tracks: number;
  routes: number;
}

export interface SourceEntityIds {
  waypoints: string[];
  /** Track ids as decimal text. */
  tracks: string[];
  /** Route ids as decimal text. */
  routes: string[];
  gpxFiles: string[];
}

/** One entry of the registry of opened files. */
export interface LoadedSourceFile {
  id: string;
  /** format + "::" + path (or name); unique in the registry. */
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

/** Geometry and metadata of a track, taken before an edit so it can be put back. */
export interface TrackGeometrySnapshot {
  points: LatLngLike[];
  pointsData: TrackPointData[];
  updatedAt: string | null;
  source: string;
  /** Restored only when present. */
  syncedAt?: string | null;
}

/** Everything of a route that building can change, as copies (the route builder takes and restores them). */
export interface RouteStateCopy {
  name: string;
  color: string;
  width: number;
  dashArray: string;
  visible: boolean;
  points: LatLngLike[];
  labels: string[];
  pointRadii: number[];
  pointWaypointIds: (string | null)[];
  createdAt: string;
  updatedAt: string;
  source: string;
  syncedAt: string | null;
}

export type UndoEntry =
  | { type: 'addWaypoint'; marker: Waypoint }
  | { type: 'deleteWaypoint'; marker: Waypoint; hadCircle: boolean }
  | { type: 'addTrackPoint'; track: Track }
  | { type: 'addRoutePoint' }
  | { type: 'trackGeometry'; track: Track | null; snapshot: TrackGeometrySnapshot | null }
  | {
      type: 'splitTrack';
      originalTrack: Track | null;
      snapshot: TrackGeometrySnapshot | null;
      originalIndex: number;
      createdTracks: Track[];
    }
  | {
      /** A cancelled drawing, continuation or edit of a track (the track tool installs its undo). */
      type: 'cancelTrackTool';
      tool: 'draw' | 'continue' | 'edit';
      track: Track;
      /** The geometry at the moment of cancelling. */
      drawn: TrackGeometrySnapshot;
      /** What cancelling put back: the geometry from before continuing or editing; null for a new track. */
      start: TrackGeometrySnapshot | null;
      /** List position of a new track, which cancelling removed. */
      index: number;
    }
  | {
      /** A cancelled route build (the route builder installs its undo). */
      type: 'cancelRouteBuild';
      route: Route;
      /** The route at the moment of cancelling. */
      built: RouteStateCopy;
      /** The copy an edit started from (null for a new route, which cancelling removed). */
      editCopy: RouteStateCopy | null;
      index: number;
    };

export type UndoKind = UndoEntry['type'];
export type UndoEntryOf<K extends UndoKind> = Extract<UndoEntry, { type: K }>;
