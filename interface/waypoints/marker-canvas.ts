// Many waypoints drawn on one canvas: the dot with its symbol and the name beside it, looking like
// the DOM marker. A dot is drawn once per colour and symbol into a small bitmap and stamped; labels
// are canvas text, left out where they would pile up under a label drawn over them. Only what is
// in view is drawn, again after every move. Capture circles are drawn under the markers, only
// those reaching past the dot (at most zooms a circle hides under it). The canvas takes no pointer
// events: the layer tells which drawn waypoint is under the pointer, and markers.ts lifts that one
// onto the map as its real marker.
import type * as Leaflet from 'leaflet';
import { collectDrawnPoints, createPointCanvasLayer, type DrawnPoints, type PointCanvasLayer } from '../maps/point-canvas/layer';
import { keptLabels } from '../maps/point-canvas/rules';
import type { ViewCanvasFrame } from '../maps/view-canvas';
import type { Waypoint } from '../model';
import { circlePixelRadius, showsBeyondDot, type CaptureCircle } from './capture-circle';
import { displaySymbol } from './marker-content';

export const WAYPOINT_CANVAS_PANE = 'vmdWaypointCanvas';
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

// Label widths as the sum of their characters' widths, each character measured once: a label's
// width only sizes the box that keeps labels from piling up, and measuring every new name (a file
// of thousands) cost more than drawing them.
const charWidths = new Map<number, number>();

function labelWidth(ctx: CanvasRenderingContext2D, name: string): number {
  let w = 2;
  for (let k = 0; k < name.length; k++) {
    const code = name.charCodeAt(k);
    let cw = charWidths.get(code);
    if (cw === undefined) {
      if (charWidths.size > 10_000) charWidths.clear();
      cw = ctx.measureText(name[k]).width;
      charWidths.set(code, cw);
    }
    w += cw;
  }
  return w;
}

export interface WaypointCanvasSource {
  /** The waypoints to draw, in the order they were put on the map. */
  drawn(): Iterable<Waypoint>;
  /** Its DOM marker is on the map instead: not drawn, but still found under the pointer. */
  isLifted(wp: Waypoint): boolean;
  /** The pointer is over a drawn waypoint (or over none: null). */
  hover(wp: Waypoint | null): void;
  /** Its capture circle, drawn also while its DOM marker is lifted (null: none). */
  circle(wp: Waypoint): CaptureCircle | null;
}

/**
 * The circles of the waypoints that show beyond their dots, where they meet the canvas. Their
 * centres may lie outside the box the markers are taken from, so they are looked up on their own;
 * the pixel radius is known before projecting, and most circles stop there.
 */
function drawCircles(source: WaypointCanvasSource, { ctx, topLeft, width, height }: ViewCanvasFrame, map: Leaflet.Map): void {
  const worldPixels = map.options.crs!.scale(map.getZoom());
  let any = false;
  for (const wp of source.drawn()) {
    const c = source.circle(wp);
    if (!c) continue;
    const d = wp.wpData;
    const r = circlePixelRadius(c.radius, d.lat, worldPixels);
    if (!showsBeyondDot(r, DOT_SIZE / 2, c.weight) || !Number.isFinite(r)) continue;
    const p = map.latLngToLayerPoint([d.lat, d.lng]);
    const x = p.x - topLeft.x;
    const y = p.y - topLeft.y;
    if (x + r < 0 || x - r > width || y + r < 0 || y - r > height) continue;
    if (!any) {
      ctx.save();
      any = true;
    }
    ctx.beginPath();
    ctx.arc(x, y, Math.max(r, 1), 0, Math.PI * 2);
    ctx.globalAlpha = c.fillOpacity;
    ctx.fillStyle = c.fillColor;
    ctx.fill();
    ctx.globalAlpha = c.opacity;
    ctx.strokeStyle = c.color;
    ctx.lineWidth = c.weight;
    ctx.stroke();
  }
  if (any) ctx.restore();
}

/** The canvas layer; one per map, on the map only while waypoints are drawn this way. */
export type WaypointCanvasLayer = PointCanvasLayer;

export function createWaypointCanvasLayer(source: WaypointCanvasSource): WaypointCanvasLayer {
  function draw(frame: ViewCanvasFrame, map: Leaflet.Map): DrawnPoints<Waypoint> {
    const { ctx, topLeft, width, height, scale } = frame;
    drawCircles(source, frame, map);
    // the points in (and a little beyond) the canvas; the label may start left of it
    const drawn = collectDrawnPoints(source.drawn(), (wp) => [wp.wpData.lat, wp.wpData.lng], map, {
      minX: topLeft.x - 200,
      maxX: topLeft.x + width + DOT_SPRITE,
      minY: topLeft.y - DOT_SPRITE,
      maxY: topLeft.y + height + DOT_SPRITE,
    });
    const { items: list, xs, ys, order } = drawn;
    const names = list.map((wp) => String(wp.wpData.name ?? ''));
    ctx.font = LABEL_FONT;
    // measured only for labels whose start is free: in a dense pile most are not, and a width costs
    const labelled = keptLabels(xs, ys, order, (i) => (names[i] === '' ? 0 : labelWidth(ctx, names[i])), { left: LABEL_LEFT - 1, top: LABEL_MIDDLE - 6, height: 12 });
    // dots and labels of one waypoint together, so a lower waypoint covers the label above it;
    // the label is the DOM label's white text in its black outline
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
      if (!labelled[i]) continue;
      ctx.strokeText(names[i], x + LABEL_LEFT, y + LABEL_MIDDLE);
      ctx.fillText(names[i], x + LABEL_LEFT, y + LABEL_MIDDLE);
    }
    return drawn;
  }

  return createPointCanvasLayer({
    pane: WAYPOINT_CANVAS_PANE,
    // above the track lines and points, below the DOM markers and popups
    zIndex: 590,
    className: 'wpt-marker-canvas',
    draw,
    hover: (wp) => source.hover(wp),
  });
}
