// Base layers, projections, overlays, the catalogue and the layer window's lists.
import type * as Leaflet from 'leaflet';
import { vmdConfirm } from '../shell/dialog';
import { closeModal } from '../shell/modals';
import { setStatusLayer } from '../shell/statusbar';
import { readStored, writeStored } from '../shell/storage';
import { showToast } from '../shell/toast';
import { PRECEDENCE_LABELS, YANDEX_LABELS, builtinBaseLayers, builtinOverlays, type BaseLayerDef } from './builtin-layers';
import {
  catalogProblem,
  findBaseEntry,
  hiddenLayerNames,
  hiddenManagerQuestion,
  normalizeCatalog,
  overlayDefaultPercent,
  planBaseRows,
  refreshSuccessMessage,
  type RowGroup,
  type TileCatalog,
} from './catalog';
import { getLayerEmoji } from './emoji';
import { HIDDEN_LAYERS_KEY, parseHiddenLayers, toggleHiddenKey } from './hidden-layers';
import { leaflet } from './leaflet-global';
import { mapState } from './map-state';
import { OVERLAY_REFUSED_MESSAGE, overlayTickAllowed, planLayerSwitch } from './projection-rule';
import { MAP_SETTINGS, catalogUrl } from './settings';
import { layerOfBaseDef, layerOfCatalogEntry, overlayOfCatalogEntry, overlayOfDef } from './tile-layers';
import { watchBaseLayerTiles } from './tile-status';

export const FIRST_LAYER = 'OpenStreetMap';
const CATALOG_TIMEOUT_MS = 15000;

let builtinDefs: Map<string, BaseLayerDef> | null = null;

function builtinDef(label: string): BaseLayerDef | undefined {
  builtinDefs ??= new Map(builtinBaseLayers(MAP_SETTINGS).map((d) => [d.label, d]));
  return builtinDefs.get(label);
}

/** A new base layer object for a label, or null when no layer has it. */
export function makeBaseLayer(label: string): Leaflet.Layer | null {
  const precedence = PRECEDENCE_LABELS.has(label) ? builtinDef(label) : undefined;
  if (precedence) return layerOfBaseDef(precedence);
  const entry = findBaseEntry(mapState.tileCatalog, label);
  if (entry) return layerOfCatalogEntry(entry);
  const fallback = builtinDef(label);
  return fallback ? layerOfBaseDef(fallback) : null;
}

/** Gives the map elliptical Mercator (true) or web Mercator, redrawing everything at the same view. */
export function switchCRS(needYandex: boolean): void {
  const map = mapState.map;
  const target = needYandex ? 'EPSG3395' : 'EPSG3857';
  if (!map || target === mapState.currentCRS) return;
  const L = leaflet();
  const center = map.getCenter();
  const zoom = map.getZoom();
  map.options.crs = needYandex ? L.CRS.EPSG3395 : L.CRS.EPSG3857;
  mapState.currentCRS = target;
  (map as unknown as { _resetView(c: Leaflet.LatLng, z: number, noMoveStart?: boolean): void })._resetView(center, zoom, true);
}

function overlayCheckboxes(): HTMLInputElement[] {
  return Array.from(document.querySelectorAll<HTMLInputElement>('.overlay-layer input[type="checkbox"][data-overlay]'));
}

export function removeActiveOverlaysForCRSChange(): void {
  for (const box of overlayCheckboxes()) {
    if (!box.checked) continue;
    box.checked = false;
    const layer = mapState.overlayLayers.get(box.dataset.overlay ?? '');
    if (layer && mapState.map?.hasLayer(layer)) mapState.map.removeLayer(layer);
  }
}

function showCurrentLayerName(emoji: string, label: string): void {
  const el = document.getElementById('current-layer-name');
  if (el) el.textContent = `${emoji} ${label}`;
  setStatusLayer(label);
}

/** Moves the active mark to `row`, else to the first base row of that layer name. */
export function markActiveRow(layerName: string, row?: Element | null): void {
  const rows = Array.from(document.querySelectorAll<HTMLElement>('.base-layer'));
  for (const r of rows) r.classList.remove('active');
  const target = row instanceof HTMLElement && row.classList.contains('base-layer') ? row : rows.find((r) => r.dataset.layer === layerName);
  target?.classList.add('active');
}

/** Shows `layer` as the base layer under `name`. Projection and overlays are the caller's. */
export function showBaseLayer(layer: Leaflet.Layer, name: string): void {
  const map = mapState.map;
  if (!map) return;
  if (mapState.currentBaseLayer) map.removeLayer(mapState.currentBaseLayer);
  watchBaseLayerTiles(layer);
  layer.addTo(map);
  mapState.currentBaseLayer = layer;
  mapState.currentBaseLayerName = name;
}

