// "Мои карты": the custom-layer form, list, XML import and showing a custom layer as base layer.
import type * as Leaflet from 'leaflet';
import { hostBridge } from '../shell/host';
import { closeModal } from '../shell/modals';
import { setStatusLayer } from '../shell/statusbar';
import { readStored, writeStored } from '../shell/storage';
import { showToast } from '../shell/toast';
import {
  CUSTOM_LAYERS_KEY,
  CUSTOM_LAYER_PREFIX,
  DEFAULT_SUBDOMAINS,
  nextCustomLayerId,
  parseLayerXml,
  parseStoredCustomLayers,
  rowMeta,
  validateCustomLayerForm,
  type CustomLayer,
  type CustomLayerDraft,
} from './custom-layers';
import { markActiveRow, removeActiveOverlaysForCRSChange, showBaseLayer, switchCRS } from './layers';
import { leaflet } from './leaflet-global';
import { mapState } from './map-state';
import { planCustomLayerSwitch } from './projection-rule';
import { errorText } from '../shell/error-text';

export let customLayers: CustomLayer[] = [];
/** Id of the custom layer shown now, if one is. */
let activeCustomId: number | null = null;

export function loadCustomLayers(): CustomLayer[] {
  customLayers = parseStoredCustomLayers(readStored(CUSTOM_LAYERS_KEY));
  return customLayers;
}

export function saveCustomLayers(): void {
  writeStored(CUSTOM_LAYERS_KEY, JSON.stringify(customLayers));
}

const field = <T extends HTMLElement = HTMLInputElement>(id: string) => document.getElementById(id) as T | null;

export function showAddCustomLayer(): void {
  const form = field<HTMLElement>('custom-layer-form');
  if (form) form.hidden = false;
  field('cl-name')?.focus();
}

export function hideAddCustomLayer(): void {
  const form = field<HTMLElement>('custom-layer-form');
  if (form) form.hidden = true;
}

export function renderCustomLayers(): void {
  const list = field<HTMLElement>('custom-layers-list');
  if (!list) return;
  if (customLayers.length === 0) {
    const empty = document.createElement('div');
    empty.className = 'layers-muted';
    empty.textContent = 'Нет добавленных карт. Нажмите «+ Добавить»';
    list.replaceChildren(empty);
    return;
  }
  list.replaceChildren(
    ...customLayers.map((layer) => {
      const row = document.createElement('div');
      row.className = 'base-layer layer-row custom-layer-row';
      row.dataset.layer = `${CUSTOM_LAYER_PREFIX}${layer.id}`;
      row.dataset.customId = String(layer.id);
      row.setAttribute('onclick', 'app.setCustomLayer(Number(this.dataset.customId), this)');
      if (mapState.currentBaseLayerName === `${CUSTOM_LAYER_PREFIX}${layer.name}` && activeCustomId === layer.id) row.classList.add('active');
      const name = document.createElement('span');
      name.className = 'layer-row-text';
      name.textContent = `🗺 ${layer.name}`;
      const meta = document.createElement('span');
      meta.className = 'layers-muted custom-layer-meta';
      meta.textContent = rowMeta(layer);
      const del = document.createElement('button');
      del.type = 'button';
      del.className = 'custom-layer-del';
      del.title = 'Удалить';
      del.textContent = '✕';
      del.setAttribute('onclick', "event.stopPropagation(); app.deleteCustomLayer(Number(this.closest('.base-layer').dataset.customId))");
      row.append(name, meta, del);
      return row;
    }),
  );
}


function append(draft: CustomLayerDraft): CustomLayer {
  const layer: CustomLayer = { ...draft, id: nextCustomLayerId(customLayers, Date.now()) };
  customLayers.push(layer);
  saveCustomLayers();
  renderCustomLayers();
  hideAddCustomLayer();
  return layer;
}

