// Deleting a map: the host closes it first (so its handle lets the disk space go), then the file is removed.
import { vmdConfirmDanger } from '../../shell/dialog';
import { joinPath } from '../../shell/dialog-paths';
import { showToast } from '../../shell/toast';
import { updateOfflineLayersList } from './layer-rows';
import { hostFiles, offlineMapsDir } from './maps-folder';
import { isOfflineMapFileName } from './names';
import { scanOfflineMaps } from './scan';
import { offlineMaps } from './store';
import { closeOfflineMap } from './switch';
import { errorText } from '../../shell/error-text';

export async function deleteOfflineMap(fileName: unknown): Promise<void> {
  const name = String(fileName ?? '');
  // Only a bare map name: the removal must stay inside the maps folder.
  if (!isOfflineMapFileName(name) || /[/\\]/.test(name)) return;
  if (!(await vmdConfirmDanger(`Удалить офлайн-карту «${name}»?`, 'Удалить'))) return;
  const path = offlineMaps.get(name)?._path ?? null;
  await closeOfflineMap(name);
  offlineMaps.delete(name);
  const files = hostFiles();
  const folder = offlineMapsDir();
  if (files?.remove && folder) {
    try {
      await files.remove.call(files, path ?? joinPath(folder, name));
      showToast(`🗑 Карта ${name} удалена`);
    } catch (error) {
      showToast(`Ошибка удаления: ${errorText(error)}`);
    }
  }
  updateOfflineLayersList();
  await scanOfflineMaps();
}
