// The download dialog's DOM: the area box, the layer choices, the zoom sliders, the estimate, the
// file name and the progress area. Reads and writes elements only; the rules live beside it.
import { getLayerEmoji } from '../emoji';
import { mapState } from '../map-state';
import { MAP_SETTINGS } from '../settings';
import { estimateBytes, estimateText, estimateTiles, type AreaBounds, type TileEstimate } from './estimate';
import { downloadFileName } from './file-name';
import type { LatLng } from './geometry';
import { offeredBaseLayers, offeredOverlays } from './layers-offered';
import { readFormat, type DownloadFormat } from './output-format';
import type { ProgressView } from './progress';

const el = <T extends HTMLElement = HTMLElement>(id: string) => document.getElementById(id) as T | null;

/** The area of the dialog: the hull (kept until the dialog closes) and its bounding rectangle. */
export const area = {
  polygon: null as LatLng[] | null,
  bounds: null as AreaBounds | null,
};

function corner(lat: number, lng: number): string {
  return `${lat.toFixed(4)}, ${lng.toFixed(4)}`;
}

export function fillAreaBox(): void {
  const label = el('dl-area-label');
  if (label) label.textContent = area.polygon && area.polygon.length >= 3 ? `Полигон (${area.polygon.length} точек)` : 'Область';
  const b = area.bounds;
  const sw = el('dl-area-sw');
  const ne = el('dl-area-ne');
  if (sw) sw.textContent = b ? corner(b.south, b.west) : '—';
  if (ne) ne.textContent = b ? corner(b.north, b.east) : '—';
}

export function buildLayerChoices(onChange: () => void): void {
  const bases = offeredBaseLayers(mapState.tileCatalog, MAP_SETTINGS);
  const radios = el('dl-layer-radios');
  if (radios) {
    radios.replaceChildren();
    const current = mapState.currentBaseLayerName;
    bases.forEach((b, i) => {
      const row = document.createElement('label');
      const input = document.createElement('input');
      input.type = 'radio';
      input.name = 'dl-layer';
      input.value = b.label;
      input.checked = b.label === current || (i === 0 && !bases.some((o) => o.label === current));
      input.addEventListener('change', onChange);
      row.append(input, document.createTextNode(`${getLayerEmoji(b.label)} ${b.label} (z${b.maxZoom})`));
      radios.append(row);
    });
  }
  const second = el<HTMLSelectElement>('dl-layer2-select');
  if (second) {
    second.replaceChildren(new Option('— нет —', ''));
    for (const b of bases) second.append(new Option(b.label, b.label));
    second.value = '';
  }
  const opacityRow = el('dl-layer2-opacity-row');
  if (opacityRow) opacityRow.hidden = true;
  const overlays = el('dl-overlay-checks');
  if (overlays) {
    overlays.replaceChildren();
    for (const o of offeredOverlays(mapState.tileCatalog, MAP_SETTINGS)) {
      const row = document.createElement('label');
      row.className = 'dl-overlay-row';
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.value = o.label;
      box.addEventListener('change', onChange);
      const slider = document.createElement('input');
      slider.type = 'range';
      slider.min = '10';
      slider.max = '100';
      slider.value = String(o.percent);
      const value = document.createElement('span');
      value.textContent = `${o.percent}%`;
      slider.addEventListener('input', () => (value.textContent = `${slider.value}%`));
      const name = document.createElement('span');
      name.textContent = o.label;
      row.append(box, name, slider, value);
      overlays.append(row);
    }
  }
}

export function getSelectedBaseLayer(): string {
  const checked = document.querySelector<HTMLInputElement>('#dl-layer-radios input[type=radio]:checked');
  return checked ? checked.value : mapState.currentBaseLayerName;
}

function overlayRows(): HTMLElement[] {
  return [...document.querySelectorAll<HTMLElement>('#dl-overlay-checks .dl-overlay-row')];
}