/** Switches the base layer; an unknown label leaves the map as it is. */
export function setLayer(label: unknown, row?: Element | null): void {
  const name = typeof label === 'string' ? label : String(label ?? '');
  const layer = makeBaseLayer(name);
  if (!layer || !mapState.map) {
    console.warn('Layer not found:', name);
    return;
  }
  const plan = planLayerSwitch(mapState.currentBaseLayerName, name);
  if (plan.untickOverlays) removeActiveOverlaysForCRSChange();
  if (mapState.currentBaseLayer) mapState.map.removeLayer(mapState.currentBaseLayer);
  mapState.currentBaseLayer = null;
  switchCRS(YANDEX_LABELS.has(name));
  showBaseLayer(layer, name);
  showCurrentLayerName(mapState.layerEmoji.get(name) ?? getLayerEmoji(name), name);
  markActiveRow(name, row);
  closeModal('modal-layers');
  showToast(`Карта: ${name}`);
}

// ---- overlays ----

export function registerBuiltinOverlays(): void {
  for (const def of builtinOverlays(MAP_SETTINGS)) {
    if (!mapState.overlayLayers.has(def.label)) mapState.overlayLayers.set(def.label, overlayOfDef(def, MAP_SETTINGS.liveApiBase));
  }
}

function sliderOf(box: Element): HTMLInputElement | null {
  return box.closest('.overlay-layer')?.querySelector<HTMLInputElement>('input[type="range"]') ?? null;
}

export function toggleOverlay(label: unknown, checkbox: HTMLInputElement): void {
  const map = mapState.map;
  if (!map || !checkbox) return;
  if (checkbox.checked && !overlayTickAllowed(mapState.currentCRS)) {
    checkbox.checked = false;
    showToast(OVERLAY_REFUSED_MESSAGE);
    return;
  }
  const layer = mapState.overlayLayers.get(String(label));
  if (!layer) return;
  if (checkbox.checked) {
    const slider = sliderOf(checkbox);
    (layer as Leaflet.TileLayer).setOpacity?.(slider ? Number(slider.value) / 100 : 1);
    layer.addTo(map);
  } else if (map.hasLayer(layer)) {
    map.removeLayer(layer);
  }
}

export function setOverlayOpacity(label: unknown, slider: HTMLInputElement): void {
  if (!slider) return;
  const value = Number(slider.value);
  const text = slider.nextElementSibling;
  if (text) text.textContent = `${value}%`;
  const layer = mapState.overlayLayers.get(String(label));
  if (layer && mapState.map?.hasLayer(layer)) (layer as Leaflet.TileLayer).setOpacity?.(value / 100);
}

// ---- hidden maps ----

export function getHiddenLayers(): string[] {
  return parseHiddenLayers(readStored(HIDDEN_LAYERS_KEY));
}

export function saveHiddenLayers(keys: string[]): void {
  writeStored(HIDDEN_LAYERS_KEY, JSON.stringify(keys));
}

export function toggleLayerHidden(key: unknown): void {
  if (typeof key !== 'string' || !key) return;
  const next = toggleHiddenKey(getHiddenLayers(), key);
  saveHiddenLayers(next.list);
  buildLayerUI();
  showToast(next.hidden ? 'Карта скрыта' : 'Карта показана');
}

export async function showHiddenLayersManager(): Promise<void> {
  const hidden = getHiddenLayers();
  if (hidden.length === 0) {
    showToast('Нет скрытых карт');
    return;
  }
  const yes = await vmdConfirm(hiddenManagerQuestion(hiddenLayerNames(hidden, mapState.tileCatalog)));
  if (!yes) return;
  saveHiddenLayers([]);
  buildLayerUI();
  showToast('Все карты показаны');
}

// ---- the layer window's lists ----

function element<K extends keyof HTMLElementTagNameMap>(tag: K, className?: string, text?: string): HTMLElementTagNameMap[K] {
  const el = document.createElement(tag);
  if (className) el.className = className;
  if (text !== undefined) el.textContent = text;
  return el;
}

function renderGroups(container: HTMLElement | null, groups: RowGroup[]): void {
  if (!container) return;
  const nodes: HTMLElement[] = [];
  for (const group of groups) {
    if (group.heading) nodes.push(element('div', 'layers-subheading', group.heading));
    for (const row of group.rows) {
      const el = element('div', 'base-layer layer-row');
      el.dataset.layer = row.label;
      el.setAttribute('onclick', 'app.setLayer(this.dataset.layer, this)');
      el.append(element('span', 'layer-row-text', `${row.emoji} ${row.text}`));
      if (row.key !== null) {
        el.dataset.key = row.key;
        const hide = element('button', 'layer-hide-btn', '✕');
        hide.type = 'button';
        hide.title = 'Скрыть';
        hide.setAttribute('onclick', "event.stopPropagation(); app.toggleLayerHidden(this.closest('.base-layer').dataset.key)");
        el.append(hide);
      }
      if (row.label === mapState.currentBaseLayerName) el.classList.add('active');
      nodes.push(el);
    }
  }
  container.replaceChildren(...nodes);
}

