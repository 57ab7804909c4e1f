// Files named on the program's command line, or handed over by a second start: the host sends their
// paths with the event `open-files` once the page listens. Each goes where a dropped file of its
// kind goes: tracks and waypoints are imported, maps are added to the offline maps.
import { installOfflineMapFromPath, isOfflineMapFileName } from '../maps';
import { hostBridge } from '../shell/host';
import { openModal } from '../shell/modals';
import { lastPathComponent } from '../shell/dialog-paths';
import { openHostFile } from './open-flow';

export const OPEN_FILES_EVENT = 'open-files';

/** The paths of an `open-files` payload; anything else in it is ignored. */
export function namedFilePaths(payload: unknown): string[] {
  const paths = (payload as { paths?: unknown } | null)?.paths;
  return Array.isArray(paths) ? paths.filter((p): p is string => typeof p === 'string' && p !== '') : [];
}

/** One after another, in the order named, so the imports and their toasts keep that order. */
export async function openNamedFiles(paths: readonly string[]): Promise<void> {
  for (const path of paths) {
    if (isOfflineMapFileName(lastPathComponent(path))) {
      openModal('modal-offline');
      await installOfflineMapFromPath(path).catch((error) => console.warn(`Adding the map ${path} failed:`, error));
    } else {
      await openHostFile(path);
    }
  }
}

let queue: Promise<void> = Promise.resolve();

export function installNamedFiles(): void {
  const host = hostBridge();
  if (!host?.listen) return;
  void host.listen.call(host, OPEN_FILES_EVENT, (message) => {
    const paths = namedFilePaths(message.payload);
    queue = queue.then(() => openNamedFiles(paths));
  });
}
