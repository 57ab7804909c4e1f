// Many waypoints drawn on one canvas: the dot with its symbol and the name beside it, looking like
// the DOM marker. Dots and labels are drawn once into small bitmaps and stamped; only the points
// in view are drawn, again after every move. The canvas takes no pointer events: the layer tells
// which drawn waypoint is under the pointer, and markers.ts lifts that one onto the map as its
// real marker.
import type * as Leaflet from 'leaflet';
import { leaflet } from '../maps/leaflet-global';
import type { Waypoint } from '../model';
import { drawOrder, hitDrawnPoint } from './canvas-rules';
import { displaySymbol } from './marker-content';

export const WAYPOINT_CANVAS_PANE = 'vmdWaypointCanvas';
/** Part of the view drawn beyond each side, so a drag-pan shows points before it ends. */
const VIEW_PAD = 0.3;
/** The marker's box (22 px) is anchored at its centre; the dot is 24 px with a 2 px border. */
const DOT_SIZE = 24;
const DOT_SPRITE = 32;
// the label box starts 26 px right of and 2 px below the box's corner; 10 px text, 12 px line
const LABEL_LEFT = 15;
const LABEL_MIDDLE = -3;
const LABEL_FONT = '10px "Segoe UI", sans-serif';
const SYMBOL_FONT = '700 12px "Segoe UI", sans-serif';

type Sprite = HTMLCanvasElement;

function ratio(): number {
  const r = globalThis.devicePixelRatio;
  return typeof r === 'number' && r > 0 ? r : 1;
}

function spriteCanvas(width: number, height: number, scale: number): [Sprite, CanvasRenderingContext2D] {
  const c = document.createElement('canvas');
  c.width = Math.ceil(width * scale);
  c.height = Math.ceil(height * scale);
  const ctx = c.getContext('2d')!;
  ctx.scale(scale, scale);
  return [c, ctx];
}

const dotSprites = new Map<string, Sprite>();

function dotSprite(color: string, symbol: string, scale: number): Sprite {
  const key = `${scale}|${color}|${symbol}`;
  let sprite = dotSprites.get(key);
  if (sprite) return sprite;
  const [c, ctx] = spriteCanvas(DOT_SPRITE, DOT_SPRITE, scale);
  const mid = DOT_SPRITE / 2;
  ctx.save();
  ctx.shadowColor = 'rgba(0, 0, 0, 0.45)';
  ctx.shadowBlur = 4;
  ctx.shadowOffsetY = 1 * scale;
  ctx.beginPath();
  ctx.arc(mid, mid, DOT_SIZE / 2, 0, Math.PI * 2);
  ctx.fillStyle = '#ffffff';
  ctx.fill();
  ctx.restore();
  ctx.beginPath();
  ctx.arc(mid, mid, DOT_SIZE / 2 - 2, 0, Math.PI * 2);
  ctx.fillStyle = color;
  ctx.fill();
  ctx.fillStyle = '#ffffff';
  ctx.font = SYMBOL_FONT;
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  ctx.fillText(symbol, mid, mid + 0.5, DOT_SIZE - 4);
  dotSprites.set(key, c);
  sprite = c;
  return sprite;
}

export interface WaypointCanvasSource {
  /** The waypoints to draw, in the order they were put on the map. */
  drawn(): Iterable<Waypoint>;
  /** Its DOM marker is on the map instead: not drawn, but still found under the pointer. */
  isLifted(wp: Waypoint): boolean;
  /** The pointer is over a drawn waypoint (or over none: null). */
  hover(wp: Waypoint | null): void;
}

/** The canvas layer; one per map, on the map only while waypoints are drawn this way. */
export interface WaypointCanvasLayer extends Leaflet.Layer {
  /** Draws again on the next frame (the set or a waypoint changed). */
  invalidate(): void;
  /** Draws now, if something changed or the view moved since the last draw. */
  flush(): void;
  /** How many waypoints the last draw put on the canvas. */
  drawnCount(): number;
}

