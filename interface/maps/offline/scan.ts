// Rebuilding the list from the maps folder: names and sizes only, never the files' contents.
import { joinPath } from '../../shell/dialog-paths';
import { showToast } from '../../shell/toast';
import { renderOfflineCards, type OfflineCard } from './cards';
import { hostFiles, NO_WORKDIR_MESSAGE, offlineMapsDir } from './maps-folder';
import { formatOfflineMapSize, isOfflineMapFileName } from './names';
import { offlineMapEntry, offlineMaps } from './store';
import { switchOffVanishedMap } from './switch';

export async function scanOfflineMaps(): Promise<void> {
  const files = hostFiles();
  const folder = offlineMapsDir();
  if (!files?.readDir || !folder) {
    showToast(NO_WORKDIR_MESSAGE);
    return;
  }
  try {
    const listing = await files.readDir.call(files, folder);
    const names = listing
      .filter((item) => item && typeof item.name === 'string' && item.name !== '' && item.isDirectory !== true)
      .map((item) => item.name)
      .filter(isOfflineMapFileName);
    const cards: OfflineCard[] = [];
    for (const name of names) {
      const path = joinPath(folder, name);
      let size: unknown;
      try {
        size = (await files.stat?.call(files, path))?.size;
      } catch (error) {
        console.warn(`Offline map ${name}: no file information:`, error);
      }
      const entry = offlineMapEntry(name, path);
      cards.push({ name, size: formatOfflineMapSize(size), active: entry.active });
    }
    renderOfflineCards(cards);
    // A map whose file left the folder while on: the host still holds it open (and its disk space).
    for (const [name, entry] of offlineMaps) {
      if (entry.active && !names.includes(name)) await switchOffVanishedMap(name);
    }
  } catch (error) {
    console.warn('Offline maps folder could not be listed:', error);
    renderOfflineCards([]);
  }
}
