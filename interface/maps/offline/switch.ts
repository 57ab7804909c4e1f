// Switching offline maps on and off. The host opens the file read-only, recognises its layout and
// serves its tiles on the app scheme; the page only adds a tile layer on the answered address.
import { hostInvoke, isHostRuntime } from '../../shell/host';
import { showToast } from '../../shell/toast';
import { mapState } from '../map-state';
import { cardSwitch, setSwitchLook } from './cards';
import { makeOfflineLayer } from './layer';
import { updateOfflineLayersList } from './layer-rows';
import { HOST_ONLY_MESSAGE } from './maps-folder';
import { offlineMaps, type ActiveOfflineMap, type OfflineMapEntry } from './store';
import { errorText } from '../../shell/error-text';

export const LOAD_ERROR_PREFIX = 'Ошибка загрузки карты: ';

function readAnswer(answer: unknown): ActiveOfflineMap {
  const a = answer as Partial<ActiveOfflineMap> | null;
  if (!a || typeof a.url !== 'string' || !Number.isInteger(a.minZoom) || !Number.isInteger(a.maxZoom)) {
    throw new Error('неверный ответ программы');
  }
  return a as ActiveOfflineMap;
}

/** Takes the layer off and tells the host to close the map; the entry stays. */
async function switchOff(name: string, entry: OfflineMapEntry): Promise<void> {
  if (entry.layer && mapState.map?.hasLayer(entry.layer)) mapState.map.removeLayer(entry.layer);
  entry.layer = null;
  entry.source = null;
  entry.active = false;
  setSwitchLook(cardSwitch(name), false);
  updateOfflineLayersList();
  try {
    await hostInvoke('deactivate_offline_map', { name });
  } catch (error) {
    console.warn(`Offline map ${name} could not be closed by the host:`, error);
  }
}

async function switchOn(name: string, entry: OfflineMapEntry, button: HTMLElement | null): Promise<void> {
  entry._loading = true;
  if (button instanceof HTMLButtonElement) button.disabled = true;
  showToast('Загрузка карты...');
  try {
    const source = readAnswer(await hostInvoke('activate_offline_map', { name }));
    const map = mapState.map;
    if (!map) throw new Error('карта не создана');
    const layer = makeOfflineLayer(source);
    layer.addTo(map);
    entry.source = source;
    entry.layer = layer;
    entry.active = true;
    setSwitchLook(cardSwitch(name) ?? button, true);
    showToast(`✅ Карта ${name} подключена (z${source.minZoom}-${source.maxZoom})`);
    updateOfflineLayersList();
  } catch (error) {
    console.error(`Offline map ${name} could not be switched on:`, error);
    showToast(LOAD_ERROR_PREFIX + errorText(error));
    // The host may have opened it before the page failed.
    if (!entry.active) hostInvoke('deactivate_offline_map', { name }).catch(() => {});
  } finally {
    entry._loading = false;
    if (button instanceof HTMLButtonElement) button.disabled = false;
  }
}

export async function toggleOfflineMap(fileName: unknown, button?: HTMLElement | null): Promise<void> {
  const name = String(fileName ?? '');
  const entry = offlineMaps.get(name);
  if (!entry || entry._loading) return;
  if (!isHostRuntime()) {
    showToast(HOST_ONLY_MESSAGE);
    return;
  }
  if (entry.active) {
    await switchOff(name, entry);
    showToast(`Карта ${name} отключена`);
    return;
  }
  await switchOn(name, entry, button ?? null);
}

/** Switches a map off without a toast (before its file is removed). */
export async function closeOfflineMap(name: string): Promise<void> {
  const entry = offlineMaps.get(name);
  if (entry?.active) await switchOff(name, entry);
  else if (isHostRuntime()) await hostInvoke('deactivate_offline_map', { name }).catch(() => {});
}

/** A map whose file vanished from the folder while it was on. */
export async function switchOffVanishedMap(name: string): Promise<void> {
  const entry = offlineMaps.get(name);
  if (!entry?.active) return;
  await switchOff(name, entry);
  showToast(`⚠ Файл карты ${name} исчез из папки карт — карта отключена`);
}
