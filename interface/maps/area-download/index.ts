// The area download: the picker, the dialog and the download, wired to each other and to the
// markup registry. `installAreaDownload` runs once at document load.
import { closeModal, openModal } from '../../shell/modals';
import { setToolHooks } from '../../shell/tool-hooks';
import { alignZoomSliders, area, buildLayerChoices, fillAreaBox, refreshEstimate, secondLayerOpacityText, showProgress, showSecondLayerOpacity } from './dialog';
import { downloadState, downloadTiles, stopTileDownload } from './download';
import type { AreaBounds } from './estimate';
import type { LatLng } from './geometry';
import { cancelAreaSelect, clearAreaShapes, finishPolygon, isAreaSelecting, picker, setAreaFinishedHandler, startAreaSelect, undoPolygonPoint } from './picker';

const DIALOG = 'modal-download-settings';

export function updateDownloadEstimate(): void {
  refreshEstimate();
}

export function openDownloadSettings(bounds: AreaBounds, polygon: LatLng[] | null = area.polygon): void {
  area.bounds = bounds;
  area.polygon = polygon;
  fillAreaBox();
  buildLayerChoices(updateDownloadEstimate);
  if (!downloadState.dlAbortController) showProgress(false);
  refreshEstimate();
  openModal(DIALOG);
}

/** The dialog is gone (its buttons, ✕, Escape or any close-all): a running download stops and keeps its tiles; the area is forgotten. */
function dialogClosed(): void {
  downloadState.dlAbortController?.abort();
  clearAreaShapes();
  area.polygon = null;
  area.bounds = null;
}

export function cancelDownloadSettings(): void {
  closeModal(DIALOG);
  dialogClosed();
}

export function onDlZoomMinChange(): void {
  alignZoomSliders('min');
  refreshEstimate();
}

export function onDlZoomMaxChange(): void {
  alignZoomSliders('max');
  refreshEstimate();
}

export function onDlLayer2Change(): void {
  showSecondLayerOpacity();
  refreshEstimate();
}

export function startAreaSelectFromOffline(): void {
  closeModal('modal-offline');
  startAreaSelect();
}

/** For automation: the picker, the area and the last download. */
export function getAreaDownloadStatus() {
  return {
    selecting: picker.dlPolygonMode,
    points: picker.dlPolygonPoints.length,
    shapeShown: picker.dlPolygonShape !== null,
    polygon: area.polygon?.length ?? 0,
    running: downloadState.dlAbortController !== null,
    last: downloadState.last,
  };
}

let installed = false;

export function installAreaDownload(): void {
  if (installed) return;
  installed = true;
  setAreaFinishedHandler((hull, bounds) => openDownloadSettings(bounds, hull));
  setToolHooks({ startAreaSelection: startAreaSelect, isAreaSelecting });
  // Closing the window by any road ends what it owns.
  const overlay = document.getElementById(DIALOG);
  if (overlay) {
    const isOpen = () => overlay.classList.contains('open');
    let wasOpen = isOpen();
    new MutationObserver(() => {
      const open = isOpen();
      if (wasOpen && !open) dialogClosed();
      wasOpen = open;
    }).observe(overlay, { attributes: true, attributeFilter: ['class'] });
  }
}

export const areaDownloadActions = {
  startAreaSelect,
  startAreaSelectFromOffline,
  undoPolygonPoint,
  finishPolygon,
  cancelAreaSelect,
  onDlZoomMinChange,
  onDlZoomMaxChange,
  onDlLayer2Change,
  onDlLayer2OpacityInput: secondLayerOpacityText,
  updateDownloadEstimate,
  downloadTiles,
  stopTileDownload,
  cancelDownloadSettings,
  getAreaDownloadStatus,
};
