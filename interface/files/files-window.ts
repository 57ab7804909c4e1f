// The files window's and the waypoint, track and route windows' open buttons, the selective
// export dialog and the start-up wiring of the open and save flow.
import { modelEvents } from '../model';
import { closeModal, onModalOpen, openModal } from '../shell/modals';
import { showToast } from '../shell/toast';
import { setToolHooks } from '../shell/tool-hooks';
import { exportRoutesGPX, exportRoutesRTE, exportSelectedGPX, exportTracksGPX, exportTracksPLT, exportWaypointsGPX, exportWaypointsWPT, saveGpxChoices, type ExportResult } from './export';
import { loadRememberedFolders } from '../shell/dialog-folders';
import { FILE_FORMATS, importText, type FileFormat } from './file-formats';
import { applyGpxRoutes, applyGpxTracks } from './import';
import { installFileDrop, openFile, type FileReader } from './open-flow';
import { installNamedFiles } from './named-files';
import { renderLoadedSourceFiles } from './registry-list';
import { saveExport } from './save-flow';

const { gpx, wpt, plt, rte } = FILE_FORMATS;

/** Opens files of one format and imports each whole. */
const openWhole = (format: FileFormat) => openFile(format.accept, (text, name, meta) => importText(format, text, name, meta));
/** The track and route windows' GPX buttons take only their own kind from a GPX file. */
const gpxTracks: FileReader = (text, name, meta) => applyGpxTracks(gpx.reader(text, name), name, meta);
const gpxRoutes: FileReader = (text, name, meta) => applyGpxRoutes(gpx.reader(text, name), name, meta);

export const openWaypointFile = (format?: string) => openWhole(format === 'gpx' ? gpx : wpt);
export const openTrackFile = (format?: string) => (format === 'gpx' ? openFile(gpx.accept, gpxTracks) : openWhole(plt));
export const openRouteFile = (format?: string) => (format === 'gpx' ? openFile(gpx.accept, gpxRoutes) : openWhole(rte));
export const openGpxFile = () => openWhole(gpx);

function checkbox(group: string, id: number, checked: boolean, disabled: boolean, label: string, color?: string): HTMLLabelElement {
  const row = document.createElement('label');
  const box = document.createElement('input');
  box.type = 'checkbox';
  box.dataset.group = group;
  box.value = String(id);
  box.checked = checked;
  box.disabled = disabled;
  row.appendChild(box);
  if (color !== undefined) {
    const dot = document.createElement('span');
    dot.className = 'save-gpx-swatch';
    dot.style.background = color;
    row.appendChild(dot);
  }
  row.appendChild(document.createTextNode(label));
  return row;
}

function group(title: string, rows: HTMLElement[]): HTMLElement {
  const box = document.createElement('div');
  const head = document.createElement('div');
  head.className = 'files-section-title';
  head.textContent = title;
  const list = document.createElement('div');
  list.className = 'save-gpx-list';
  list.append(...rows);
  box.append(head, list);
  return box;
}

export function openSaveGpxDialog(): void {
  const choices = saveGpxChoices();
  if ('toast' in choices) {
    showToast(choices.toast);
    return;
  }
  const box = document.getElementById('save-gpx-groups');
  if (!box) return;
  box.replaceChildren();
  if (choices.sets.length > 0)
    box.appendChild(group('📍 Наборы точек', choices.sets.map((s) => checkbox('set', s.id, s.checked, s.disabled, `${s.name} (${s.count})`))));
  if (choices.tracks.length > 0)
    box.appendChild(group('〜 Треки', choices.tracks.map((t) => checkbox('track', t.id, true, false, `${t.name} (${t.pointCount} точек)`, t.color))));
  if (choices.routes.length > 0)
    box.appendChild(group('⚑ Маршруты', choices.routes.map((r) => checkbox('route', r.id, true, false, `${r.name} (${r.pointCount} КП)`, r.color))));
  openModal('modal-save-gpx');
}

function chosen(groupName: string): number[] {
  return Array.from(document.querySelectorAll<HTMLInputElement>(`#save-gpx-groups input[data-group="${groupName}"]`))
    .filter((b) => b.checked && !b.disabled)
    .map((b) => Number(b.value));
}

export function saveSelectedGPX(): Promise<void> {
  const result = exportSelectedGPX({ setIds: chosen('set'), trackIds: chosen('track'), routeIds: chosen('route') });
  if (result.ok) closeModal('modal-save-gpx');
  return saveExport(result);
}

/** hook "remembered dialog folders" */
export function installDialogFolders(): void {
  loadRememberedFolders();
}

/** hook "files dropped onto the map": the drop target, the files window's list and Ctrl+S */
export function installFileFlow(): void {
  installFileDrop();
  installNamedFiles();
  onModalOpen('modal-files', renderLoadedSourceFiles);
  // deletions, the clear-data dialog and a restored snapshot change the registry behind the window
  modelEvents.on('sourceFilesChanged', renderLoadedSourceFiles);
  setToolHooks({ openSaveGpxDialog });
}

const EXPORTS: Record<string, () => ExportResult> = {
  'waypoints-gpx': exportWaypointsGPX,
  'waypoints-wpt': exportWaypointsWPT,
  'tracks-gpx': exportTracksGPX,
  'tracks-plt': exportTracksPLT,
  'routes-gpx': exportRoutesGPX,
  'routes-rte': exportRoutesRTE,
};

/** What a save button would write now, for automation: the file name and the text. */
export function getExportPlan(kind: string): ExportResult | null {
  return EXPORTS[kind]?.() ?? null;
}