export function getSelectedOverlays(): string[] {
  return overlayRows()
    .map((row) => row.querySelector<HTMLInputElement>('input[type=checkbox]'))
    .filter((box): box is HTMLInputElement => !!box && box.checked)
    .map((box) => box.value);
}

/** Every row's opacity by label, ticked or not. */
export function getOverlayOpacities(): Map<string, number> {
  const out = new Map<string, number>();
  for (const row of overlayRows()) {
    const box = row.querySelector<HTMLInputElement>('input[type=checkbox]');
    const slider = row.querySelector<HTMLInputElement>('input[type=range]');
    if (box && slider) out.set(box.value, Number(slider.value) / 100);
  }
  return out;
}

export function getSecondLayer(): { label: string; opacity: number } | null {
  const label = el<HTMLSelectElement>('dl-layer2-select')?.value ?? '';
  if (!label) return null;
  return { label, opacity: Number(el<HTMLInputElement>('dl-layer2-opacity')?.value ?? 50) / 100 };
}

export function showSecondLayerOpacity(): void {
  const row = el('dl-layer2-opacity-row');
  if (row) row.hidden = !getSecondLayer();
}

export function secondLayerOpacityText(): void {
  const value = el('dl-layer2-opacity-value');
  if (value) value.textContent = `${el<HTMLInputElement>('dl-layer2-opacity')?.value ?? 50}%`;
}

export function zoomRange(): { zMin: number; zMax: number } {
  return { zMin: Number(el<HTMLInputElement>('dl-zoom-min')?.value ?? 9), zMax: Number(el<HTMLInputElement>('dl-zoom-max')?.value ?? 13) };
}

/** Moving one slider past the other drags the other along. */
export function alignZoomSliders(moved: 'min' | 'max'): void {
  const min = el<HTMLInputElement>('dl-zoom-min');
  const max = el<HTMLInputElement>('dl-zoom-max');
  if (!min || !max) return;
  if (Number(min.value) > Number(max.value)) {
    if (moved === 'min') max.value = min.value;
    else min.value = max.value;
  }
  const minText = el('dl-zoom-min-value');
  const maxText = el('dl-zoom-max-value');
  if (minText) minText.textContent = min.value;
  if (maxText) maxText.textContent = max.value;
}

export function selectedFormat(): DownloadFormat {
  return readFormat(el<HTMLSelectElement>('dl-format')?.value);
}

export function fileNameField(): HTMLInputElement | null {
  return el<HTMLInputElement>('dl-filename');
}

/** Runs the estimate, shows it and rewrites the file name. */
export function refreshEstimate(): TileEstimate | null {
  const { zMin, zMax } = zoomRange();
  if (!area.bounds) return null;
  const estimate = estimateTiles(area.bounds, zMin, zMax, area.polygon);
  const overlays = getSelectedOverlays();
  const text = estimateText(estimate.total, estimateBytes(estimate.total, !!getSecondLayer(), overlays.length));
  const tiles = el('dl-est-tiles');
  const size = el('dl-est-size');
  const warn = el('dl-est-warn');
  if (tiles) tiles.textContent = text.tiles;
  if (size) size.textContent = text.size;
  if (warn) {
    warn.hidden = !text.warning;
    warn.textContent = text.warning?.text ?? '';
    warn.style.color = text.warning?.color ?? '';
  }
  const name = fileNameField();
  if (name) name.value = downloadFileName(getSelectedBaseLayer(), overlays.length, zMin, zMax);
  return estimate;
}

export function showProgress(running: boolean): void {
  const buttons = el('dl-buttons');
  const progress = el('dl-progress-area');
  if (buttons) buttons.hidden = running;
  if (progress) progress.hidden = !running;
}

export function writeProgress(view: ProgressView | { percent: number; status: string; speed: string }): void {
  const bar = el('dl-prog-bar');
  const status = el('dl-prog-status');
  const speed = el('dl-prog-speed');
  if (bar) bar.style.width = `${view.percent}%`;
  if (status) status.textContent = view.status;
  if (speed) speed.textContent = view.speed;
}
