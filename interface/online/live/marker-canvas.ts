// Many devices drawn on one canvas: the diamond with its glyph, the name under it and the speed,
// looking like the DOM marker. A diamond is drawn once per size, fill and glyph into a small bitmap
// and stamped; names are canvas text, left out where they would pile up under one drawn over
// them. The canvas takes no pointer events: the layer tells which drawn device is under the
// pointer, and markers.ts puts that one on the map as its real marker (click, popup).
import type * as Leaflet from 'leaflet';
import { collectDrawnPoints, createPointCanvasLayer, type DrawnPoints, type PointCanvasLayer } from '../../maps/point-canvas/layer';
import { keptLabels } from '../../maps/point-canvas/rules';
import type { ViewCanvasFrame } from '../../maps/view-canvas';
import type { MarkerGeometry } from './devices';
import { liveMarkerLook, type LiveMarkerLook } from './look';
import type { LiveMarker } from './state';

export const LIVE_CANVAS_PANE = 'vmdLiveCanvas';

/** The page's font, as the DOM labels use it. */
function fontFamily(): string {
  const family = globalThis.getComputedStyle?.(document.body).fontFamily;
  return family || 'sans-serif';
}

// Stamped as image bitmaps once made (copying a canvas into a canvas is slow in this engine);
// until then the sprite's own canvas.
const sprites = new Map<string, { canvas: HTMLCanvasElement; bitmap: ImageBitmap | null }>();

function diamondSprite(look: LiveMarkerLook, g: MarkerGeometry, scale: number, family: string): CanvasImageSource {
  const key = `${scale}|${g.diamond}|${g.glyph}|${look.fill}|${look.glyph}`;
  let sprite = sprites.get(key);
  if (!sprite) {
    if (sprites.size > 500) sprites.clear();
    const entry = { canvas: diamondCanvas(look, g, scale, family), bitmap: null as ImageBitmap | null };
    globalThis.createImageBitmap?.(entry.canvas).then(
      (bitmap) => (entry.bitmap = bitmap),
      () => {},
    );
    sprites.set(key, entry);
    sprite = entry;
  }
  return sprite.bitmap ?? sprite.canvas;
}

/** The diamond: its side turned by 45° with the 2 px white border and the shadow, glyph upright. */
function diamondCanvas(look: LiveMarkerLook, g: MarkerGeometry, scale: number, family: string): HTMLCanvasElement {
  const size = spriteSize(g);
  const c = document.createElement('canvas');
  c.width = c.height = Math.ceil(size * scale);
  const ctx = c.getContext('2d')!;
  ctx.scale(scale, scale);
  const mid = size / 2;
  const d = g.diamond;
  ctx.save();
  ctx.translate(mid, mid);
  ctx.rotate(Math.PI / 4);
  ctx.shadowColor = 'rgba(0, 0, 0, 0.6)';
  ctx.shadowBlur = 4;
  ctx.shadowOffsetY = scale;
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(-d / 2, -d / 2, d, d);
  ctx.shadowColor = 'transparent';
  ctx.fillStyle = look.fill;
  ctx.fillRect(-d / 2 + 2, -d / 2 + 2, d - 4, d - 4);
  ctx.restore();
  ctx.fillStyle = '#ffffff';
  ctx.font = `700 ${look.glyphPx}px ${family}`;
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  ctx.fillText(look.glyph, mid, mid + 0.5);
  return c;
}

/** The turned square's diagonal and room for its shadow. */
function spriteSize(g: MarkerGeometry): number {
  return Math.ceil(g.diamond * Math.SQRT2) + 10;
}

const widths = new Map<string, number>();

function textWidth(ctx: CanvasRenderingContext2D, font: string, text: string): number {
  const key = `${font}|${text}`;
  let w = widths.get(key);
  if (w === undefined) {
    if (widths.size > 50_000) widths.clear();
    ctx.font = font;
    w = ctx.measureText(text).width;
    widths.set(key, w);
  }
  return w;
}

