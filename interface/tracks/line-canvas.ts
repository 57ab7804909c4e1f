// Track lines on a canvas of their own, drawn from each line's plan (line-plan.ts): one path per
// track, the pieces out of view skipped before any projection. As Leaflet polylines a 200,000-point
// track was projected, clipped and simplified piece by piece at every zoom change, and each piece
// stroked on its own. Stroking a wide line is what this engine spends most on (about 0.3 µs per
// pixel of line length), so solid lines are drawn into tiles kept across moves and zooms, shown
// as elements of their own (a pan places tiles, it copies nothing); the dashed line of the edit is
// drawn on a canvas over them. Nothing here takes pointer events: each line has a stand-in path on
// the shared track renderer that draws nothing but answers the renderer's hit test from the plan,
// so clicks, the pointer cursor, the draw order and `bringToFront` stay Leaflet's.
import type * as Leaflet from 'leaflet';
import { leaflet } from '../maps/leaflet-global';
import { clearedCanvas } from '../maps/view-canvas';
import { zoomZeroProjection } from '../maps/zoom-zero';
import type { LatLngLike } from '../model';
import { createCanvasTiles, pixelAreaBounds, placeTiles } from './canvas-tiles';
import { pointsBox } from './line-chunks';
import { lineDraw, lineHit, linePlan, linePointMoved, lineRanges, type LinePlan } from './line-plan';
import type { BoundsLike, TrackLineStyle } from './markers';

export const TRACK_LINE_PANE = 'vmdTrackLines';
/** Below the overlay pane (400: track points, routes, waypoint circles), above overlay tiles (350). */
export const TRACK_LINE_Z = 399;
/** Part of the view drawn beyond each side, as Leaflet's renderers do, so a drag-pan shows the line before it ends. */
const PAD = 0.1;

export type TrackLineHit = Leaflet.Path;

interface Entry {
  points: readonly LatLngLike[];
  /** Where the line was last drawn, in degrees (tiles there are drawn again when it changes). */
  bounds: BoundsLike | null;
  style: TrackLineStyle;
  dash: number[];
  plan: LinePlan | null;
  crs: Leaflet.CRS | null;
  hit: TrackLineHit;
}

type HitPath = Leaflet.Path & { _map: Leaflet.Map | null; _clickTolerance(): number; _line: Entry | null };

function dashOf(dashArray: string | null): number[] {
  if (!dashArray) return [];
  const parts = dashArray.split(/[ ,]+/).map(Number).filter((n) => Number.isFinite(n) && n >= 0);
  return parts.length > 0 && parts.some((n) => n > 0) ? parts : [];
}

function planOf(entry: Entry, crs: Leaflet.CRS): LinePlan {
  if (!entry.plan || entry.crs !== crs) {
    entry.plan = linePlan(entry.points, zoomZeroProjection(crs), entry.style.smoothFactor);
    entry.crs = crs;
  }
  return entry.plan;
}

let HitClass: (new (options: Leaflet.PathOptions) => HitPath) | null = null;

/** A path on the track renderer that draws nothing and is hit where its line is drawn. */
function hitClass(): new (options: Leaflet.PathOptions) => HitPath {
  if (HitClass) return HitClass;
  const L = leaflet();
  HitClass = L.Path.extend({
    initialize(this: HitPath, options: Leaflet.PathOptions) {
      L.Util.setOptions(this, options);
    },
    _project() {},
    _update() {},
    _updatePath() {},
    _updateBounds() {},
    _containsPoint(this: HitPath, p: Leaflet.Point): boolean {
      const map = this._map;
      const entry = this._line;
      if (!map || !entry) return false;
      const crs = map.options.crs!;
      const zoom = map.getZoom();
      const origin = map.getPixelOrigin();
      const view = { zoom, factor: crs.scale(zoom) / crs.scale(0), offsetX: origin.x, offsetY: origin.y };
      return lineHit(planOf(entry, crs), view, p.x, p.y, this._clickTolerance());
    },
  }) as unknown as new (options: Leaflet.PathOptions) => HitPath;
  return HitClass;
}