export function addCustomLayer(): void {
  const result = validateCustomLayerForm({
    name: field('cl-name')?.value ?? '',
    url: field('cl-url')?.value ?? '',
    maxZoom: field('cl-maxzoom')?.value ?? '',
    tms: field<HTMLSelectElement>('cl-tms')?.value ?? '0',
    subdomains: field('cl-subdomains')?.value ?? '',
  });
  if (!result.ok) {
    showToast(result.message);
    return;
  }
  const layer = append(result.layer);
  for (const id of ['cl-name', 'cl-url']) {
    const input = field(id);
    if (input) input.value = '';
  }
  showToast(`✓ Карта добавлена: ${layer.name}`);
}

export function importLocusXml(text: string, fileName: string): void {
  const result = parseLayerXml(text, fileName);
  if (!result.ok) {
    showToast(result.message);
    return;
  }
  const layer = append(result.layer);
  showToast(`✓ Импортирована карта: ${layer.name}`);
}

export function deleteCustomLayer(id: unknown): void {
  const index = customLayers.findIndex((l) => l.id === Number(id));
  if (index < 0) return;
  customLayers.splice(index, 1);
  saveCustomLayers();
  renderCustomLayers();
  showToast('Карта удалена');
}

export function setCustomLayer(id: unknown, row?: Element | null): void {
  const record = customLayers.find((l) => l.id === Number(id));
  const map = mapState.map;
  if (!record || !map) return;
  // Never cached and never scaled up: above its maximum zoom the layer shows nothing.
  const layer: Leaflet.TileLayer = leaflet().tileLayer(record.url, {
    maxZoom: record.maxZoom,
    tms: record.tms,
    subdomains: record.subdomains || DEFAULT_SUBDOMAINS,
  });
  if (mapState.currentBaseLayer) map.removeLayer(mapState.currentBaseLayer);
  mapState.currentBaseLayer = null;
  if (planCustomLayerSwitch(mapState.currentBaseLayerName).untickOverlays) removeActiveOverlaysForCRSChange();
  switchCRS(false);
  showBaseLayer(layer, `${CUSTOM_LAYER_PREFIX}${record.name}`);
  activeCustomId = record.id;
  const name = document.getElementById('current-layer-name');
  if (name) name.textContent = `🗺 ${record.name}`;
  setStatusLayer(record.name);
  markActiveRow('', row ?? document.querySelector(`.custom-layer-row[data-custom-id="${record.id}"]`));
  closeModal('modal-layers');
  showToast(`Карта: ${record.name}`);
}

/** The "📂 Импорт .xml" button: the host's open dialog inside the desktop program, else a file input. */
export async function pickCustomLayerXml(): Promise<void> {
  const bridge = hostBridge();
  const open = bridge?.dialogs?.open;
  const read = bridge?.files?.readTextFile;
  if (open && read) {
    try {
      const chosen = await open({ multiple: true, filters: [{ name: 'XML', extensions: ['xml', 'XML'] }] });
      const paths = (Array.isArray(chosen) ? chosen : chosen ? [chosen] : []).map((p) => (typeof p === 'string' ? p : p.path));
      for (const path of paths) importLocusXml(await read(path), path.split(/[\\/]/).pop() ?? path);
    } catch (error) {
      showToast(`⚠ Ошибка разбора XML: ${errorText(error)}`);
    }
    return;
  }
  field('cl-xml-file')?.click();
}

function readChosenFiles(input: HTMLInputElement): void {
  const files = Array.from(input.files ?? []);
  input.value = '';
  for (const file of files) {
    file
      .text()
      .then((text) => importLocusXml(text, file.name))
      .catch((error: unknown) => showToast(`⚠ Ошибка разбора XML: ${errorText(error)}`));
  }
}

/** At document load: read the stored list once and render it. */
export function installCustomLayers(): void {
  loadCustomLayers();
  renderCustomLayers();
  const input = field('cl-xml-file');
  input?.addEventListener('change', () => readChosenFiles(input));
}
