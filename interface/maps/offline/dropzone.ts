// The drop zone of "Загрузить файл": a click opens the file dialog, dropped map files are added.
import { showToast } from '../../shell/toast';
import { importOfflineMapFile, installOfflineMapFiles } from './install';
import { isOfflineMapFileName } from './names';

export const DROP_HINT_MESSAGE = 'Перетащите .sqlitedb, .mbtiles или .rmap';

let installed = false;

export function setupOfflineMapDropzone(): void {
  const zone = document.getElementById('offline-map-dropzone');
  if (!zone || installed) return;
  installed = true;
  const hover = (on: boolean) => zone.classList.toggle('dragover', on);
  zone.addEventListener('click', () => void importOfflineMapFile());
  for (const type of ['dragenter', 'dragover'] as const) {
    zone.addEventListener(type, (e) => {
      e.preventDefault();
      e.stopPropagation();
      if (e.dataTransfer) e.dataTransfer.dropEffect = 'copy';
      hover(true);
    });
  }
  for (const type of ['dragleave', 'dragend'] as const) {
    zone.addEventListener(type, (e) => {
      e.stopPropagation();
      hover(false);
    });
  }
  zone.addEventListener('drop', (e) => {
    e.preventDefault();
    e.stopPropagation();
    hover(false);
    const maps = Array.from(e.dataTransfer?.files ?? []).filter((file) => isOfflineMapFileName(file.name));
    if (maps.length === 0) {
      showToast(DROP_HINT_MESSAGE);
      return;
    }
    void installOfflineMapFiles(maps);
  });
}
