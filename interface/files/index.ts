// The files subsystem's public surface: the table of formats, importing, the open and save
// flows, the files window with its registry list, the export plans and the sync files.

export { droppedFileReader, FILE_FORMATS, formatOfExtension, formatOfName, importText, isOziDecoded, openSubfolder, saveFilterName } from './file-formats';
export type { FileDecoding, FileFormat, FileFormatName } from './file-formats';
export { applyGpxFile, applyGpxRoutes, applyGpxTracks, applyPlt, applyRte, applyWpt } from './import';
export type { ImportMeta } from './import';
export { openDialogStart, openDroppedFile, openFile, openFileHtmlFallback } from './open-flow';
export type { FileReader } from './open-flow';
export { saveExport, saveRoutesFile, saveTracksFile, saveWaypointsGPX, saveWaypointsWPT } from './save-flow';
export { getExportPlan, installDialogFolders, installFileFlow, openGpxFile, openRouteFile, openSaveGpxDialog, openTrackFile, openWaypointFile, saveSelectedGPX } from './files-window';
export { NO_SOURCE_FILES, renderLoadedSourceFiles, sortedSourceFiles, sourceFileInfo } from './registry-list';
export { mergeSourceEntityIds, normalizeFileFormat, pruneLoadedSourceFiles, sourceFormatLabel, upsertLoadedSourceFile } from './registry';
export type { SourceFileEntry } from './registry';
export {
  exportRoutesGPX,
  exportRoutesRTE,
  exportSelectedGPX,
  exportTracksGPX,
  exportTracksPLT,
  exportWaypointsGPX,
  exportWaypointsWPT,
  NO_DATA_TO_SAVE,
  NO_ROUTES_TO_SAVE,
  NO_TRACKS_TO_SAVE,
  NO_VALID_TRACKS_TO_SAVE,
  NO_WAYPOINTS_TO_SAVE,
  NOTHING_CHOSEN,
  saveGpxChoices,
} from './export';
export type { ExportResult, SaveGpxChoices, SaveGpxSelection } from './export';
export { planSyncGpxFiles, syncGpxFiles } from './sync-files';
export type { PlannedFile, PulledState, SyncKinds } from './sync-files';
