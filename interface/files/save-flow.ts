// The save buttons of every window: what the export plan writes, saved as a text file under the
// save dialog's filter name of its format.
import { fileExtension } from '../shell/dialog-paths';
import { downloadText } from '../shell/save-text';
import { showToast } from '../shell/toast';
import { exportRoutesGPX, exportRoutesRTE, exportTracksGPX, exportTracksPLT, exportWaypointsGPX, exportWaypointsWPT, type ExportResult } from './export';
import { saveFilterName } from './file-formats';

export async function saveExport(result: ExportResult): Promise<void> {
  if (!result.ok) {
    showToast(result.toast);
    return;
  }
  await downloadText(result.fileName, result.mimeType, result.text, saveFilterName(fileExtension(result.fileName)));
}

export const saveWaypointsWPT = () => saveExport(exportWaypointsWPT());
export const saveWaypointsGPX = () => saveExport(exportWaypointsGPX());
export const saveTracksFile = (format?: string) => saveExport(format === 'gpx' ? exportTracksGPX() : exportTracksPLT());
export const saveRoutesFile = (format?: string) => saveExport(format === 'gpx' ? exportRoutesGPX() : exportRoutesRTE());
