// The viewport point markers of large tracks drawn on a layer of their own: at zoom 16 a long track shows
// thousands of them, and as circle markers each pan made and dropped thousands of objects. Here
// each point is a copy of one drawn marker (a sprite per style): filling thousands of circles as
// one path cost this engine time that grew faster than their count (3,600 points: 14 ms as one
// path, 5 ms as sprites), and a sprite looks as the circle marker it stands for. The sprites are
// drawn into tiles kept while the tracks, styles and points stay (canvas-tiles.ts), shown as
// elements of their own, so a pan places what it has seen. The layer takes no pointer events: the layer tells which drawn point is under
// the pointer, and track-map.ts puts a real circle marker there, with its tooltip and menu.
import type * as Leaflet from 'leaflet';
import { zoomZeroProjection } from '../maps/zoom-zero';
import { createViewTilesLayer, type ViewCanvasLayer, type ViewTilesFrame } from '../maps/view-canvas';
import type { Track } from '../model';
import type { PointRange, TrackMarkerStyle } from './markers';
import { createCanvasTiles, pixelAreaBounds, placeTiles } from './canvas-tiles';

export const TRACK_POINT_CANVAS_PANE = 'vmdTrackPointCanvas';

export interface PointGroup {
  track: Track;
  /** Point indices in view, ascending (the pointer is tested against these). */
  indices: readonly number[];
  style: TrackMarkerStyle;
  /**
   * The track's points in consecutive ranges with their bounds (the line's blocks): a tile reads
   * only the ranges that meet it. A new list means the points changed.
   */
  ranges?: readonly PointRange[];
}

export interface PointCanvasSource {
  groups(): Iterable<PointGroup>;
  /** The pointer is over a drawn point (or over none: null). */
  hover(hit: { track: Track; index: number } | null): void;
}

/**
 * A track's points projected at zoom 0 once, for the CRS they were projected in: a draw scales
 * them instead of projecting thousands of points after every pan. An entry whose point moved
 * since (an edit changes points in place) is projected again when it is drawn.
 */
interface Projected {
  crs: Leaflet.CRS;
  lats: Float64Array;
  lngs: Float64Array;
  xs: Float64Array;
  ys: Float64Array;
}

const projections = new WeakMap<Track, Projected>();

function projectedOf(track: Track, crs: Leaflet.CRS): Projected {
  const n = track.points.length;
  let p = projections.get(track);
  if (!p || p.crs !== crs || p.lats.length !== n) {
    p = { crs, lats: new Float64Array(n).fill(Number.NaN), lngs: new Float64Array(n).fill(Number.NaN), xs: new Float64Array(n), ys: new Float64Array(n) };
    projections.set(track, p);
  }
  return p;
}

/** One marker of a style drawn once, the centre in its middle, in device pixels of `scale`. */
interface Sprite {
  canvas: HTMLCanvasElement;
  /** Its size and half of it, in CSS pixels. */
  size: number;
  half: number;
}

const sprites = new Map<string, Sprite>();

function spriteOf(style: TrackMarkerStyle, scale: number): Sprite {
  const key = `${scale}|${style.radius}|${style.fillColor}|${style.fillOpacity}|${style.color}|${style.weight}`;
  let sprite = sprites.get(key);
  if (sprite) return sprite;
  // as the circle marker draws itself: a whole radius of at least 1 px around a whole-pixel centre
  const r = Math.max(Math.round(style.radius), 1);
  const half = Math.ceil(r + style.weight / 2 + 1);
  const canvas = document.createElement('canvas');
  canvas.width = Math.ceil(2 * half * scale);
  canvas.height = canvas.width;
  const ctx = canvas.getContext('2d')!;
  ctx.scale(scale, scale);
  ctx.beginPath();
  ctx.arc(half, half, r, 0, Math.PI * 2);
  ctx.globalAlpha = style.fillOpacity;
  ctx.fillStyle = style.fillColor;
  ctx.fill();
  if (style.weight > 0) {
    ctx.globalAlpha = 1;
    ctx.lineWidth = style.weight;
    ctx.strokeStyle = style.color;
    ctx.stroke();
  }
  // a few styles are in use at a time; forget them all rather than grow without end
  if (sprites.size > 64) sprites.clear();
  sprite = { canvas, size: 2 * half, half };
  sprites.set(key, sprite);
  return sprite;
}

