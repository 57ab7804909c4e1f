// The interaction modes as data: their status-bar names, the toolbar button each one marks, and
// what a click or a double click on the map does in each. No DOM here.

export type ModeKey = 'hand' | 'waypoint' | 'track' | 'trackedit' | 'route' | 'routeedit' | 'ruler';

export const modeNames: Readonly<Record<ModeKey, string>> = {
  hand: 'Навигация',
  waypoint: 'Добавить точку (клик)',
  track: 'Рисовать трек (ESC — отмена)',
  trackedit: 'Редактирование трека',
  route: 'Создать маршрут (клик по КП)',
  routeedit: 'Редактирование маршрута',
  ruler: 'Линейка',
};

/** The toolbar button marked while a mode is current. */
export const MODE_BUTTONS: Readonly<Record<ModeKey, string>> = {
  hand: 'btn-hand',
  waypoint: 'btn-wpt',
  track: 'btn-trk',
  trackedit: 'btn-trk',
  route: 'btn-rte',
  routeedit: 'btn-rte',
  ruler: 'btn-ruler',
};

/**
 * Toolbar buttons a mode change leaves alone: the layer button, and the lock and live buttons,
 * whose marks show their own on/off state rather than a mode.
 */
export const MODE_MARK_KEEP: ReadonlySet<string> = new Set(['btn-map-layer', 'btn-lock', 'btn-live']);

function isModeKey(mode: string): mode is ModeKey {
  return Object.prototype.hasOwnProperty.call(modeNames, mode);
}

/** The status-bar text of a mode; an unknown mode shows its key. */
export function modeStatusName(mode: string): string {
  return isModeKey(mode) ? modeNames[mode] : mode;
}

export function modeButtonId(mode: string): string | null {
  return isModeKey(mode) ? MODE_BUTTONS[mode] : null;
}

export const TRACK_EDIT_CLICK_HINT = 'Кликните по линии трека, чтобы вставить точку';
export const ROUTE_CLICK_HINT = '⚠ Кликайте по существующим точкам (КП)';

export type MapClickAction =
  | 'add-waypoint'
  | 'add-track-point'
  | 'track-edit-hint'
  | 'route-hint'
  | 'add-free-checkpoint'
  | 'add-ruler-point'
  | 'none';

/** What a plain click on the map does in a mode. */
export function mapClickAction(mode: string, routeBuilding: boolean): MapClickAction {
  switch (mode) {
    case 'waypoint':
      return 'add-waypoint';
    case 'track':
      return 'add-track-point';
    case 'trackedit':
      return 'track-edit-hint';
    case 'route':
      return 'route-hint';
    case 'routeedit':
      return routeBuilding ? 'add-free-checkpoint' : 'none';
    case 'ruler':
      return 'add-ruler-point';
    default:
      return 'none';
  }
}

export type MapDblClickAction = 'finish-track' | 'finish-track-edit' | 'finish-route' | 'none';

export function mapDblClickAction(mode: string): MapDblClickAction {
  switch (mode) {
    case 'track':
      return 'finish-track';
    case 'trackedit':
      return 'finish-track-edit';
    case 'route':
    case 'routeedit':
      return 'finish-route';
    default:
      return 'none';
  }
}

/**
 * A double click finishes this mode's tool. While such a mode is current the map's double-click
 * zoom is off, so finishing does not also zoom.
 */
export function modeFinishesOnDblClick(mode: string): boolean {
  return mapDblClickAction(mode) !== 'none';
}

/**
 * The repeated click of a multi-click (the second click of a double click, `MouseEvent.detail`
 * above 1) in a mode that a double click finishes: it belongs to that double click and adds
 * nothing, so finishing keeps the point of the first click only.
 */
export function isFinishingRepeatClick(mode: string, clickCount: unknown): boolean {
  return modeFinishesOnDblClick(mode) && typeof clickCount === 'number' && clickCount > 1;
}
