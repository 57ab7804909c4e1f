// The download itself: the save dialog, the file (written by the host as tiles arrive, or built in
// memory outside the host), the four workers, progress, stop, and the final toast.
import { dialogFolders, rememberSaveDir } from '../../shell/dialog-folders';
import { joinPath, lastPathComponent } from '../../shell/dialog-paths';
import { hostBridge, isHostRuntime } from '../../shell/host';
import { showToast } from '../../shell/toast';
import { loadVerifiedBytes } from '../../shell/verified-bytes';
import { builtinBaseLayers, builtinOverlays } from '../builtin-layers';
import { mapState } from '../map-state';
import { MAP_SETTINGS } from '../settings';
import { mergeTile, type ComposeLayer } from './compose';
import { area, fileNameField, getOverlayOpacities, getSecondLayer, getSelectedBaseLayer, getSelectedOverlays, refreshEstimate, selectedFormat, showProgress, writeProgress, zoomRange } from './dialog';
import { downloadTasks, type TileTask } from './estimate';
import { checkFileName } from './file-name';
import { canvasSurface, fetchTileAsImage } from './layer-image';
import { progressView } from './progress';
import { CONCURRENCY, runDownload, type TaskOutcome } from './runner';
import { HostTileSink, MemoryTileSink, type TileSink } from './sinks';
import { getTileUrl } from './tile-url';
import { ensureOfflineMapsDir, scanOfflineMaps } from '../offline';
import { errorText } from '../../shell/error-text';

export const downloadState = {
  dlAbortController: null as AbortController | null,
  /** The last download's outcome, for automation. */
  last: null as null | { saved: number; errors: number; stopped: boolean; path?: string; message: string },
};

const urlSources = () => ({
  catalog: mapState.tileCatalog,
  builtinBase: builtinBaseLayers(MAP_SETTINGS),
  builtinOverlays: builtinOverlays(MAP_SETTINGS),
});

async function defaultSaveFolder(): Promise<string | null> {
  if (dialogFolders.lastSaveDir) return dialogFolders.lastSaveDir;
  try {
    return await ensureOfflineMapsDir();
  } catch {
    return null;
  }
}

/** The save dialog's answer; undefined when the user cancelled, null when the dialog itself failed. */
async function askSavePath(fileName: string): Promise<string | null | undefined> {
  const save = hostBridge()?.dialogs?.save;
  if (typeof save !== 'function') return null;
  const folder = await defaultSaveFolder();
  try {
    const answer = await save({ defaultPath: folder ? joinPath(folder, fileName) : fileName, filters: [{ name: 'SQLiteDB', extensions: ['sqlitedb'] }] });
    const path = typeof answer === 'string' ? answer : answer && typeof answer === 'object' ? answer.path : '';
    if (!path) return undefined;
    rememberSaveDir(path);
    return path;
  } catch (error) {
    console.warn('Save dialog failed:', error);
    return null;
  }
}

function offerBrowserDownload(bytes: Uint8Array, fileName: string): void {
  const url = URL.createObjectURL(new Blob([bytes as Uint8Array<ArrayBuffer>], { type: 'application/octet-stream' }));
  const a = document.createElement('a');
  a.href = url;
  a.download = fileName;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10_000);
}

function finalToast(kind: 'saved' | 'downloaded', stopped: boolean, name: string, saved: number): string {
  const head = kind === 'saved' ? (stopped ? '⏹ Остановлено. Сохранено: ' : '✅ Сохранено: ') : stopped ? '⏹ Остановлено. Скачано: ' : '✅ Скачано: ';
  return `${head}${name} (${saved} тайлов)`;
}