export function createWaypointCanvasLayer(source: WaypointCanvasSource): WaypointCanvasLayer {
  const L = leaflet();
  let map: Leaflet.Map | null = null;
  let canvas: HTMLCanvasElement | null = null;
  let frame = 0;
  let dirty = true;
  // what the last draw put where, in layer pixels: the hit test reads it
  let xs = new Float64Array(0);
  let ys = new Float64Array(0);
  let items: Waypoint[] = [];
  let order: Uint32Array = new Uint32Array(0);

  function draw(): void {
    frame = 0;
    if (!map || !canvas) return;
    dirty = false;
    const size = map.getSize();
    const pad = size.multiplyBy(VIEW_PAD).round();
    const topLeft = map.containerPointToLayerPoint([-pad.x, -pad.y]).round();
    const width = size.x + 2 * pad.x;
    const height = size.y + 2 * pad.y;
    const scale = ratio();
    L.DomUtil.setPosition(canvas, topLeft);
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

    // the points in (and a little beyond) the canvas; the label may start left of it
    const list: Waypoint[] = [];
    const px: number[] = [];
    const py: number[] = [];
    const minX = topLeft.x - 200;
    const maxX = topLeft.x + width + DOT_SPRITE;
    const minY = topLeft.y - DOT_SPRITE;
    const maxY = topLeft.y + height + DOT_SPRITE;
    for (const wp of source.drawn()) {
      const p = map.latLngToLayerPoint([wp.wpData.lat, wp.wpData.lng]);
      if (p.x < minX || p.x > maxX || p.y < minY || p.y > maxY) continue;
      list.push(wp);
      px.push(p.x);
      py.push(p.y);
    }
    xs = Float64Array.from(px);
    ys = Float64Array.from(py);
    items = list;
    order = drawOrder(ys, list.length);
    // dots and labels of one waypoint together, so a lower waypoint covers the label above it;
    // the label is the DOM label's white text in its black outline
    ctx.font = LABEL_FONT;
    ctx.textBaseline = 'middle';
    ctx.lineJoin = 'round';
    ctx.lineWidth = 2.5;
    ctx.strokeStyle = '#000000';
    ctx.fillStyle = '#ffffff';
    for (let k = 0; k < order.length; k++) {
      const i = order[k];
      if (source.isLifted(list[i])) continue;
      const d = list[i].wpData;
      const x = xs[i] - topLeft.x;
      const y = ys[i] - topLeft.y;
      ctx.drawImage(dotSprite(String(d.color ?? ''), displaySymbol(d.icon), scale), x - DOT_SPRITE / 2, y - DOT_SPRITE / 2, DOT_SPRITE, DOT_SPRITE);
      const name = String(d.name ?? '');
      if (name === '') continue;
      ctx.strokeText(name, x + LABEL_LEFT, y + LABEL_MIDDLE);
      ctx.fillText(name, x + LABEL_LEFT, y + LABEL_MIDDLE);
    }
  }

  function invalidate(): void {
    dirty = true;
    if (map && !frame) frame = L.Util.requestAnimFrame(draw);
  }

  function onMoveEnd(): void {
    dirty = true;
    if (frame) L.Util.cancelAnimFrame(frame);
    draw();
  }

  function onZoomStart(): void {
    if (canvas) canvas.style.visibility = 'hidden';
    source.hover(null);
  }

  function onZoomEnd(): void {
    if (canvas) canvas.style.visibility = '';
  }

  function onMouseMove(e: Leaflet.LeafletMouseEvent): void {
    if (!map || !canvas || canvas.style.visibility === 'hidden') return;
    if (dirty) draw();
    const i = hitDrawnPoint(xs, ys, order, e.layerPoint.x, e.layerPoint.y);
    source.hover(i >= 0 ? items[i] : null);
  }

  const Layer = L.Layer.extend({
    onAdd(this: Leaflet.Layer, m: Leaflet.Map) {
      map = m;
      const pane = m.getPane(WAYPOINT_CANVAS_PANE) ?? m.createPane(WAYPOINT_CANVAS_PANE);
      // above the track lines, below the DOM markers and popups
      pane.style.zIndex = '590';
      pane.style.pointerEvents = 'none';
      canvas = L.DomUtil.create('canvas', 'wpt-marker-canvas leaflet-zoom-hide') as HTMLCanvasElement;
      canvas.style.pointerEvents = 'none';
      pane.appendChild(canvas);
      m.on('moveend viewreset resize', onMoveEnd);
      m.on('zoomstart', onZoomStart);
      m.on('zoomend', onZoomEnd);
      m.on('mousemove', onMouseMove);
      dirty = true;
      draw();
    },
    onRemove(this: Leaflet.Layer, m: Leaflet.Map) {
      m.off('moveend viewreset resize', onMoveEnd);
      m.off('zoomstart', onZoomStart);
      m.off('zoomend', onZoomEnd);
      m.off('mousemove', onMouseMove);
      if (frame) L.Util.cancelAnimFrame(frame);
      frame = 0;
      canvas?.remove();
      canvas = null;
      map = null;
      items = [];
      xs = new Float64Array(0);
      ys = new Float64Array(0);
      order = new Uint32Array(0);
    },
  });
  const layer = new Layer() as WaypointCanvasLayer;
  layer.invalidate = invalidate;
  layer.flush = () => {
    if (map && dirty) {
      if (frame) L.Util.cancelAnimFrame(frame);
      draw();
    }
  };
  layer.drawnCount = () => items.length;
  return layer;
}
