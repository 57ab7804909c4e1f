// The folders the open and save dialogs remember between runs (`vmd-last-open-dir`,
// `vmd-last-save-dir`): every subsystem that opens or saves a file starts there.
import { parentFolder } from './dialog-paths';
import { readStored, writeStored } from './storage';

const OPEN_DIR_KEY = 'vmd-last-open-dir';
const SAVE_DIR_KEY = 'vmd-last-save-dir';

export const dialogFolders = { lastOpenDir: null as string | null, lastSaveDir: null as string | null };

/** Reads the remembered folders once, when the document loads. */
export function loadRememberedFolders(): void {
  dialogFolders.lastOpenDir = readStored(OPEN_DIR_KEY) || null;
  dialogFolders.lastSaveDir = readStored(SAVE_DIR_KEY) || null;
}

export function rememberOpenDir(path: string): void {
  const folder = parentFolder(path);
  if (folder === null) return;
  dialogFolders.lastOpenDir = folder;
  writeStored(OPEN_DIR_KEY, folder);
}

export function rememberSaveDir(path: string): void {
  const folder = parentFolder(path);
  if (folder === null) return;
  dialogFolders.lastSaveDir = folder;
  writeStored(SAVE_DIR_KEY, folder);
}
