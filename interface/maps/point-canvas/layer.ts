// A canvas layer of many small markers that finds the drawn one under the pointer: the draw hands
// back what it put where, the pointer is tested against that, and the owner is told which marker
// the pointer is over (it then puts that one on the map as its real marker).
import type * as Leaflet from 'leaflet';
import { createViewCanvasLayer, type ViewCanvasFrame, type ViewCanvasLayer } from '../view-canvas';
import { drawOrder, hitDrawnPoint } from './rules';

/** What one draw put on the canvas: positions in layer pixels and the order they were drawn in. */
export interface DrawnPoints<T> {
  readonly items: readonly T[];
  readonly xs: Float64Array;
  readonly ys: Float64Array;
  /** Indices into the lists, bottom-most last (drawn on top). */
  readonly order: Uint32Array;
}

/** The layer-pixel box a marker's anchor must lie in to be drawn (the view and its margins). */
export interface PixelBox {
  minX: number;
  maxX: number;
  minY: number;
  maxY: number;
}

const NOTHING_DRAWN: DrawnPoints<never> = { items: [], xs: new Float64Array(0), ys: new Float64Array(0), order: new Uint32Array(0) };

/** The items whose position falls in `box`, projected once, in the order they are to be drawn. */
export function collectDrawnPoints<T>(
  source: Iterable<T>,
  position: (item: T) => Leaflet.LatLngTuple,
  map: Leaflet.Map,
  box: PixelBox,
): DrawnPoints<T> {
  const items: T[] = [];
  const px: number[] = [];
  const py: number[] = [];
  for (const item of source) {
    const p = map.latLngToLayerPoint(position(item));
    if (p.x < box.minX || p.x > box.maxX || p.y < box.minY || p.y > box.maxY) continue;
    items.push(item);
    px.push(p.x);
    py.push(p.y);
  }
  const ys = Float64Array.from(py);
  return { items, xs: Float64Array.from(px), ys, order: drawOrder(ys, items.length) };
}

export interface PointCanvasOptions<T> {
  pane: string;
  zIndex: number;
  className: string;
  /** Draws the frame and says what it drew. */
  draw(frame: ViewCanvasFrame, map: Leaflet.Map): DrawnPoints<T>;
  /** Pixels around a drawn anchor that take the pointer (the marker's dot when not given). */
  hitRadius?(): number;
  /** The pointer is over a drawn marker (or over none: null). */
  hover(item: T | null): void;
}

export interface PointCanvasLayer extends ViewCanvasLayer {
  /** How many markers the last draw put on the canvas. */
  drawnCount(): number;
}

export function createPointCanvasLayer<T>(options: PointCanvasOptions<T>): PointCanvasLayer {
  let drawn: DrawnPoints<T> = NOTHING_DRAWN;
  const layer = createViewCanvasLayer({
    pane: options.pane,
    zIndex: options.zIndex,
    className: options.className,
    draw: (frame, map) => {
      drawn = options.draw(frame, map);
    },
    pointer: (at) => {
      const i = hitDrawnPoint(drawn.xs, drawn.ys, drawn.order, at.x, at.y, options.hitRadius?.());
      options.hover(i >= 0 ? drawn.items[i] : null);
    },
    zoomStart: () => options.hover(null),
    removed: () => {
      drawn = NOTHING_DRAWN;
    },
  }) as PointCanvasLayer;
  layer.drawnCount = () => drawn.items.length;
  return layer;
}
