// Where a context menu opens: at the pointer, pulled back from the right and bottom edges so the
// whole menu stays inside the window. The pull-back is the menu's measured size (its width
// depends on the fonts of the machine), never less than a fixed reserve per menu.

export type MenuKind = 'waypoint' | 'map' | 'track';

export interface Size {
  width: number;
  height: number;
}

/** Least space kept free to the right of and below the pointer, per menu. */
export const MENU_RESERVE: Readonly<Record<MenuKind, Size>> = {
  waypoint: { width: 220, height: 340 },
  map: { width: 220, height: 340 },
  track: { width: 220, height: 260 },
};

function finiteOr(value: number, fallback: number): number {
  return Number.isFinite(value) ? value : fallback;
}

/**
 * Left and top of a popup of a measured size near a point, in window pixels: at the point, moved
 * back from an edge it would cross by at least `reserve`. Never above or left of the window, even
 * in a window smaller than the popup (the popup then scrolls, see the menu's maximum height).
 */
export function placeAt(pointX: number, pointY: number, size: Size, reserve: Size, windowWidth: number, windowHeight: number): { left: number; top: number } {
  const x = finiteOr(pointX, 0);
  const y = finiteOr(pointY, 0);
  const width = Math.max(reserve.width, finiteOr(size.width, 0));
  const height = Math.max(reserve.height, finiteOr(size.height, 0));
  // Whole pixels, rounded towards the window's top-left so a fractional size never crosses an edge.
  return {
    left: Math.max(0, Math.floor(Math.min(x, finiteOr(windowWidth, 0) - width))),
    top: Math.max(0, Math.floor(Math.min(y, finiteOr(windowHeight, 0) - height))),
  };
}

/** Left and top of a context menu of a measured size opened at the pointer. */
export function placeMenu(kind: MenuKind, pointerX: number, pointerY: number, size: Size, windowWidth: number, windowHeight: number): { left: number; top: number } {
  return placeAt(pointerX, pointerY, size, MENU_RESERVE[kind], windowWidth, windowHeight);
}
