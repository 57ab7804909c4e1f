// Saving files: the host's native save dialog with the remembered folder, a browser download
// outside the host (or when the host fails), and the save buttons of every window.
import { joinPath } from '../model';
import { hostBridge } from '../shell/host';
import { showToast } from '../shell/toast';
import { dialogPaths, fileExtension, lastPathComponent, saveFilterName } from './dialog-paths';
import { exportRoutesGPX, exportRoutesRTE, exportTracksGPX, exportTracksPLT, exportWaypointsGPX, exportWaypointsWPT, type ExportResult } from './export';
import { dialogFolders, rememberSaveDir } from './open-flow';

/** Saves through the host's dialog or as a download; false when the user cancelled the dialog. */
export async function downloadText(fileName: string, mimeType: string, text: string): Promise<boolean> {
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
    const [path] = dialogPaths(await save.call(host.dialogs, { defaultPath, filters: [{ name: saveFilterName(ext), extensions: [ext] }] }));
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

export async function saveExport(result: ExportResult): Promise<void> {
  if (!result.ok) {
    showToast(result.toast);
    return;
  }
  await downloadText(result.fileName, result.mimeType, result.text);
}

export const saveWaypointsWPT = () => saveExport(exportWaypointsWPT());
export const saveWaypointsGPX = () => saveExport(exportWaypointsGPX());
export const saveTracksFile = (format?: string) => saveExport(format === 'gpx' ? exportTracksGPX() : exportTracksPLT());
export const saveRoutesFile = (format?: string) => saveExport(format === 'gpx' ? exportRoutesGPX() : exportRoutesRTE());
