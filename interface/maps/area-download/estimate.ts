// How many tile positions an area covers per zoom, what that weighs, the warning shown for it,
// and the task list of a download. Pure.
import { lat2tile, lng2tile, pointInPolygon, tileCentre, type LatLng } from './geometry';

export const DL_BASE_TILE_BYTES = 25 * 1024;
export const DL_OVERLAY_TILE_BYTES = 8 * 1024;
export const SIZE_WARNING_BYTES = 500 * 1024 * 1024;
export const COUNT_WARNING_TILES = 50000;

export interface AreaBounds {
  south: number;
  west: number;
  north: number;
  east: number;
}

export interface ZoomRange {
  z: number;
  xMin: number;
  xMax: number;
  yMin: number;
  yMax: number;
  count: number;
}

export interface TileEstimate {
  total: number;
  ranges: ZoomRange[];
}

export interface TileTask {
  x: number;
  y: number;
  z: number;
}

function usesPolygon(polygon: readonly LatLng[] | null | undefined): polygon is readonly LatLng[] {
  return Array.isArray(polygon) && polygon.length >= 3;
}

function rectangle(bounds: AreaBounds, z: number): Omit<ZoomRange, 'count'> {
  const n = 2 ** z;
  const clamp = (v: number) => Math.min(n - 1, Math.max(0, v));
  return {
    z,
    xMin: clamp(lng2tile(bounds.west, z)),
    xMax: clamp(lng2tile(bounds.east, z)),
    yMin: clamp(lat2tile(bounds.north, z)),
    yMax: clamp(lat2tile(bounds.south, z)),
  };
}

/** Tile positions of each zoom whose centre is inside the polygon (or the whole rectangle without one). */
export function estimateTiles(bounds: AreaBounds, zMin: number, zMax: number, polygon?: readonly LatLng[] | null): TileEstimate {
  const ranges: ZoomRange[] = [];
  let total = 0;
  for (let z = zMin; z <= zMax; z++) {
    const r = rectangle(bounds, z);
    let count = 0;
    if (usesPolygon(polygon)) {
      for (let x = r.xMin; x <= r.xMax; x++) {
        for (let y = r.yMin; y <= r.yMax; y++) {
          const c = tileCentre(x, y, z);
          if (pointInPolygon(c.lat, c.lng, polygon)) count++;
        }
      }
    } else {
      count = (r.xMax - r.xMin + 1) * (r.yMax - r.yMin + 1);
    }
    ranges.push({ ...r, count });
    total += count;
  }
  return { total, ranges };
}

/** The download's tasks, ascending z, then x, then y, inside the polygon only. Generated lazily. */
export function* downloadTasks(ranges: readonly ZoomRange[], polygon?: readonly LatLng[] | null): Generator<TileTask> {
  for (const r of ranges) {
    for (let x = r.xMin; x <= r.xMax; x++) {
      for (let y = r.yMin; y <= r.yMax; y++) {
        if (usesPolygon(polygon)) {
          const c = tileCentre(x, y, r.z);
          if (!pointInPolygon(c.lat, c.lng, polygon)) continue;
        }
        yield { x, y, z: r.z };
      }
    }
  }
}

export function estimateBytes(total: number, secondLayer: boolean, overlays: number): number {
  return total * (secondLayer ? 2 : 1) * DL_BASE_TILE_BYTES + total * overlays * DL_OVERLAY_TILE_BYTES;
}

export interface EstimateText {
  tiles: string;
  size: string;
  warning: { text: string; color: string } | null;
}

export function formatCount(n: number): string {
  return n.toLocaleString('ru-RU');
}

export function estimateText(total: number, bytes: number): EstimateText {
  const warning =
    bytes > SIZE_WARNING_BYTES
      ? { text: '⚠️ Размер превышает 500 МБ! Уменьшите зум или область.', color: '#e07070' }
      : total > COUNT_WARNING_TILES
        ? { text: '⚠️ Много тайлов! Скачивание может занять значительное время.', color: '#e0a050' }
        : null;
  return { tiles: `${formatCount(total)} тайлов`, size: `~${(bytes / 1024 / 1024).toFixed(1)} МБ`, warning };
}
