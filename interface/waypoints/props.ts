// The properties dialog: name, description, icon picker, colour, radius and the coordinate fields.
import {
  cutWaypointName,
  DEFAULT_WAYPOINT_ICON,
  formatDm,
  INVALID_COORDINATES_MESSAGE,
  parseLatLngFields,
  waypoints,
  type LatLngLike,
  type Waypoint,
} from '../model';
import { closeModal, openModal } from '../shell/modals';
import { showToast } from '../shell/toast';
import { ICON_GROUPS } from './icons';
import { refreshWaypoint } from './markers';
import { editorState } from './state';
import { updateWptTable } from './table';
import { readRadiusField } from './table-rules';

const el = <T extends HTMLElement = HTMLElement>(id: string) => document.getElementById(id) as T | null;

/** The colour the field showed when the dialog opened; a colour the field cannot hold survives an untouched field. */
let shownColor = '';

/** Builds the picker's cells once. */
export function installIconPicker(): void {
  const picker = el('wpt-icon-picker');
  if (!picker || picker.childElementCount > 0) return;
  for (const group of ICON_GROUPS) {
    const title = document.createElement('div');
    title.className = 'wpt-icon-group';
    title.textContent = group.title;
    const grid = document.createElement('div');
    grid.className = 'wpt-icon-grid';
    for (const { symbol, tooltip } of group.icons) {
      const cell = document.createElement('button');
      cell.type = 'button';
      cell.className = 'wpt-icon-cell';
      cell.dataset.icon = symbol;
      cell.title = tooltip;
      cell.textContent = symbol;
      cell.setAttribute('onclick', 'app.selectWptIcon(this)');
      grid.appendChild(cell);
    }
    picker.append(title, grid);
  }
}

function iconCells(): HTMLElement[] {
  return [...document.querySelectorAll<HTMLElement>('#wpt-icon-picker .wpt-icon-cell')];
}

/** Marks one cell and unmarks every other. */
export function selectWptIcon(cell: Element | null): void {
  for (const c of iconCells()) c.classList.toggle('selected', c === cell);
}

function markIcon(icon: string): void {
  const wanted = icon || DEFAULT_WAYPOINT_ICON;
  selectWptIcon(iconCells().find((c) => c.dataset.icon === wanted) ?? null);
}

/** The marked cell's symbol; with none marked the stored icon stays (a GPS symbol name has no cell), else "⬤". */
function selectedIcon(stored: unknown): string {
  const marked = iconCells().find((c) => c.classList.contains('selected'))?.dataset.icon;
  if (marked) return marked;
  return typeof stored === 'string' && stored.trim() !== '' ? stored : DEFAULT_WAYPOINT_ICON;
}

/** Opens the dialog for a waypoint (from the popup, the context menu and the table). */
export function showWptPopup(wp: Waypoint): void {
  editorState.activeWaypoint = wp;
  const data = wp.wpData;
  const set = (id: string, value: string) => {
    const field = el<HTMLInputElement | HTMLTextAreaElement>(id);
    if (field) field.value = value;
  };
  set('wpt-prop-name', String(data.name ?? ''));
  set('wpt-prop-desc', String(data.desc ?? ''));
  set('wpt-prop-color', String(data.color ?? ''));
  shownColor = el<HTMLInputElement>('wpt-prop-color')?.value ?? '';
  set('wpt-prop-radius', String(data.radius ?? 0));
  set('wpt-prop-lat', formatDm(data.lat, 'N', 'S'));
  set('wpt-prop-lng', formatDm(data.lng, 'E', 'W'));
  markIcon(String(data.icon ?? ''));
  openModal('modal-wpt-props');
}

/** The coordinates typed in the dialog, or null when either field does not read or is out of range. */
export function getWaypointPropCoordinates(): LatLngLike | null {
  return parseLatLngFields(el<HTMLInputElement>('wpt-prop-lat')?.value ?? '', el<HTMLInputElement>('wpt-prop-lng')?.value ?? '');
}

export function applyWaypointProps(): void {
  const wp = editorState.activeWaypoint;
  if (!wp || !waypoints.includes(wp)) {
    editorState.activeWaypoint = null;
    closeModal('modal-wpt-props');
    return;
  }
  const at = getWaypointPropCoordinates();
  if (!at) {
    showToast(INVALID_COORDINATES_MESSAGE);
    return;
  }
  const data = wp.wpData;
  data.name = cutWaypointName(el<HTMLInputElement>('wpt-prop-name')?.value ?? '', data.name);
  data.desc = (el<HTMLTextAreaElement>('wpt-prop-desc')?.value ?? '').trim();
  const color = el<HTMLInputElement>('wpt-prop-color')?.value ?? '';
  if (color && color !== shownColor) data.color = color;
  data.radius = readRadiusField(el<HTMLInputElement>('wpt-prop-radius')?.value ?? '');
  data.icon = selectedIcon(data.icon);
  wp.view.marker?.setLatLng([at.lat, at.lng]);
  data.lat = at.lat;
  data.lng = at.lng;
  refreshWaypoint(wp);
  updateWptTable();
  closeModal('modal-wpt-props');
  editorState.activeWaypoint = null;
  showToast('Точка сохранена');
}

/** A waypoint that left the model cannot be edited any more. */
export function forgetActiveWaypoint(wp: Waypoint): void {
  if (editorState.activeWaypoint !== wp) return;
  editorState.activeWaypoint = null;
  closeModal('modal-wpt-props');
}
