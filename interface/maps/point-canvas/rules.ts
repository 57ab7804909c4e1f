// The rules of many markers (waypoints, live devices) drawn on one canvas, as data: when the map
// switches to it, which drawn point the pointer is over, the draw order and which labels are kept.
// No DOM and no map library here.

/** More markers on the map than this and they are drawn on a canvas instead of as DOM markers. */
export const CANVAS_MARKER_THRESHOLD = 300;
/** Back to DOM markers only at or below this, so a count near the threshold does not flip-flop. */
export const DOM_MARKER_THRESHOLD = 200;

/** Radius, in pixels, of the marker's dot (24 px across with its border) that takes the pointer. */
export const DOT_HIT_RADIUS = 12;

/** The next drawing mode for `shown` markers on the map, given the current one. */
export function nextCanvasMode(onCanvas: boolean, shown: number): boolean {
  if (onCanvas) return shown > DOM_MARKER_THRESHOLD;
  return shown > CANVAS_MARKER_THRESHOLD;
}

/**
 * Draw order of points by their y: a point lower on the screen is drawn later (on top), as the
 * map library stacks its markers. Returns indices into the arrays.
 */
export function drawOrder(ys: ArrayLike<number>, count: number): Uint32Array {
  const order = new Uint32Array(count);
  for (let i = 0; i < count; i++) order[i] = i;
  order.sort((a, b) => ys[a] - ys[b] || a - b);
  return order;
}

/**
 * The topmost drawn point whose dot holds (x, y): the last one in draw order within the dot's
 * radius. -1 when none does.
 */
export function hitDrawnPoint(
  xs: ArrayLike<number>,
  ys: ArrayLike<number>,
  order: ArrayLike<number>,
  x: number,
  y: number,
  radius: number = DOT_HIT_RADIUS,
): number {
  const r2 = radius * radius;
  for (let k = order.length - 1; k >= 0; k--) {
    const i = order[k];
    const dx = xs[i] - x;
    const dy = ys[i] - y;
    if (dx * dx + dy * dy <= r2) return i;
  }
  return -1;
}

/** Cell size, in pixels, of the grid that keeps canvas labels from piling up on each other. */
const LABEL_CELL = 8;

/**
 * Which labels to draw: going from the topmost point down, a label is kept when its box meets no
 * kept label's box (on a grid of 8 px cells). Dense clusters, where DOM labels would be an
 * unreadable pile, show the labels on top and leave out those hidden under them. Boxes are
 * [left, top, width, height] from each point, in pixels. Widths may be asked for one by one: a
 * label whose first column of cells is taken is left out without its width.
 */
export function keptLabels(
  xs: ArrayLike<number>,
  ys: ArrayLike<number>,
  order: ArrayLike<number>,
  widths: ArrayLike<number> | ((i: number) => number),
  box: { left: number; top: number; height: number },
): Uint8Array {
  const kept = new Uint8Array(xs.length);
  const taken = new Set<number>();
  const key = (cx: number, cy: number) => cx * 65_536 + cy;
  const widthOf = typeof widths === 'function' ? widths : (i: number) => widths[i];
  for (let k = order.length - 1; k >= 0; k--) {
    const i = order[k];
    const x0 = Math.floor((xs[i] + box.left) / LABEL_CELL);
    const y0 = Math.floor((ys[i] + box.top) / LABEL_CELL);
    const y1 = Math.floor((ys[i] + box.top + box.height - 1) / LABEL_CELL);
    let free = true;
    for (let cy = y0; cy <= y1; cy++) if (taken.has(key(x0, cy))) { free = false; break; }
    if (!free) continue;
    const width = widthOf(i);
    if (!(width > 0)) continue;
    const x1 = Math.floor((xs[i] + box.left + width - 1) / LABEL_CELL);
    for (let cx = x0 + 1; cx <= x1 && free; cx++) for (let cy = y0; cy <= y1; cy++) if (taken.has(key(cx, cy))) { free = false; break; }
    if (!free) continue;
    kept[i] = 1;
    for (let cx = x0; cx <= x1; cx++) for (let cy = y0; cy <= y1; cy++) taken.add(key(cx, cy));
  }
  return kept;
}