export interface TrackLineCanvas {
  /** Shows the line of `key` from `points` (made again from them) on top of the others; answers its hit path. */
  show(key: object, points: readonly LatLngLike[], style: TrackLineStyle, renderer: Leaflet.Renderer | undefined, bind: (hit: TrackLineHit) => void): TrackLineHit;
  remove(key: object): void;
  restyle(key: object, style: TrackLineStyle): void;
  bringToFront(key: object): void;
  /** Point `index` of the line moved in place. */
  pointMoved(key: object, index: number): void;
  style(key: object): TrackLineStyle | null;
  /** Tiles of solid lines drawn and reused so far, and kept now. */
  stats(): { tilesDrawn: number; tilesReused: number; tilesKept: number };
  /** The line's points in ranges with their bounds (for skipping what is out of view; a new list when the points changed), or null. */
  ranges(key: object): ReturnType<typeof lineRanges> | null;
}

export function createTrackLineCanvas(getMap: () => Leaflet.Map | null): TrackLineCanvas {
  const L = leaflet();
  /** In draw order: the last is on top. */
  const entries = new Map<object, Entry>();
  let map: Leaflet.Map | null = null;
  /** The dashed lines (the one under edit), over the tiles. */
  let canvas: HTMLCanvasElement | null = null;
  let dashedShown = false;
  /** The solid lines' tiles. */
  let tileBox: HTMLElement | null = null;
  let drawnOrigin: Leaflet.Point | null = null;
  let frame = 0;
  // the view the canvas was last drawn for, for the zoom animation's transform
  let drawnCenter: Leaflet.LatLng | null = null;
  let drawnZoom = 0;

  /** Feeds and strokes one line; the target's pixels are global pixels at the zoom less (originX, originY). */
  function strokeLine(
    ctx: CanvasRenderingContext2D,
    entry: Entry,
    m: Leaflet.Map,
    target: { originX: number; originY: number; width: number; height: number },
  ): boolean {
    const { style } = entry;
    if (!(style.weight > 0)) return false;
    const crs = m.options.crs!;
    const zoom = m.getZoom();
    const margin = style.weight / 2 + 1;
    ctx.beginPath();
    const fed = lineDraw(
      planOf(entry, crs),
      {
        zoom,
        factor: crs.scale(zoom) / crs.scale(0),
        offsetX: target.originX,
        offsetY: target.originY,
        width: target.width,
        height: target.height,
        margin,
        ...pixelAreaBounds(m, zoom, { x: target.originX, y: target.originY, width: target.width, height: target.height }, margin),
      },
      ctx,
    );
    if (fed === 0) return false;
    ctx.setLineDash(entry.dash);
    ctx.globalAlpha = style.opacity;
    ctx.lineWidth = style.weight;
    ctx.strokeStyle = style.color;
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    ctx.stroke();
    ctx.setLineDash([]);
    ctx.globalAlpha = 1;
    return true;
  }

  // Solid lines are drawn into tiles kept until a solid line changes: a pan draws only the tiles it
  // uncovers, and a zoom the tiles it has not shown since. Dashed lines (the one under edit) are
  // stroked on top at every draw: their dashes would not meet across tiles.
  const tiles = createCanvasTiles({
    draw(ctx, _zoom, originX, originY, side) {
      let any = false;
      for (const entry of entries.values()) {
        if (entry.dash.length === 0 && map) any = strokeLine(ctx, entry, map, { originX, originY, width: side, height: side }) || any;
      }
      return any;
    },
  });
  let tilesFor: Leaflet.CRS | null = null;
  const forgetTiles = () => tiles.forget();

  /** Forgets the tiles that a line within these bounds (and its width) touches. */
  function forgetAround(...boxes: (BoundsLike | null)[]): void {
    const m = map;
    const known = boxes.filter((b): b is BoundsLike => !!b && [b.south, b.west, b.north, b.east].every(Number.isFinite));
    if (!m) {
      forgetTiles();
      return;
    }
    // the widest line reaches a few pixels beyond its points
    const reach = 8;
    tiles.forgetWhere((zoom, x, y, side) =>
      known.some((b) => {
        const a = m.project([b.north, b.west], zoom);
        const c = m.project([b.south, b.east], zoom);
        return a.x - reach < x + side && c.x + reach > x && a.y - reach < y + side && c.y + reach > y;
      }),
    );
  }

  function union(a: BoundsLike | null, b: BoundsLike | null): BoundsLike | null {
    if (!a || !b) return a ?? b;
    return { south: Math.min(a.south, b.south), west: Math.min(a.west, b.west), north: Math.max(a.north, b.north), east: Math.max(a.east, b.east) };
  }

  const solid = (entry: Entry | undefined) => !!entry && entry.dash.length === 0;

  function draw(): void {
    if (frame) L.Util.cancelAnimFrame(frame);
    frame = 0;
    if (!map || !canvas || !tileBox) return;
    const size = map.getSize();
    const topLeft = map.containerPointToLayerPoint(size.multiplyBy(-PAD)).round();
    const bottomRight = topLeft.add(size.multiplyBy(1 + 2 * PAD)).round();
    const width = bottomRight.x - topLeft.x;
    const height = bottomRight.y - topLeft.y;
    const scale = globalThis.devicePixelRatio > 0 ? globalThis.devicePixelRatio : 1;
    drawnCenter = map.getCenter();
    drawnZoom = map.getZoom();
    const origin = map.getPixelOrigin();
    drawnOrigin = origin;
    if (map.options.crs !== tilesFor) {
      forgetTiles();
      tilesFor = map.options.crs!;
    }
    // the canvas in global pixels of the zoom
    const gx = topLeft.x + origin.x;
    const gy = topLeft.y + origin.y;
    // the solid lines' tiles are elements of their own, placed in layer pixels: a pan moves and
    // adds tiles instead of copying them onto a canvas
    L.DomUtil.setPosition(tileBox, L.point(0, 0));
    // a new place draws the tiles in view; those only in the margin follow on the next frame
    const view = map.containerPointToLayerPoint([0, 0]);
    const seen = { x: view.x + origin.x, y: view.y + origin.y, width: size.x, height: size.y };
    const { tiles: shown, pending } = entries.size > 0 ? tiles.under(map.getZoom(), gx, gy, width, height, scale, seen) : { tiles: [], pending: 0 };
    placeTiles(tileBox, shown, origin, tiles.side, 'track-line-tile');
    if (pending > 0) invalidate();
    // the dashed lines over them, on the view canvas (cleared only when it holds something)
    const dashed = [...entries.values()].filter((e) => e.dash.length > 0);
    if (dashed.length === 0 && !dashedShown) return;
    L.DomUtil.setPosition(canvas, topLeft);
    const ctx = clearedCanvas(canvas, width, height, scale);
    dashedShown = false;
    for (const entry of dashed) dashedShown = strokeLine(ctx, entry, map, { originX: gx, originY: gy, width, height }) || dashedShown;
  }

  function invalidate(): void {
    if (map && !frame) frame = L.Util.requestAnimFrame(draw);
  }

  function updateTransform(center: Leaflet.LatLng, zoom: number): void {
    if (!map || !canvas || !tileBox || !drawnCenter || !drawnOrigin) return;
    // as Leaflet's renderers and tile layers do: the drawing scaled until it is drawn again
    const scale = map.getZoomScale(zoom, drawnZoom);
    const origin = (map as unknown as { _getNewPixelOrigin(c: Leaflet.LatLng, z: number): Leaflet.Point })._getNewPixelOrigin(center, zoom);
    L.DomUtil.setTransform(tileBox, drawnOrigin.multiplyBy(scale).subtract(origin).round(), scale);
    if (!dashedShown) return;
    const viewHalf = map.getSize().multiplyBy(0.5 + PAD);
    const centerPoint = map.project(drawnCenter, zoom);
    L.DomUtil.setTransform(canvas, viewHalf.multiplyBy(-scale).add(centerPoint).subtract(origin), scale);
  }

  const onZoomAnim = (e: Leaflet.ZoomAnimEvent) => updateTransform(e.center, e.zoom);
  const onZoom = () => map && updateTransform(map.getCenter(), map.getZoom());

  function attach(): void {
    const m = getMap();
    if (!m || map === m) return;
    map = m;
    const pane = m.getPane(TRACK_LINE_PANE) ?? m.createPane(TRACK_LINE_PANE);
    pane.style.zIndex = String(TRACK_LINE_Z);
    pane.style.pointerEvents = 'none';
    const animated = (m as unknown as { _zoomAnimated?: boolean })._zoomAnimated;
    const zoomClass = animated ? 'leaflet-zoom-animated' : 'leaflet-zoom-hide';
    tileBox = L.DomUtil.create('div', `leaflet-layer track-line-tiles ${zoomClass}`, pane);
    canvas = L.DomUtil.create('canvas', `track-line-canvas ${zoomClass}`) as HTMLCanvasElement;
    canvas.style.pointerEvents = 'none';
    pane.appendChild(canvas);
    m.on('moveend viewreset resize', invalidate);
    m.on('zoom', onZoom);
    if (animated) m.on('zoomanim', onZoomAnim as Leaflet.LeafletEventHandlerFn);
  }

  function entryHit(entry: Entry): HitPath {
    return entry.hit as HitPath;
  }

  return {
    show(key, points, style, renderer, bind) {
      attach();
      let entry = entries.get(key);
      const wasSolid = solid(entry);
      if (entry) entries.delete(key);
      else {
        const Hit = hitClass();
        const hit = new Hit({
          renderer,
          weight: style.weight,
          // the line takes its clicks: a click on it never adds a point or a waypoint
          bubblingMouseEvents: false,
        });
        entry = { points, bounds: null, style, dash: dashOf(style.dashArray), plan: null, crs: null, hit };
        bind(hit);
      }
      const before = entry.bounds;
      entry.points = points;
      entry.bounds = points.length > 0 ? pointsBox(points, 0, points.length - 1) : null;
      entry.plan = null;
      entry.style = style;
      entry.dash = dashOf(style.dashArray);
      entries.set(key, entry);
      if (wasSolid || solid(entry)) forgetAround(before, entry.bounds);
      const hit = entryHit(entry);
      hit._line = entry;
      hit.setStyle({ weight: style.weight });
      // re-added, so it is above what is on the renderer now, as the line is drawn above the others
      if (map) {
        hit.remove();
        hit.addTo(map);
      }
      invalidate();
      return hit;
    },
    remove(key) {
      const entry = entries.get(key);
      if (!entry) return;
      entries.delete(key);
      entry.hit.remove();
      entryHit(entry)._line = null;
      if (solid(entry)) forgetAround(entry.bounds);
      invalidate();
    },
    restyle(key, style) {
      const entry = entries.get(key);
      if (!entry) return;
      if (entry.style.smoothFactor !== style.smoothFactor) entry.plan = null;
      const wasSolid = solid(entry);
      entry.style = style;
      entry.dash = dashOf(style.dashArray);
      if (wasSolid || solid(entry)) forgetAround(entry.bounds);
      entry.hit.setStyle({ weight: style.weight });
      invalidate();
    },
    bringToFront(key) {
      const entry = entries.get(key);
      if (!entry) return;
      entries.delete(key);
      entries.set(key, entry);
      entry.hit.bringToFront();
      if (solid(entry)) forgetAround(entry.bounds);
      invalidate();
    },
    pointMoved(key, index) {
      const entry = entries.get(key);
      if (!entry?.plan) return;
      const holding = (plan: LinePlan) => plan.pieces.filter((p) => index >= p.start && index <= p.end).reduce<BoundsLike | null>((b, p) => union(b, p.bounds), null);
      const before = holding(entry.plan);
      linePointMoved(entry.plan, index);
      const after = holding(entry.plan);
      entry.bounds = union(entry.bounds, after);
      if (solid(entry)) forgetAround(before, after);
      invalidate();
    },
    style: (key) => entries.get(key)?.style ?? null,
    stats: () => tiles.stats(),
    ranges: (key) => {
      const entry = entries.get(key);
      return entry && map ? lineRanges(planOf(entry, map.options.crs!)) : null;
    },
  };
}