export function createTrackPointCanvas(source: PointCanvasSource): ViewCanvasLayer {
  // the last draw, in layer pixels, for the hit test
  let xs = new Float64Array(0);
  let ys = new Float64Array(0);
  let rs = new Float64Array(0);
  let owners: Track[] = [];
  let indices = new Int32Array(0);
  let paintedCrs: Leaflet.CRS | null = null;

  let projectFor: Leaflet.CRS | null = null;
  let project: ReturnType<typeof zoomZeroProjection> | null = null;

  function projectAt(proj: Projected, track: Track, i: number, crs: Leaflet.CRS): boolean {
    const point = track.points[i];
    if (!point) return false;
    if (proj.lats[i] !== point.lat || proj.lngs[i] !== point.lng) {
      if (projectFor !== crs || !project) {
        project = zoomZeroProjection(crs);
        projectFor = crs;
      }
      const at = project(point.lat, point.lng);
      proj.lats[i] = point.lat;
      proj.lngs[i] = point.lng;
      proj.xs[i] = at.x;
      proj.ys[i] = at.y;
    }
    return true;
  }

  // The points are drawn into tiles kept until the groups change (another track, style or point
  // list): a pan places the tiles it has. A tile holds every point of a group's track that falls in
  // it: whatever of it is on the canvas lies in the view the group's indices were taken from.
  let painting: { groups: PointGroup[]; map: Leaflet.Map; scale: number } | null = null;
  let content: { track: Track; ranges: unknown; style: string }[] = [];
  const tiles = createCanvasTiles({
    draw(ctx, zoom, originX, originY, side) {
      if (!painting) return false;
      const { map, scale } = painting;
      const crs = map.options.crs!;
      const factor = crs.scale(zoom) / crs.scale(0);
      let any = false;
      for (const group of painting.groups) {
        const { track, style } = group;
        if (!(style.radius > 0)) continue;
        const sprite = spriteOf(style, scale);
        const reach = sprite.half;
        const { south, north, west, east } = pixelAreaBounds(map, zoom, { x: originX, y: originY, width: side, height: side }, reach);
        const proj = projectedOf(track, crs);
        const n = track.points.length;
        const ranges = group.ranges && group.ranges.length > 0 && group.ranges[group.ranges.length - 1].end === n - 1 ? group.ranges : [{ start: 0, end: n - 1, bounds: { south, west, north, east } }];
        ranges.forEach((range, k) => {
          const rb = range.bounds;
          if (!(rb.north >= south && rb.south <= north && rb.east >= west && rb.west <= east)) return;
          // each range starts where the one before ends: that point is drawn once
          for (let i = k === 0 ? range.start : range.start + 1; i <= range.end; i++) {
            if (!projectAt(proj, track, i, crs)) continue;
            const x = Math.round(proj.xs[i] * factor) - originX;
            const y = Math.round(proj.ys[i] * factor) - originY;
            if (x < -reach || y < -reach || x > side + reach || y > side + reach) continue;
            ctx.drawImage(sprite.canvas, x - sprite.half, y - sprite.half, sprite.size, sprite.size);
            any = true;
          }
        });
      }
      return any;
    },
  });

  function styleKey(style: TrackMarkerStyle): string {
    return `${style.radius}|${style.fillColor}|${style.fillOpacity}|${style.color}|${style.weight}`;
  }

  // what the last draw showed, turned into hit-test arrays when the pointer first needs them (a
  // pan without the pointer moving needs none)
  let shown: { groups: PointGroup[]; crs: Leaflet.CRS; factor: number; origin: Leaflet.Point; topLeft: Leaflet.Point; width: number; height: number } | null = null;

  function hitArrays(): void {
    if (!shown) return;
    const { groups, crs, factor, origin, topLeft, width, height } = shown;
    shown = null;
    const px: number[] = [];
    const py: number[] = [];
    const pr: number[] = [];
    const who: Track[] = [];
    const which: number[] = [];
    for (const group of groups) {
      const { track, style } = group;
      const r = style.radius;
      if (!(r > 0) || group.indices.length === 0) continue;
      const proj = projectedOf(track, crs);
      for (const i of group.indices) {
        if (!projectAt(proj, track, i, crs)) continue;
        const lx = Math.round(proj.xs[i] * factor) - origin.x;
        const ly = Math.round(proj.ys[i] * factor) - origin.y;
        const x = lx - topLeft.x;
        const y = ly - topLeft.y;
        if (x < -r || y < -r || x > width + r || y > height + r) continue;
        px.push(lx);
        py.push(ly);
        pr.push(r + style.weight / 2);
        who.push(track);
        which.push(i);
      }
    }
    xs = Float64Array.from(px);
    ys = Float64Array.from(py);
    rs = Float64Array.from(pr);
    owners = who;
    indices = Int32Array.from(which);
  }

  function draw({ box, topLeft, width, height, scale }: ViewTilesFrame, map: Leaflet.Map): void {
    const crs = map.options.crs!;
    // layer points as latLngToLayerPoint gives them: the zoom-0 projection scaled, rounded, less the origin
    const factor = crs.scale(map.getZoom()) / crs.scale(0);
    const origin = map.getPixelOrigin();
    const groups = [...source.groups()];
    const now = groups.map((g) => ({ track: g.track, ranges: g.ranges ?? g.track.points, style: styleKey(g.style) }));
    const same = now.length === content.length && now.every((c, k) => c.track === content[k].track && c.ranges === content[k].ranges && c.style === content[k].style);
    if (!same || crs !== paintedCrs) tiles.forget();
    content = now;
    paintedCrs = crs;
    painting = { groups, map, scale };
    // a new place draws the tiles in view; those only in the margin follow on the next frame
    const view = map.containerPointToLayerPoint([0, 0]);
    const size = map.getSize();
    const seen = { x: view.x + origin.x, y: view.y + origin.y, width: size.x, height: size.y };
    const { tiles: list, pending } = tiles.under(map.getZoom(), topLeft.x + origin.x, topLeft.y + origin.y, width, height, scale, seen);
    placeTiles(box, list, origin, tiles.side, 'track-point-tile');
    if (pending > 0) layer.invalidate();
    painting = null;
    shown = { groups, crs, factor, origin, topLeft, width, height };
  }

  function pointer(at: Leaflet.Point): void {
    hitArrays();
    // the last drawn is on top
    for (let k = xs.length - 1; k >= 0; k--) {
      const dx = xs[k] - at.x;
      const dy = ys[k] - at.y;
      // the circle marker's own reach (radius and half the outline), so the marker put there is under the pointer
      const r = rs[k];
      if (dx * dx + dy * dy <= r * r) {
        source.hover({ track: owners[k], index: indices[k] });
        return;
      }
    }
    source.hover(null);
  }

  const layer = createViewTilesLayer({
    pane: TRACK_POINT_CANVAS_PANE,
    // above the track lines (overlay pane), below the waypoints
    zIndex: 420,
    className: 'track-point-canvas',
    draw,
    pointer,
    zoomStart: () => source.hover(null),
    removed: () => {
      tiles.forget();
      content = [];
      shown = null;
      xs = new Float64Array(0);
      ys = new Float64Array(0);
      rs = new Float64Array(0);
      owners = [];
      indices = new Int32Array(0);
    },
  });
  return layer;
}
