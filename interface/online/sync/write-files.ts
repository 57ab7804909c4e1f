// Leaves the pulled data in the working directory as GPX files, one per set, track, route and
// stored document. Outside the host, or without a working directory, nothing is written.
import { syncGpxFiles, type PulledState } from '../../files';
import { joinPath } from '../../shell/dialog-paths';
import { hostBridge } from '../../shell/host';
import { getWorkingDirectory, stateRouteAvailable, writeStateText } from '../../workspace';
import type { Loose } from './loose';
import type { SyncKinds } from './merge';

/**
 * Writes one file after another, each built just before its write, so the page is not held for
 * the whole set (50 tracks of 10,000 points make 60 MiB of GPX). In the host the text goes as the
 * body of the app scheme's file route rather than inside the bridge's JSON. The first failure
 * stops the rest and is only logged.
 */
export async function writeSyncFiles(state: Loose, kinds: SyncKinds): Promise<number> {
  const files = hostBridge()?.files;
  const folder = getWorkingDirectory();
  const direct = stateRouteAvailable();
  if (folder === null || (!direct && typeof files?.writeTextFile !== 'function')) return 0;
  const write = (path: string, text: string) => (direct ? writeStateText(path, text) : files!.writeTextFile!.call(files, path, text));
  // The pull that called this finishes first (status, toast); the files come after.
  await new Promise((resolve) => setTimeout(resolve, 0));
  let written = 0;
  try {
    for (const file of syncGpxFiles(state as PulledState, { waypoints: kinds.waypoints, tracks: kinds.tracks, routes: kinds.routes, gpxFiles: kinds.gpx })) {
      await write(joinPath(folder, file.path), file.content);
      written++;
    }
  } catch (error) {
    console.warn('Failed to save synced GPX files:', error);
  }
  return written;
}
