// The undo kinds the model can carry out on its own records; the tools add the kinds that
// need their state ("addRoutePoint", "cancelRouteBuild", "cancelTrackTool").
import { undoAddTrackPoint, undoSplitTrack, undoTrackGeometry } from './tracks';
import { registerUndoHandler } from './undo';
import { undoAddWaypoint, undoDeleteWaypoint } from './waypoints';

export function installModelUndoHandlers(): void {
  registerUndoHandler('addWaypoint', undoAddWaypoint);
  registerUndoHandler('deleteWaypoint', undoDeleteWaypoint);
  registerUndoHandler('addTrackPoint', undoAddTrackPoint);
  registerUndoHandler('trackGeometry', undoTrackGeometry);
  registerUndoHandler('splitTrack', undoSplitTrack);
}
