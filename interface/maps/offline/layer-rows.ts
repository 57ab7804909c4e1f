// The rows of active offline maps in the layer window ("📦 Скачанные карты"): visibility and
// opacity. Unticking takes the layer off the map; the map stays on.
import { element } from '../../shell/element';
import { mapState } from '../map-state';
import { offlineLayerRowName } from './names';
import { offlineMaps } from './store';

function row(name: string, onMap: boolean): HTMLElement {
  const line = element('div', 'overlay-layer offline-layer');
  const label = element('label', 'overlay-label');
  const box = element('input');
  box.type = 'checkbox';
  box.dataset.offlineMap = name;
  box.checked = onMap;
  box.setAttribute('onchange', 'app.toggleOfflineLayer(this.dataset.offlineMap, this)');
  const text = element('span', 'overlay-name', offlineLayerRowName(name));
  text.title = name;
  label.append(box, text);
  const slider = element('input', 'overlay-opacity');
  slider.type = 'range';
  slider.min = '0';
  slider.max = '100';
  slider.value = '100';
  slider.title = 'Прозрачность';
  slider.setAttribute('oninput', "app.setOfflineLayerOpacity(this.closest('.offline-layer').querySelector('[data-offline-map]').dataset.offlineMap, this)");
  line.append(label, slider, element('span', 'overlay-opacity-value', '100%'));
  return line;
}

export function updateOfflineLayersList(): void {
  const section = document.getElementById('offline-layers-section');
  const list = document.getElementById('offline-layers-list');
  const shown = [...offlineMaps].filter(([, entry]) => entry.active && entry.layer);
  if (section) section.hidden = shown.length === 0;
  if (!list) return;
  list.replaceChildren(
    ...shown.map(([name, entry]) => {
      // Every rebuild starts at full opacity, so the layer follows its slider.
      entry.layer?.setOpacity(1);
      return row(name, Boolean(entry.layer && mapState.map?.hasLayer(entry.layer)));
    }),
  );
}

export function toggleOfflineLayer(fileName: unknown, checkbox: HTMLInputElement): void {
  const entry = offlineMaps.get(String(fileName ?? ''));
  const map = mapState.map;
  if (!entry?.layer || !map || !checkbox) return;
  if (checkbox.checked) entry.layer.addTo(map);
  else if (map.hasLayer(entry.layer)) map.removeLayer(entry.layer);
}

export function setOfflineLayerOpacity(fileName: unknown, slider: HTMLInputElement): void {
  if (!slider) return;
  const value = Number(slider.value);
  const text = slider.nextElementSibling;
  if (text) text.textContent = `${value}%`;
  offlineMaps.get(String(fileName ?? ''))?.layer?.setOpacity(value / 100);
}
