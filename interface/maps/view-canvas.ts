// A canvas over the map view (and a tenth beyond each side) in a pane of its own that takes no
// pointer events, drawn anew on the frame after each move or change (or, for a drawing kept in
// tiles, a box the tiles are placed in). The layers that draw many
// small objects at once (waypoints, track points) draw into it and hit-test the pointer from the
// map's mousemove themselves.
import type * as Leaflet from 'leaflet';
import { leaflet } from './leaflet-global';

/** Part of the view drawn beyond each side, so a drag-pan shows objects before it ends. */
const VIEW_PAD = 0.1;

export interface ViewCanvasFrame {
  /** Cleared, scaled to CSS pixels. */
  ctx: CanvasRenderingContext2D;
  /** The canvas's top-left corner in layer pixels: a layer point minus this is a canvas point. */
  topLeft: Leaflet.Point;
  width: number;
  height: number;
  /** Device pixels per CSS pixel. */
  scale: number;
}

/** The view a tiled layer shows: its tiles go into `box`, an element at layer pixel (0, 0). */
export interface ViewTilesFrame {
  box: HTMLElement;
  topLeft: Leaflet.Point;
  width: number;
  height: number;
  scale: number;
}

export interface ViewCanvasHooks<F = ViewCanvasFrame> {
  pane: string;
  /** Of the pane, among the map's (overlays 400, markers 600). */
  zIndex: number;
  className: string;
  draw(frame: F, map: Leaflet.Map): void;
  /** The pointer moved over the map, at a layer point; the canvas is drawn and current. */
  pointer(at: Leaflet.Point): void;
  /** A zoom starts: the drawing is hidden until the next draw, the pointer is over nothing. */
  zoomStart(): void;
  /** Taken off the map: forget what was drawn. */
  removed(): void;
}

export interface ViewCanvasLayer extends Leaflet.Layer {
  /** Draws again on the next frame. */
  invalidate(): void;
  /** Draws now if a draw is pending. */
  flush(): void;
}

/** The canvas sized to `width` × `height` CSS pixels at `scale` (resized only when that changed), cleared, its context scaled to CSS pixels. */
export function clearedCanvas(canvas: HTMLCanvasElement, width: number, height: number, scale: number): CanvasRenderingContext2D {
  if (canvas.width !== Math.round(width * scale) || canvas.height !== Math.round(height * scale)) {
    canvas.width = Math.round(width * scale);
    canvas.height = Math.round(height * scale);
    canvas.style.width = `${width}px`;
    canvas.style.height = `${height}px`;
  }
  const ctx = canvas.getContext('2d')!;
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.clearRect(0, 0, canvas.width, canvas.height);
  ctx.setTransform(scale, 0, 0, scale, 0, 0);
  return ctx;
}

export function createViewCanvasLayer(hooks: ViewCanvasHooks): ViewCanvasLayer {
  return viewLayer(hooks, 'canvas', (canvas, view) => ({ ...view, ctx: clearedCanvas(canvas as HTMLCanvasElement, view.width, view.height, view.scale) }));
}

/**
 * The same layer for a drawing kept in tiles shown as elements of their own: a draw places tiles
 * in a box instead of clearing a view-sized canvas and copying them onto it.
 */
export function createViewTilesLayer(hooks: ViewCanvasHooks<ViewTilesFrame>): ViewCanvasLayer {
  const L = leaflet();
  return viewLayer(hooks, 'div', (box, view) => {
    L.DomUtil.setPosition(box, L.point(0, 0));
    return { ...view, box };
  });
}

type View = { topLeft: Leaflet.Point; width: number; height: number; scale: number };

function viewLayer<F>(hooks: ViewCanvasHooks<F>, tag: 'canvas' | 'div', frameOf: (element: HTMLElement, view: View) => F): ViewCanvasLayer {
  const L = leaflet();
  let map: Leaflet.Map | null = null;
  let element: HTMLElement | null = null;
  let frame = 0;
  let dirty = true;

  function draw(): void {
    if (frame) L.Util.cancelAnimFrame(frame);
    frame = 0;
    if (!map || !element) return;
    dirty = false;
    const size = map.getSize();
    const pad = size.multiplyBy(VIEW_PAD).round();
    const topLeft = map.containerPointToLayerPoint([-pad.x, -pad.y]).round();
    const width = size.x + 2 * pad.x;
    const height = size.y + 2 * pad.y;
    const scale = globalThis.devicePixelRatio > 0 ? globalThis.devicePixelRatio : 1;
    element.style.visibility = '';
    if (tag === 'canvas') L.DomUtil.setPosition(element, topLeft);
    hooks.draw(frameOf(element, { topLeft, width, height, scale }), map);
  }

  function invalidate(): void {
    dirty = true;
    if (map && !frame) frame = L.Util.requestAnimFrame(draw);
  }

  function onZoomStart(): void {
    if (element) element.style.visibility = 'hidden';
    hooks.zoomStart();
  }

  function onMouseMove(e: Leaflet.LeafletMouseEvent): void {
    if (!map || !element || element.style.visibility === 'hidden') return;
    if (dirty) draw();
    hooks.pointer(e.layerPoint);
  }

  const Layer = L.Layer.extend({
    onAdd(this: Leaflet.Layer, m: Leaflet.Map) {
      map = m;
      const pane = m.getPane(hooks.pane) ?? m.createPane(hooks.pane);
      pane.style.zIndex = String(hooks.zIndex);
      pane.style.pointerEvents = 'none';
      element = L.DomUtil.create(tag, `${hooks.className} leaflet-zoom-hide`);
      element.style.pointerEvents = 'none';
      pane.appendChild(element);
      m.on('moveend viewreset resize', invalidate);
      m.on('zoomstart', onZoomStart);
      m.on('mousemove', onMouseMove);
      draw();
    },
    onRemove(this: Leaflet.Layer, m: Leaflet.Map) {
      m.off('moveend viewreset resize', invalidate);
      m.off('zoomstart', onZoomStart);
      m.off('mousemove', onMouseMove);
      if (frame) L.Util.cancelAnimFrame(frame);
      frame = 0;
      element?.remove();
      element = null;
      map = null;
      hooks.removed();
    },
  });
  const layer = new Layer() as ViewCanvasLayer;
  layer.invalidate = invalidate;
  layer.flush = () => {
    if (dirty) draw();
  };
  return layer;
}
