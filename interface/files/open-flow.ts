// Opening files: the host's native dialog with its remembered folders, the web view's picker
// outside the host (or when the host fails), and files dropped onto the map.
import { decodeOziBytes } from '../formats';
import { normalizeFileFormat } from '../model';
import { dialogFolders, rememberOpenDir } from '../shell/dialog-folders';
import { acceptExtensions, dialogPaths, joinPath, lastPathComponent } from '../shell/dialog-paths';
import { installOfflineMapBrowserFile, isOfflineMapFileName } from '../maps';
import { hostBridge } from '../shell/host';
import { errorText } from '../shell/error-text';
import { showToast } from '../shell/toast';
import { getWorkingDirectory } from '../workspace';
import { droppedFileReader, FILE_FORMATS, importText, isOziDecoded, openSubfolder, readFileText, type FileFormat } from './file-formats';
import type { ImportMeta } from './import';

/** Hands a file's text over; a promise while a large file is still being read or added. */
export type FileReader = (text: string, fileName: string, meta: ImportMeta) => unknown;

/** The folder an open dialog starts in: the remembered one, else the working directory's subfolder by type. */
export function openDialogStart(extensions: readonly string[]): string | undefined {
  if (dialogFolders.lastOpenDir) return dialogFolders.lastOpenDir;
  const work = getWorkingDirectory();
  const sub = openSubfolder(extensions[0]);
  return work && sub ? joinPath(work, sub) : undefined;
}

export async function openFile(accept: string, reader: FileReader): Promise<void> {
  const host = hostBridge();
  const open = host?.dialogs?.open;
  const files = host?.files;
  if (!host || !open || !files?.readTextFile || !files.readFile) {
    openFileHtmlFallback(accept, reader);
    return;
  }
  const extensions = acceptExtensions(accept);
  try {
    const defaultPath = openDialogStart(extensions);
    const answer = await open.call(host.dialogs, {
      multiple: true,
      directory: false,
      ...(defaultPath ? { defaultPath } : {}),
      filters: [{ name: 'Files', extensions }],
    });
    const paths = dialogPaths(answer);
    // one after another: each file is read and taken in before the next is read, so they land in order
    for (const path of paths) {
      rememberOpenDir(path);
      const name = lastPathComponent(path);
      const text = isOziDecoded(name) ? decodeOziBytes(await files.readFile.call(files, path)) : await files.readTextFile.call(files, path);
      try {
        await reader(text, name, { path, format: normalizeFileFormat(name) });
      } catch (error) {
        console.warn(`Reading ${name} failed:`, error);
      }
    }
  } catch (error) {
    console.warn('Opening files through the host failed:', error);
    openFileHtmlFallback(accept, reader);
  }
}

async function readPickedFile(file: File): Promise<string> {
  if (isOziDecoded(file.name)) return decodeOziBytes(new Uint8Array(await file.arrayBuffer()));
  return file.text();
}

/** The web view's own picker: a temporary file input, several files, each handed over by name. */
export function openFileHtmlFallback(accept: string, reader: FileReader): void {
  const input = document.createElement('input');
  input.type = 'file';
  input.accept = accept;
  input.multiple = true;
  input.style.display = 'none';
  input.dataset.vmdOpen = accept;
  input.addEventListener('change', () => {
    const chosen = Array.from(input.files ?? []);
    input.remove();
    void (async () => {
      for (const file of chosen) {
        try {
          await reader(await readPickedFile(file), file.name, { path: file.name, format: normalizeFileFormat(file.name) });
        } catch (error) {
          console.warn(`Reading ${file.name} failed:`, error);
        }
      }
    })();
  });
  input.addEventListener('cancel', () => input.remove());
  document.body.appendChild(input);
  input.click();
}

/** A dropped file: no path, so its registry key uses the name. */
export async function openDroppedFile(file: File): Promise<void> {
  const choice = droppedFileReader(file.name);
  if ('toast' in choice) {
    showToast(choice.toast);
    return;
  }
  try {
    const format: FileFormat = FILE_FORMATS[choice.reader];
    const text = await readPickedFile(file);
    const parsed = await readFileText(format, text, file.name);
    // reading and applying a large file in two tasks, so the page answers in between
    await new Promise((resolve) => setTimeout(resolve, 0));
    await format.apply(parsed, text, file.name, { format: choice.reader });
  } catch (error) {
    console.warn(`Reading ${file.name} failed:`, error);
  }
}

/** A file the host names by its path (the program's command line, or a second start's). */
export async function openHostFile(path: string): Promise<void> {
  const name = lastPathComponent(path);
  const choice = droppedFileReader(name);
  if ('toast' in choice) {
    showToast(choice.toast);
    return;
  }
  const files = hostBridge()?.files;
  if (!files?.readTextFile || !files.readFile) return;
  try {
    const text = isOziDecoded(name) ? decodeOziBytes(await files.readFile.call(files, path)) : await files.readTextFile.call(files, path);
    await importText(FILE_FORMATS[choice.reader], text, name, { path, format: normalizeFileFormat(name) });
  } catch (error) {
    showToast(`❌ Не удалось открыть файл ${name}: ${errorText(error)}`);
  }
}

let dropInstalled = false;

/** The map's drop target: a dashed accent outline while files are over it. */
export function installFileDrop(): void {
  if (dropInstalled) return;
  const map = document.getElementById('map');
  if (!map) return;
  dropInstalled = true;
  const hasFiles = (e: DragEvent) => Array.from(e.dataTransfer?.types ?? []).includes('Files');
  map.addEventListener('dragover', (e) => {
    if (!hasFiles(e)) return;
    e.preventDefault();
    if (e.dataTransfer) e.dataTransfer.dropEffect = 'copy';
    map.classList.add('vmd-file-drag');
  });
  map.addEventListener('dragleave', (e) => {
    if (e.relatedTarget instanceof Node && map.contains(e.relatedTarget)) return;
    map.classList.remove('vmd-file-drag');
  });
  map.addEventListener('drop', (e) => {
    map.classList.remove('vmd-file-drag');
    const files = Array.from(e.dataTransfer?.files ?? []);
    if (files.length === 0) return;
    e.preventDefault();
    // dropped files are read independently and may finish in any order
    for (const file of files) void (isOfflineMapFileName(file.name) ? installOfflineMapBrowserFile(file) : openDroppedFile(file));
  });
}