export interface LiveCanvasSource {
  /** The markers to draw, in the order they were put on the map. */
  drawn(): Iterable<LiveMarker>;
  /** Its DOM marker is on the map instead: not drawn, but still found under the pointer. */
  isLifted(m: LiveMarker): boolean;
  /** The pointer is over a drawn device (or over none: null). */
  hover(m: LiveMarker | null): void;
  geometry(): MarkerGeometry;
  /** The time the looks are drawn for (the last poll's). */
  now(): number;
}

export type LiveCanvasLayer = PointCanvasLayer;

export function createLiveCanvasLayer(source: LiveCanvasSource): LiveCanvasLayer {
  let hitRadius = 12;
  const family = fontFamily();

  function draw({ ctx, topLeft, width, height, scale }: ViewCanvasFrame, map: Leaflet.Map): DrawnPoints<LiveMarker> {
    const g = source.geometry();
    const now = source.now();
    const half = g.width / 2;
    const drawn = collectDrawnPoints(source.drawn(), (m) => [m.device.lat, m.device.lon], map, {
      minX: topLeft.x - half,
      maxX: topLeft.x + width + half,
      minY: topLeft.y - g.height,
      maxY: topLeft.y + height + g.diamond,
    });
    const { items: list, xs, ys, order } = drawn;
    hitRadius = Math.ceil((g.diamond * Math.SQRT2) / 2);

    const labelFont = `700 ${g.label}px ${family}`;
    const speedPx = Math.max(g.label - 2, 8);
    const speedFont = `${speedPx}px ${family}`;
    const looks = list.map((m) => liveMarkerLook(m.device, now, m.dimmed, g));
    const names = looks.map((look) => look.label);
    const nameWidths = Float64Array.from(names, (name) => textWidth(ctx, labelFont, name));
    // the names are centred under the diamond: their boxes start half a width left of the point
    const lefts = Float64Array.from(xs, (x, i) => x - nameWidths[i] / 2);
    const nameTop = g.diamond / 2 + 6;
    const lineHeight = Math.round(g.label * 1.2);
    const labelled = keptLabels(lefts, ys, order, nameWidths, { left: 0, top: nameTop, height: lineHeight + Math.round(speedPx * 1.2) });

    const size = spriteSize(g);
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.lineJoin = 'round';
    ctx.lineWidth = 3;
    ctx.strokeStyle = 'rgba(0, 0, 0, 0.85)';
    for (let k = 0; k < order.length; k++) {
      const i = order[k];
      if (source.isLifted(list[i])) continue;
      const look = looks[i];
      const x = xs[i] - topLeft.x;
      const y = ys[i] - topLeft.y;
      ctx.globalAlpha = look.opacity;
      // on whole pixels: a copy that needs no filtering
      ctx.drawImage(diamondSprite(look, g, scale, family), Math.round(x - size / 2), Math.round(y - size / 2), size, size);
      if (!labelled[i]) continue;
      const nameY = y + nameTop + lineHeight / 2;
      ctx.font = labelFont;
      ctx.fillStyle = '#ffffff';
      ctx.strokeText(names[i], x, nameY);
      ctx.fillText(names[i], x, nameY);
      if (look.speed) {
        const speedY = nameY + lineHeight / 2 + (speedPx * 1.2) / 2;
        ctx.font = speedFont;
        ctx.fillStyle = '#cccccc';
        ctx.strokeText(look.speed, x, speedY);
        ctx.fillText(look.speed, x, speedY);
      }
    }
    ctx.globalAlpha = 1;
    return drawn;
  }

  return createPointCanvasLayer({
    pane: LIVE_CANVAS_PANE,
    // above the waypoint canvas, below the DOM markers (where the lifted device goes) and popups
    zIndex: 595,
    className: 'live-marker-canvas',
    draw,
    hitRadius: () => hitRadius,
    hover: (m) => source.hover(m),
  });
}
