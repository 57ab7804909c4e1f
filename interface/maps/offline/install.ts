// Adding maps to the maps folder: from a path chosen in the host's dialog (the host copies the file
// as a stream), from bytes, and from a dropped file (written piece by piece: dropped files carry no
// path in this web view). Additions run one after another, so two of the same name get two names.
import { dialogFolders, rememberOpenDir } from '../../shell/dialog-folders';
import { dialogPaths, joinPath } from '../../shell/dialog-paths';
import { hostBridge } from '../../shell/host';
import { switchTab } from '../../shell/modals';
import { showToast, TOAST_SHOWN_MS } from '../../shell/toast';
import { writeBlobInChunks } from './chunked-write';
import { ensureOfflineMapsDir, hostFiles, type HostFiles } from './maps-folder';
import { freeOfflineMapName, getFileNameFromPath, isOfflineMapFileName, OFFLINE_MAP_EXTENSIONS, offlineMapExtension } from './names';
import { scanOfflineMaps } from './scan';
import { LOAD_ERROR_PREFIX } from './switch';
import { errorText } from '../../shell/error-text';

export const DROP_HOST_ONLY_MESSAGE = 'Перетаскивание карт доступно только в desktop-приложении';
export const DIALOG_HOST_ONLY_MESSAGE = 'Выбор файлов карт доступен только в desktop-приложении';
export const EMPTY_MAP_MESSAGE = 'Файл карты пустой';
export const DIALOG_FILTER_NAME = 'Offline maps';

let queue: Promise<unknown> = Promise.resolve();

/** Runs additions strictly one after another (the free name is looked up, then written). */
function serial<T>(run: () => Promise<T>): Promise<T> {
  const next = queue.then(run, run);
  queue = next.catch(() => {});
  return next;
}

/** Shows `text` now and again before the toast would hide, until the returned function is called. */
function keepShowing(text: string): () => void {
  showToast(text);
  const timer = setInterval(() => showToast(text), TOAST_SHOWN_MS - 500);
  return () => clearInterval(timer);
}

function requireFiles(): HostFiles {
  const files = hostFiles();
  if (!files) throw new Error(DIALOG_HOST_ONLY_MESSAGE);
  return files;
}

/** A free name in the maps folder: the safe name, else base_2.ext, base_3.ext … */
export async function buildUniqueOfflineMapPath(name: string): Promise<{ fileName: string; path: string }> {
  const files = requireFiles();
  const folder = await ensureOfflineMapsDir();
  const fileName = await freeOfflineMapName(name, async (candidate) =>
    files.exists ? (await files.exists.call(files, joinPath(folder, candidate))) === true : false,
  );
  return { fileName, path: joinPath(folder, fileName) };
}

function refuseExtension(name: string): boolean {
  if (isOfflineMapFileName(name)) return false;
  showToast(`Формат карты не поддерживается: .${offlineMapExtension(name) || name.slice(name.lastIndexOf('.') + 1)}`);
  return true;
}

function showListTab(): void {
  const button = document.querySelector('#modal-offline .tab-btn[data-tab="tab-offline-list"]');
  if (button) switchTab(button, 'tab-offline-list');
}

async function finishAdding(fileName: string): Promise<true> {
  showToast(`✓ Карта добавлена: ${fileName}`);
  await scanOfflineMaps();
  showListTab();
  return true;
}

export function installOfflineMapFromPath(sourcePath: string, name = getFileNameFromPath(sourcePath)): Promise<boolean> {
  return serial(async () => {
    if (refuseExtension(name)) return false;
    const files = requireFiles();
    const target = await buildUniqueOfflineMapPath(name);
    // The host copies without telling how far it got: the toast stays up while it runs.
    const stop = keepShowing(`Копируем карту ${target.fileName}...`);
    try {
      if (files.copyFile) {
        await files.copyFile.call(files, sourcePath, target.path);
      } else {
        if (!files.readFile || !files.writeFile) throw new Error('копирование файлов недоступно');
        await files.writeFile.call(files, target.path, await files.readFile.call(files, sourcePath));
      }
    } finally {
      stop();
    }
    rememberOpenDir(sourcePath);
    return finishAdding(target.fileName);
  });
}

export function installOfflineMapBytes(bytes: Uint8Array, name: string, sourcePath = ''): Promise<boolean> {
  return serial(async () => {
    if (refuseExtension(name)) return false;
    if (!bytes || bytes.length === 0) {
      showToast(EMPTY_MAP_MESSAGE);
      return false;
    }
    const files = requireFiles();
    if (!files.writeFile) throw new Error('запись файлов недоступна');
    const target = await buildUniqueOfflineMapPath(name);
    showToast(`Копируем карту ${target.fileName}...`);
    await files.writeFile.call(files, target.path, bytes);
    if (sourcePath) rememberOpenDir(sourcePath);
    return finishAdding(target.fileName);
  });
}

/** A dropped file, by its bytes, written piece by piece with the share copied shown. */
function installOfflineMapBlob(file: File): Promise<boolean> {
  return serial(async () => {
    if (file.size === 0) {
      showToast(EMPTY_MAP_MESSAGE);
      return false;
    }
    const files = requireFiles();
    const target = await buildUniqueOfflineMapPath(file.name);
    const copying = `Копируем карту ${target.fileName}...`;
    showToast(copying);
    await writeBlobInChunks(files, target.path, file, (written) => {
      if (written < file.size) showToast(`${copying} ${Math.floor((written * 100) / file.size)}%`);
    });
    return finishAdding(target.fileName);
  });
}

/** A file dropped on the drop zone or the map: false when it is not a map or was refused. */
export async function installOfflineMapBrowserFile(file: File): Promise<boolean> {
  if (!file || !isOfflineMapFileName(file.name)) return false;
  if (!hostFiles()) {
    showToast(DROP_HOST_ONLY_MESSAGE);
    return false;
  }
  try {
    return await installOfflineMapBlob(file);
  } catch (error) {
    console.warn(`Offline map ${file.name} could not be added:`, error);
    showToast(LOAD_ERROR_PREFIX + errorText(error));
    return false;
  }
}

/** Several dropped files one after another; the count toast when more than one was added. */
export async function installOfflineMapFiles(files: readonly File[]): Promise<number> {
  let added = 0;
  for (const file of files) if (await installOfflineMapBrowserFile(file)) added++;
  if (added > 1) showToast(`✓ Добавлено карт: ${added}`);
  return added;
}

/** The host's file dialog: several map files, each copied into the maps folder. */
export async function importOfflineMapFile(): Promise<void> {
  const bridge = hostBridge();
  const open = bridge?.dialogs?.open;
  if (!hostFiles() || !open) {
    showToast(DIALOG_HOST_ONLY_MESSAGE);
    return;
  }
  try {
    const folder = await ensureOfflineMapsDir();
    const answer = await open.call(bridge.dialogs, {
      multiple: true,
      directory: false,
      defaultPath: dialogFolders.lastOpenDir || folder,
      filters: [{ name: DIALOG_FILTER_NAME, extensions: [...OFFLINE_MAP_EXTENSIONS] }],
    });
    let added = 0;
    for (const path of dialogPaths(answer)) if (await installOfflineMapFromPath(path, getFileNameFromPath(path))) added++;
    if (added > 1) showToast(`✓ Добавлено карт: ${added}`);
  } catch (error) {
    console.warn('Offline maps could not be added:', error);
    showToast(LOAD_ERROR_PREFIX + errorText(error));
  }
}
