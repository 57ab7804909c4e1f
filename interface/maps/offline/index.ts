// Offline maps: SQLite tile databases in the maps folder, served by the host on the app scheme.
import { isHostRuntime } from '../../shell/host';
import { onModalOpen } from '../../shell/modals';
import { setupOfflineMapDropzone } from './dropzone';
import { scanOfflineMaps } from './scan';

export { ensureOfflineMapsDir } from './maps-folder';
export { scanOfflineMaps } from './scan';
export { deleteOfflineMap } from './delete';
export { toggleOfflineMap } from './switch';
export { setOfflineLayerOpacity, toggleOfflineLayer, updateOfflineLayersList } from './layer-rows';
export {
  buildUniqueOfflineMapPath,
  importOfflineMapFile,
  installOfflineMapBrowserFile,
  installOfflineMapBytes,
  installOfflineMapFromPath,
} from './install';
export { getFileNameFromPath, isOfflineMapFileName, OFFLINE_MAP_EXTENSIONS, sanitizeOfflineMapFileName } from './names';
export { setupOfflineMapDropzone } from './dropzone';
export { getOfflineMapsStatus, getOfflineTileImage } from './status';

/** The drop zone, and a rescan at every opening of the window. */
export function installOfflineMaps(): void {
  setupOfflineMapDropzone();
  onModalOpen('modal-offline', () => void scanOfflineMaps());
}

/** The start-up scan: in the host only (outside it there is no folder and nothing to say). */
export function startupScanOfflineMaps(): Promise<void> | undefined {
  return isHostRuntime() ? scanOfflineMaps() : undefined;
}
