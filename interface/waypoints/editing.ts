// Adding a waypoint (map click, map menu, file readers, search) and the single deletion with its
// undo entry; the data side of both is the model's.
import { mapState } from '../maps';
import {
  addWaypointRecord,
  deleteWaypointRecord,
  ensureWaypointMeta,
  INVALID_COORDINATES_MESSAGE,
  waypoints,
  type LatLngLike,
  type Waypoint,
  type WaypointExtra,
} from '../model';
import { readSettingsValues } from '../shell/settings-window';
import type { DisplaySettings } from '../shell/settings-values';
import { showToast } from '../shell/toast';
import { holdMarkerOnMap, showWaypoint } from './markers';
import { scheduleWptTableUpdate, updateWptTable } from './table';
import { editorState } from './state';
import { LOCKED_MESSAGE } from './modes';

export interface AddWaypointExtra extends WaypointExtra {
  /** No toast (imports, restores). */
  silent?: boolean;
}

/** What a batch of added waypoints reads once: the settings controls and the set they go into. */
export interface AddWaypointContext {
  settings: DisplaySettings;
  setId?: number;
}

function hasNameHint(hint: unknown): boolean {
  return typeof hint === 'string' && hint.trim() !== '';
}

/**
 * A new waypoint at a position in the active set, drawn and listed, with an undo entry. Toasts its
 * name unless a name was given or it is silent. Null (and the invalid-coordinates toast unless
 * silent) for a position outside the valid range.
 */
export function addWaypoint(
  position: LatLngLike,
  nameHint?: unknown,
  extra: AddWaypointExtra = {},
  context: AddWaypointContext = { settings: readSettingsValues() },
): Waypoint | null {
  const { settings, setId } = context;
  const wp = addWaypointRecord(position, nameHint, extra, { color: settings.colorWpt, radius: settings.defaultRadius, setId });
  if (!wp) {
    if (!extra.silent) showToast(INVALID_COORDINATES_MESSAGE);
    return null;
  }
  // Shown even when the active set is hidden; the marker gets its icon and circle once.
  ensureWaypointMeta(wp.wpData);
  showWaypoint(wp, settings);
  scheduleWptTableUpdate();
  if (!hasNameHint(nameHint) && !extra.silent) showToast(`Добавлена точка ${wp.wpData.name}`);
  return wp;
}

export const DELETED_MESSAGE = 'Точка удалена (Ctrl+Z — отменить)';

/** The context menu's (and the Delete key's) deletion: undoable, circle remembered. */
export function deleteWaypoint(wp: Waypoint): boolean {
  // "Had a circle" means it has a capture radius, whether or not its set is shown just now.
  if (!deleteWaypointRecord(wp, wp.wpData.radius > 0)) return false;
  updateWptTable();
  showToast(DELETED_MESSAGE);
  return true;
}

export function centerMapOn(position: LatLngLike): void {
  mapState.map?.panTo([position.lat, position.lng]);
}

/** The menu's "move": dragging on (unless locked), the map brought to the waypoint. */
export function moveWaypoint(wp: Waypoint): void {
  if (editorState.objectsLocked) {
    showToast(LOCKED_MESSAGE);
    return;
  }
  holdMarkerOnMap(wp);
  const marker = wp.view.marker;
  if (marker) {
    marker.options.draggable = true;
    marker.dragging?.enable();
  }
  centerMapOn(wp.wpData);
  showToast('Перетащите точку в нужное место');
}

export function isWaypointPresent(wp: Waypoint): boolean {
  return waypoints.includes(wp);
}
