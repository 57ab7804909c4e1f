// Saving a text file: the host's native save dialog with the remembered folder, a browser
// download outside the host (or when the host fails). Used by every subsystem that saves.
import { dialogFolders, rememberSaveDir } from './dialog-folders';
import { dialogPaths, fileExtension, joinPath, lastPathComponent } from './dialog-paths';
import { hostBridge } from './host';
import { showToast } from './toast';

/**
 * Saves through the host's dialog (starting in the remembered folder, `filterName` over the
 * file's extension) or as a download; false when the user cancelled the dialog.
 */
export async function downloadText(fileName: string, mimeType: string, text: string, filterName = 'Files'): Promise<boolean> {
  const host = hostBridge();
  const save = host?.dialogs?.save;
  const files = host?.files;
  if (!host || !save || !files?.writeTextFile) {
    downloadTextFallback(fileName, mimeType, text);
    return true;
  }
  try {
    const ext = fileExtension(fileName);
    const defaultPath = dialogFolders.lastSaveDir ? joinPath(dialogFolders.lastSaveDir, fileName) : fileName;
    const [path] = dialogPaths(await save.call(host.dialogs, { defaultPath, filters: [{ name: filterName, extensions: [ext] }] }));
    if (path === undefined) return false;
    rememberSaveDir(path);
    await files.writeTextFile.call(files, path, text);
    showToast(`✓ Сохранено: ${lastPathComponent(path)}`);
    return true;
  } catch (error) {
    console.warn('Saving through the host failed:', error);
    downloadTextFallback(fileName, mimeType, text);
    return true;
  }
}

export function downloadTextFallback(fileName: string, mimeType: string, text: string): void {
  // A blob address, not a data: one: the desktop web view ignores data: downloads.
  const url = URL.createObjectURL(new Blob([text], { type: `${mimeType};charset=utf-8` }));
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
  showToast(`✓ Сохранено: ${fileName}`);
}
