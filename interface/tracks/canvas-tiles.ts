// Square tiles of a drawing in the global pixels of a zoom, kept across draws: a layer whose
// content has not changed shows the tiles it has and draws only the ones it lacks. A tile is
// drawn in its own pixels (its top-left corner at 0, 0), clipped to itself, so tiles join without
// a seam. The last used are kept; the canvases of forgotten tiles are drawn again, not made anew.
import { leaflet } from '../maps/leaflet-global';
import { clearedCanvas } from '../maps/view-canvas';
import type { BoundsLike } from './markers';

export interface TileSource {
  /** Draws the tile whose top-left corner is the global pixel (originX, originY) of `zoom`; false: nothing in it. */
  draw(ctx: CanvasRenderingContext2D, zoom: number, originX: number, originY: number, side: number): boolean;
}

export interface ShownTile {
  canvas: HTMLCanvasElement;
  x: number;
  y: number;
}

/** A rectangle in global pixels of a zoom. */
export interface Area {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface CanvasTiles {
  /**
   * The tiles under a canvas area, the missing ones drawn first (empty tiles left out): each with
   * its top-left corner in global pixels of `zoom` and its size `side` in CSS pixels. With `seen`
   * (the part of the area in view, in the same pixels) a missing tile outside it is left for the
   * next call, which draws it: `pending` counts them.
   */
  under(zoom: number, gx: number, gy: number, width: number, height: number, scale: number, seen?: Area): { tiles: ShownTile[]; pending: number };
  readonly side: number;
  /** The content changed: every tile is drawn again when next needed. */
  forget(): void;
  /** The content changed in part: the tiles `test` picks (by zoom and top-left global pixel) are drawn again. */
  forgetWhere(test: (zoom: number, x: number, y: number, side: number) => boolean): void;
  stats(): { tilesDrawn: number; tilesReused: number; tilesKept: number };
}

/** Side of a tile in CSS pixels: a first visit draws the tiles' overhang beyond the canvas too, so not large. */
export const CANVAS_TILE = 256;
/** Tiles kept (the last used) at a pixel ratio of 1, fewer at a higher one: a 1600 × 1000 view with its margin needs about 50. */
const TILES_KEPT = 160;

export function createCanvasTiles(source: TileSource, side = CANVAS_TILE, kept = TILES_KEPT): CanvasTiles {
  const tiles = new Map<string, HTMLCanvasElement | null>();
  const spare: HTMLCanvasElement[] = [];
  let drawnAt = 0;
  /** Tiles the last call left for later: the next one draws them, in view or not. */
  let deferred = new Set<string>();
  /** Tiles handed out by the running `under` call: never given up in it, even past the limit (a large or dense view). */
  let inUse = new Set<string>();
  const stats = { tilesDrawn: 0, tilesReused: 0 };

  /** The same memory at any pixel ratio (at 1: 256 KiB a tile, 40 MiB for the tiles kept). */
  const limitAt = (scale: number) => Math.max(24, Math.round(kept / Math.max(1, scale * scale)));

  function release(c: HTMLCanvasElement | null): void {
    if (c && spare.length < limitAt(drawnAt)) spare.push(c);
  }

  function tile(zoom: number, tx: number, ty: number, scale: number): HTMLCanvasElement | null {
    const key = `${zoom}|${tx}|${ty}`;
    inUse.add(key);
    if (tiles.has(key)) {
      const have = tiles.get(key)!;
      // the most recently used last, so the oldest go first
      tiles.delete(key);
      tiles.set(key, have);
      stats.tilesReused++;
      return have;
    }
    stats.tilesDrawn++;
    let c: HTMLCanvasElement | null = spare.pop() ?? document.createElement('canvas');
    const ctx = clearedCanvas(c, side, side, scale);
    if (!source.draw(ctx, zoom, tx * side, ty * side, side)) {
      release(c);
      c = null;
    }
    tiles.set(key, c);
    const limit = limitAt(scale);
    for (const [old, oldTile] of tiles) {
      // the oldest first; once the oldest is one this call shows, the rest are too
      if (tiles.size <= limit || inUse.has(old)) break;
      tiles.delete(old);
      release(oldTile);
    }
    return c;
  }

  function forget(): void {
    for (const c of tiles.values()) release(c);
    tiles.clear();
  }

  function under(zoom: number, gx: number, gy: number, width: number, height: number, scale: number, seen?: Area): { tiles: ShownTile[]; pending: number } {
    // tiles of another pixel ratio would be drawn blurred
    if (scale !== drawnAt) {
      forget();
      spare.length = 0;
      drawnAt = scale;
    }
    const out: ShownTile[] = [];
    inUse = new Set();
    const waited = deferred;
    deferred = new Set();
    for (let ty = Math.floor(gy / side); ty * side < gy + height; ty++) {
      for (let tx = Math.floor(gx / side); tx * side < gx + width; tx++) {
        const x = tx * side;
        const y = ty * side;
        // a first visit draws what is in view now; the margin beyond it waits for the next call once
        const key = `${zoom}|${tx}|${ty}`;
        if (seen && !tiles.has(key) && !waited.has(key) && !(x < seen.x + seen.width && x + side > seen.x && y < seen.y + seen.height && y + side > seen.y)) {
          deferred.add(key);
          continue;
        }
        const t = tile(zoom, tx, ty, scale);
        if (t) out.push({ canvas: t, x, y });
      }
    }
    return { tiles: out, pending: deferred.size };
  }

  function forgetWhere(test: (zoom: number, x: number, y: number, side: number) => boolean): void {
    for (const [key, c] of [...tiles]) {
      const [zoom, tx, ty] = key.split('|').map(Number);
      if (!test(zoom, tx * side, ty * side, side)) continue;
      tiles.delete(key);
      release(c);
    }
  }

  return {
    side,
    under,
    forgetWhere,
    forget,
    stats: () => ({ ...stats, tilesKept: tiles.size }),
  };
}

/** The box in degrees of a rectangle of global pixels of `zoom`, widened by `reach` pixels on each side (what drawn there can touch it). */
export function pixelAreaBounds(
  map: { unproject(point: [number, number], zoom: number): { lat: number; lng: number } },
  zoom: number,
  area: Area,
  reach: number,
): BoundsLike {
  const a = map.unproject([area.x - reach, area.y - reach], zoom);
  const b = map.unproject([area.x + area.width + reach, area.y + area.height + reach], zoom);
  return { south: Math.min(a.lat, b.lat), north: Math.max(a.lat, b.lat), west: Math.min(a.lng, b.lng), east: Math.max(a.lng, b.lng) };
}

const placed = new WeakMap<HTMLCanvasElement, { x: number; y: number }>();

/**
 * Shows tiles as elements of `box` (an element at layer pixel 0, 0; `origin`: the map's pixel
 * origin) and takes out the ones no longer listed: a pan places and adds tiles, copying nothing.
 */
export function placeTiles(
  box: HTMLElement,
  list: readonly ShownTile[],
  origin: { x: number; y: number },
  side: number,
  className: string,
): void {
  const L = leaflet();
  const shown = new Set<Element>();
  for (const t of list) {
    shown.add(t.canvas);
    const style = t.canvas.style;
    if (t.canvas.parentNode !== box) {
      t.canvas.className = className;
      style.position = 'absolute';
      style.left = '0';
      style.top = '0';
      style.width = `${side}px`;
      style.height = `${side}px`;
      box.appendChild(t.canvas);
    }
    const x = t.x - origin.x;
    const y = t.y - origin.y;
    // a kept tile stays where it is until the pixel origin changes (a zoom)
    const was = placed.get(t.canvas);
    if (!was || was.x !== x || was.y !== y) {
      L.DomUtil.setPosition(t.canvas, L.point(x, y));
      placed.set(t.canvas, { x, y });
    }
  }
  for (const child of [...box.children]) if (!shown.has(child)) child.remove();
}
