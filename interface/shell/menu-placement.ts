// Where a context menu opens: at the pointer, pulled back from the right and bottom edges by a
// fixed reserve so the whole menu stays inside the window whatever its content.

export type MenuKind = 'waypoint' | 'map' | 'track';

/** Space kept free to the right of and below the pointer, per menu. */
export const MENU_RESERVE: Readonly<Record<MenuKind, { width: number; height: number }>> = {
  waypoint: { width: 220, height: 340 },
  map: { width: 220, height: 340 },
  track: { width: 220, height: 260 },
};

/** Left and top of a menu in window pixels. */
export function placeMenu(kind: MenuKind, pointerX: number, pointerY: number, windowWidth: number, windowHeight: number): { left: number; top: number } {
  const reserve = MENU_RESERVE[kind];
  const x = Number.isFinite(pointerX) ? pointerX : 0;
  const y = Number.isFinite(pointerY) ? pointerY : 0;
  return {
    // Never above or left of the window, even in a window smaller than the reserve.
    left: Math.max(0, Math.min(x, windowWidth - reserve.width)),
    top: Math.max(0, Math.min(y, windowHeight - reserve.height)),
  };
}
