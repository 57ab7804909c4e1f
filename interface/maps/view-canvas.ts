// A canvas over the map view (and a tenth beyond each side) in a pane of its own that takes no
// pointer events, drawn anew on the frame after each move or change. The layers that draw many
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

export interface ViewCanvasHooks {
  pane: string;
  /** Of the pane, among the map's (overlays 400, markers 600). */
  zIndex: number;
  className: string;
  draw(frame: ViewCanvasFrame, map: Leaflet.Map): void;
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
  const L = leaflet();
  let map: Leaflet.Map | null = null;
  let canvas: HTMLCanvasElement | null = null;
  let frame = 0;
  let dirty = true;

  function draw(): void {
    if (frame) L.Util.cancelAnimFrame(frame);
    frame = 0;
    if (!map || !canvas) return;
    dirty = false;
    const size = map.getSize();
    const pad = size.multiplyBy(VIEW_PAD).round();
    const topLeft = map.containerPointToLayerPoint([-pad.x, -pad.y]).round();
    const width = size.x + 2 * pad.x;
    const height = size.y + 2 * pad.y;
    const scale = globalThis.devicePixelRatio > 0 ? globalThis.devicePixelRatio : 1;
    L.DomUtil.setPosition(canvas, topLeft);
    canvas.style.visibility = '';
    const ctx = clearedCanvas(canvas, width, height, scale);
    hooks.draw({ ctx, topLeft, width, height, scale }, map);
  }

  function invalidate(): void {
    dirty = true;
    if (map && !frame) frame = L.Util.requestAnimFrame(draw);
  }

  function onZoomStart(): void {
    if (canvas) canvas.style.visibility = 'hidden';
    hooks.zoomStart();
  }

  function onMouseMove(e: Leaflet.LeafletMouseEvent): void {
    if (!map || !canvas || canvas.style.visibility === 'hidden') return;
    if (dirty) draw();
    hooks.pointer(e.layerPoint);
  }

  const Layer = L.Layer.extend({
    onAdd(this: Leaflet.Layer, m: Leaflet.Map) {
      map = m;
      const pane = m.getPane(hooks.pane) ?? m.createPane(hooks.pane);
      pane.style.zIndex = String(hooks.zIndex);
      pane.style.pointerEvents = 'none';
      canvas = L.DomUtil.create('canvas', `${hooks.className} leaflet-zoom-hide`) as HTMLCanvasElement;
      canvas.style.pointerEvents = 'none';
      pane.appendChild(canvas);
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
      canvas?.remove();
      canvas = null;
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
