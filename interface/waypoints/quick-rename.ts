// The quick-rename popup above a marker (left click outside route building).
import type * as Leaflet from 'leaflet';
import { mapState } from '../maps';
import { leaflet } from '../maps/leaflet-global';
import { cutWaypointName, findWaypointByNum, WAYPOINT_NAME_MAX, type Waypoint } from '../model';
import { showToast } from '../shell/toast';
import { refreshWaypoint } from './markers';
import { showWptPopup } from './props';
import { updateWptTable } from './table';

const FIELD_ID = 'wpt-quick-name';

function button(className: string, text: string, action: string): HTMLButtonElement {
  const b = document.createElement('button');
  b.type = 'button';
  b.className = className;
  b.textContent = text;
  b.setAttribute('onclick', action);
  return b;
}

/** The popup's content; the name goes in as the field's value, the number into the actions. */
export function quickRenameContent(wp: Waypoint): HTMLElement {
  const num = Number(wp.wpData.num);
  const root = document.createElement('div');
  root.className = 'wpt-quick';
  const title = document.createElement('div');
  title.className = 'wpt-quick-title';
  title.textContent = 'Быстрое переименование';
  const field = document.createElement('input');
  field.type = 'text';
  field.id = FIELD_ID;
  field.maxLength = WAYPOINT_NAME_MAX;
  field.autocomplete = 'off';
  field.spellcheck = false;
  field.value = String(wp.wpData.name ?? '');
  field.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' || event.isComposing) return;
    event.preventDefault();
    applyQuickRename(num);
  });
  const buttons = document.createElement('div');
  buttons.className = 'wpt-quick-buttons';
  buttons.append(
    button('btn-primary', 'Сохранить', `app.applyQuickRename(${num})`),
    button('btn-secondary', 'Свойства', `app.openWaypointPropsByNum(${num})`),
  );
  root.append(title, field, buttons);
  return root;
}

export function openQuickRename(wp: Waypoint): void {
  const map = mapState.map;
  const marker = wp.view.marker;
  if (!map || !marker) return;
  const content = quickRenameContent(wp);
  const popup: Leaflet.Popup = leaflet()
    .popup({ offset: [0, -12], closeButton: false, className: 'wpt-quick-popup', minWidth: 200 })
    .setLatLng(marker.getLatLng())
    .setContent(content);
  popup.on('remove', () => {
    if (wp.view.popup === popup) wp.view.popup = null;
  });
  wp.view.popup = popup;
  popup.openOn(map);
  // The popup is in the document once opened: focus at once, so no typed key reaches the shortcuts.
  const field = content.querySelector<HTMLInputElement>(`#${FIELD_ID}`);
  field?.focus({ preventScroll: true });
  field?.select();
}

export function closeQuickRename(): void {
  mapState.map?.closePopup();
}

export function applyQuickRename(num: unknown): void {
  const wp = findWaypointByNum(num);
  const field = document.getElementById(FIELD_ID) as HTMLInputElement | null;
  if (!wp) {
    closeQuickRename();
    return;
  }
  wp.wpData.name = cutWaypointName(field?.value ?? '', wp.wpData.name);
  refreshWaypoint(wp);
  updateWptTable();
  closeQuickRename();
  showToast('Название точки обновлено');
}

export function openWaypointPropsByNum(num: unknown): void {
  closeQuickRename();
  const wp = findWaypointByNum(num);
  if (wp) showWptPopup(wp);
}
