// Leaves the pulled data in the working directory as GPX files, one per set, track, route and
// stored document. Outside the host, or without a working directory, nothing is written.
import { planSyncGpxFiles, type PulledState } from '../../files';
import { joinPath } from '../../shell/dialog-paths';
import { hostBridge } from '../../shell/host';
import { getWorkingDirectory } from '../../workspace';
import type { Loose } from './loose';
import type { SyncKinds } from './merge';

/** Writes one after another; the first failure stops the rest and is only logged. */
export async function writeSyncFiles(state: Loose, kinds: SyncKinds): Promise<number> {
  const files = hostBridge()?.files;
  const folder = getWorkingDirectory();
  if (folder === null || typeof files?.writeTextFile !== 'function') return 0;
  const plan = planSyncGpxFiles(state as PulledState, {
    waypoints: kinds.waypoints,
    tracks: kinds.tracks,
    routes: kinds.routes,
    gpxFiles: kinds.gpx,
  });
  let written = 0;
  try {
    for (const file of plan) {
      await files.writeTextFile.call(files, joinPath(folder, file.path), file.content);
      written++;
    }
  } catch (error) {
    console.warn('Failed to save synced GPX files:', error);
  }
  return written;
}
