// Tells the shell what working data exists (the first-run guide stays away once there is any).
import { setShellHooks } from '../shell/hooks';
import type { WorkingDataCounts } from '../shell/onboarding-rule';
import { lists } from './state';

export function workingDataCounts(): WorkingDataCounts {
  return {
    waypoints: lists.waypoints.length,
    tracks: lists.tracks.length,
    routes: lists.routes.length,
    gpxFiles: lists.gpxFiles.length,
    sourceFiles: lists.sources.length,
  };
}

export function installModelShellHooks(): void {
  setShellHooks({ workingDataCounts });
}
