// Tells the shell what working data exists (the first-run guide stays away once there is any).
import { setShellHooks } from '../shell/hooks';
import type { WorkingDataCounts } from '../shell/onboarding-rule';
import { importedGpxFiles, loadedSourceFiles, routes, tracks, waypoints } from '../model';

export function workingDataCounts(): WorkingDataCounts {
  return {
    waypoints: waypoints.length,
    tracks: tracks.length,
    routes: routes.length,
    gpxFiles: importedGpxFiles.length,
    sourceFiles: loadedSourceFiles.length,
  };
}

export function installWorkspaceShellHooks(): void {
  setShellHooks({ workingDataCounts });
}
