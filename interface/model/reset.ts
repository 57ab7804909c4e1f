// Clearing the working data before a snapshot replaces it. The active set id and the set
// counter survive on purpose: the snapshot decides them only when it holds sets.
import { clearImportedGpxFiles, clearLoadedSourceFiles } from './files';
import { clearRoutes } from './routes';
import { resetCountersForSnapshot } from './state';
import { clearTracks } from './tracks';
import { clearWaypointList, clearWaypointSets } from './waypoints';

export function clearDataForSnapshot(): void {
  clearWaypointList();
  clearWaypointSets();
  clearTracks();
  clearRoutes();
  clearImportedGpxFiles();
  clearLoadedSourceFiles();
  resetCountersForSnapshot();
}