export async function downloadTiles(): Promise<void> {
  if (downloadState.dlAbortController) return;
  if (!area.bounds) {
    showToast('Область не выбрана');
    return;
  }
  const { zMin, zMax } = zoomRange();
  if (zMin > zMax) {
    showToast('Зум "от" должен быть ≤ зум "до"');
    return;
  }
  const nameCheck = checkFileName(fileNameField()?.value ?? '');
  if (!nameCheck.ok) {
    showToast(nameCheck.message);
    return;
  }
  const fileName = nameCheck.name;
  const base = getSelectedBaseLayer();
  const polygon = area.polygon;
  const estimate = refreshEstimate();
  // refreshEstimate rewrote the field from the settings; the name the user checked stays.
  const field = fileNameField();
  if (field) field.value = fileName;
  if (!estimate) return;
  const format = selectedFormat();
  const second = getSecondLayer();
  const overlays = getSelectedOverlays();
  const opacities = getOverlayOpacities();

  const host = isHostRuntime();
  let savePath: string | null = null;
  if (host) {
    const answer = await askSavePath(fileName);
    if (answer === undefined) return;
    savePath = answer;
  }

  const controller = new AbortController();
  downloadState.dlAbortController = controller;
  showProgress(true);
  writeProgress({ percent: 0, status: 'Инициализация...', speed: '' });
  let sink: TileSink | null = null;
  try {
    sink = savePath
      ? await HostTileSink.begin(savePath, format, zMin, zMax)
      : await MemoryTileSink.begin(format, zMin, zMax, ((await loadVerifiedBytes('sql-wasm.wasm'))?.slice().buffer as ArrayBuffer) ?? null);
    const started = performance.now();
    // The layer definitions are read once per download, not per tile.
    const sources = urlSources();
    const composed = !!second || overlays.length > 0;
    // At most four positions are composed at once, each on a canvas of its own.
    const freeSurfaces: ReturnType<typeof canvasSurface>[] = [];
    const activeSink = sink;
    const process = async (task: TileTask, signal: AbortSignal): Promise<TaskOutcome> => {
      if (!composed) {
        const url = getTileUrl(base, task.x, task.y, task.z, sources);
        if (!url) return 'error';
        return activeSink.storeFromUrl(task, url, signal);
      }
      const layers: ComposeLayer<ImageBitmap>[] = [
        { load: () => fetchTileAsImage(getTileUrl(base, task.x, task.y, task.z, sources), signal), opacity: 1 },
      ];
      if (second) layers.push({ load: () => fetchTileAsImage(getTileUrl(second.label, task.x, task.y, task.z, sources), signal), opacity: second.opacity });
      for (const label of overlays) {
        layers.push({ load: () => fetchTileAsImage(getTileUrl(label, task.x, task.y, task.z, sources), signal), opacity: opacities.get(label) ?? 1 });
      }
      const surface = freeSurfaces.pop() ?? canvasSurface();
      let bytes: Uint8Array | null;
      try {
        bytes = await mergeTile(layers, surface, () => signal.aborted);
      } finally {
        freeSurfaces.push(surface);
      }
      if (signal.aborted) return 'stopped';
      if (!bytes) return 'error';
      return activeSink.storeBytes(task, bytes, signal);
    };
    // One layer in the host: the host fetches four at a time and four more positions wait there, so
    // that no fetch slot idles while the page sends the next position.
    const concurrency = !composed && activeSink instanceof HostTileSink ? 2 * CONCURRENCY : CONCURRENCY;
    const result = await runDownload({
      tasks: downloadTasks(estimate.ranges, polygon),
      total: estimate.total,
      signal: controller.signal,
      process,
      concurrency,
      onProgress: (done, total) => writeProgress(progressView(done, total, (performance.now() - started) / 1000)),
    });
    if (result.saved <= 0) {
      await sink.abort();
      sink = null;
      downloadState.last = { ...result, message: 'Не удалось скачать ни одного тайла' };
      showToast('Не удалось скачать ни одного тайла');
      return;
    }
    writeProgress({ percent: 100, status: 'Сохранение файла...', speed: '' });
    const finished = await sink.finish();
    sink = null;
    // The file's own count: positions the host was fetching when a stop came may still have landed.
    const saved = finished.tiles ?? result.saved;
    let message: string;
    if (finished.path) {
      message = finalToast('saved', result.stopped, lastPathComponent(finished.path), saved);
      void scanOfflineMaps();
    } else {
      offerBrowserDownload(finished.bytes ?? new Uint8Array(), fileName);
      message = finalToast('downloaded', result.stopped, fileName, result.saved);
    }
    downloadState.last = { ...result, saved, path: finished.path, message };
    showToast(message);
  } catch (error) {
    console.error('Tile download failed:', error);
    const text = errorText(error);
    downloadState.last = { saved: 0, errors: 0, stopped: controller.signal.aborted, message: `Ошибка скачивания: ${text}` };
    showToast(`Ошибка скачивания: ${text}`);
    if (sink) await sink.abort().catch(() => {});
  } finally {
    // The area stays for a further download from the same dialog; only closing it forgets the area.
    showProgress(false);
    downloadState.dlAbortController = null;
  }
}

export function stopTileDownload(): void {
  downloadState.dlAbortController?.abort();
  showToast('Скачивание остановлено. Скачанные тайлы будут сохранены.');
}