export function renderBaseRows(): void {
  const plan = planBaseRows(mapState.tileCatalog, mapState.tileCatalog ? getHiddenLayers() : []);
  renderGroups(document.getElementById('base-layers-primary'), plan.primary);
  renderGroups(document.getElementById('base-layers-others'), plan.others);
}

function renderOverlayRows(catalog: TileCatalog): void {
  const list = document.getElementById('overlay-list');
  if (!list) return;
  const ticked = new Set(overlayCheckboxes().filter((b) => b.checked).map((b) => b.dataset.overlay));
  const rows: HTMLElement[] = [];
  for (const entry of catalog.overlays) {
    const percent = overlayDefaultPercent(entry);
    if (!mapState.overlayLayers.has(entry.label)) mapState.overlayLayers.set(entry.label, overlayOfCatalogEntry(entry, percent / 100));
    const row = element('div', 'overlay-layer');
    const label = element('label', 'overlay-label');
    const box = element('input');
    box.type = 'checkbox';
    box.dataset.overlay = entry.label;
    box.checked = ticked.has(entry.label);
    box.setAttribute('onchange', 'app.toggleOverlay(this.dataset.overlay, this)');
    label.append(box, element('span', 'overlay-name', entry.label));
    const slider = element('input', 'overlay-opacity');
    slider.type = 'range';
    slider.min = '0';
    slider.max = '100';
    slider.value = String(percent);
    slider.title = 'Прозрачность';
    slider.setAttribute('oninput', "app.setOverlayOpacity(this.closest('.overlay-layer').querySelector('[data-overlay]').dataset.overlay, this)");
    row.append(label, slider, element('span', 'overlay-opacity-value', `${percent}%`));
    rows.push(row);
  }
  list.replaceChildren(...rows);
}

/** Rebuilds the lists from the catalogue; without one nothing changes. */
export function buildLayerUI(): void {
  const catalog = mapState.tileCatalog;
  if (!catalog) return;
  for (const entry of [...catalog.base, ...catalog.overlays]) mapState.layerEmoji.set(entry.label, getLayerEmoji(entry.label));
  renderBaseRows();
  if (catalog.overlays.length > 0) renderOverlayRows(catalog);
  mapState.dlLayerList.splice(0, Infinity, ...catalog.base.map((e) => e.label));
  mapState.dlOverlayList.splice(0, Infinity, ...catalog.overlays.map((e) => e.label));
}

// ---- the catalogue ----

async function fetchCatalog(cache: RequestCache): Promise<TileCatalog> {
  const url = catalogUrl();
  if (!url) throw new Error('no web server address in this build');
  const response = await fetch(url, { cache, signal: AbortSignal.timeout(CATALOG_TIMEOUT_MS) });
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  const doc: unknown = await response.json();
  const problem = catalogProblem(doc);
  if (problem) throw new Error(`catalogue ${problem}`);
  return normalizeCatalog(doc, MAP_SETTINGS.liveApiBase, (reason) => console.warn('Catalogue entry skipped:', reason));
}

export async function loadTileCatalog(): Promise<void> {
  try {
    const catalog = await fetchCatalog('default');
    mapState.tileCatalog = catalog;
    console.info(`Tile catalogue: ${catalog.base.length} base layers, ${catalog.overlays.length} overlays`);
    buildLayerUI();
  } catch (error) {
    console.warn('Tile catalogue not loaded, the built-in layers stay in use:', error);
  }
}

export async function refreshTileCatalog(): Promise<void> {
  showToast('Обновление каталога...');
  let catalog: TileCatalog;
  try {
    catalog = await fetchCatalog('no-store');
  } catch (error) {
    console.warn('Tile catalogue refresh failed:', error);
    showToast('Ошибка обновления каталога');
    return;
  }
  mapState.tileCatalog = catalog;
  for (const layer of mapState.overlayLayers.values()) mapState.map?.removeLayer(layer);
  mapState.overlayLayers.clear();
  buildLayerUI();
  // A row that stays ticked shows its newly made layer, so the list never claims what is not shown.
  for (const box of overlayCheckboxes()) if (box.checked) toggleOverlay(box.dataset.overlay, box);
  showToast(refreshSuccessMessage(catalog));
}

/** At document load: the built-in lists, OpenStreetMap on the map, built-in overlays, the catalogue request. */
export function startBaseLayers(): void {
  if (!mapState.map) return;
  for (const def of builtinBaseLayers(MAP_SETTINGS)) mapState.layerEmoji.set(def.label, getLayerEmoji(def.label));
  const first = makeBaseLayer(FIRST_LAYER);
  if (first) showBaseLayer(first, FIRST_LAYER);
  renderBaseRows();
  registerBuiltinOverlays();
  void loadTileCatalog();
}
