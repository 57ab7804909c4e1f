// What the model tells the views when it changes records behind their back (removal, undo, a
// snapshot applied). Each view subscribes to the events it draws; the model imports no view.
import { createEventBus } from './event-bus';
import type { ImportedGpxFile, Route, Track, Waypoint } from './types';

export interface ModelEvents {
  /** A waypoint left the model: take its marker and circle off the map. */
  waypointRemoved: Waypoint;
  /** A removed waypoint is back: put its marker on the map, and its circle when it had one. */
  waypointRestored: { waypoint: Waypoint; hadCircle: boolean };
  /** Waypoint list or membership changed: redraw the table (which redraws the set selector). */
  waypointsChanged: void;
  /** Sets, their names, visibility or the active set changed: redraw the set selector. */
  setsChanged: void;
  /** A track left the list: take its line and markers off the map, forget it wherever it is held. */
  trackRemoved: Track;
  /** A track is back in the list: draw it unless hidden and select it. */
  trackRestored: Track;
  /** A track's points changed without its editor: redraw line and markers, refresh open panels. */
  trackGeometryChanged: Track;
  /** A track joined the list without its tool (a snapshot applied): draw it unless hidden, select nothing. */
  trackAdded: Track;
  /** The track list changed: redraw it. */
  tracksChanged: void;
  /** A route left the list: take its line off the map. */
  routeRemoved: Route;
  /** A route joined the list without its builder (a snapshot applied): draw it unless hidden. */
  routeAdded: Route;
  /** The route list changed: redraw it. */
  routesChanged: void;
  /** A stored GPX document was deleted (not by a snapshot's clearing). */
  gpxFileRemoved: ImportedGpxFile;
  /** The registry of opened files changed: redraw its list. */
  sourceFilesChanged: void;
}

/** The one bus of model events. */
export const modelEvents = createEventBus<ModelEvents>();
