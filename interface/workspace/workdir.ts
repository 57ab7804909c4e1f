// The working directory "Velmora" in the documents folder. Only the desktop host has one;
// in a browser every operation here finds no folder and does nothing.
import { joinPath } from '../shell/dialog-paths';
import { hostBridge } from '../shell/host';
import { setShellHooks } from '../shell/hooks';

export const WORKDIR_NAME = 'Velmora';
export const WORKDIR_SUBFOLDERS: readonly string[] = ['waypoints', 'tracks', 'routes', 'maps', 'gpx', 'backup'];
export const SESSION_FILE_NAME = 'session.json';

let workingDirectory: string | null = null;

/** The folder found at start-up, or null (outside the host, or it could not be made). */
export function getWorkingDirectory(): string | null {
  return workingDirectory;
}

export function sessionFilePath(): string | null {
  return workingDirectory === null ? null : joinPath(workingDirectory, SESSION_FILE_NAME);
}

/**
 * Creates or finds the working directory with its subfolders and remembers it. Null outside the
 * host, without a documents folder, or when the folder itself cannot be made; a subfolder that
 * cannot be made is only a warning, since the state file lives in the folder itself.
 */
export async function initWorkingDirectory(): Promise<string | null> {
  const bridge = hostBridge();
  const documentDir = bridge?.paths?.documentDir;
  const files = bridge?.files;
  if (typeof bridge?.invoke !== 'function' || typeof documentDir !== 'function' || typeof files?.mkdir !== 'function') return null;
  let documents: unknown;
  try {
    documents = await documentDir.call(bridge.paths);
  } catch (error) {
    console.warn('Working directory: no documents folder:', error);
    return null;
  }
  if (typeof documents !== 'string' || documents === '') return null;
  const folder = joinPath(documents, WORKDIR_NAME);
  const exists = async (path: string): Promise<boolean> => {
    if (typeof files.exists !== 'function') return false;
    try {
      return (await files.exists.call(files, path)) === true;
    } catch {
      return false;
    }
  };
  try {
    if (!(await exists(folder))) await files.mkdir.call(files, folder, { recursive: true });
  } catch (error) {
    console.warn('Working directory could not be created:', error);
    return null;
  }
  for (const name of WORKDIR_SUBFOLDERS) {
    const sub = joinPath(folder, name);
    try {
      if (!(await exists(sub))) await files.mkdir.call(files, sub, { recursive: true });
    } catch (error) {
      console.warn(`Working directory: subfolder ${name} could not be created:`, error);
    }
  }
  workingDirectory = folder;
  return folder;
}

/** The settings window shows this folder and opens it in the file manager. */
export function installWorkingDirectoryHooks(): void {
  setShellHooks({ workingDirectory: getWorkingDirectory });
}

