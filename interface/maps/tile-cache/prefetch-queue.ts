// The neighbour prefetch queue: bounded, newest first, so background work follows the view.

export interface PrefetchEntry {
  url: string;
  layerName: string;
}

/** Entries kept before an append: the oldest ones, so the queue never exceeds this plus one. */
export const PREFETCH_QUEUE_KEEP = 64;

/** Appends an entry, first cutting a queue of more than 64 back to its 64 oldest. */
export function appendPrefetch(queue: PrefetchEntry[], entry: PrefetchEntry): void {
  if (queue.length > PREFETCH_QUEUE_KEEP) queue.length = PREFETCH_QUEUE_KEEP;
  queue.push(entry);
}

/** The entry to fetch next: the one appended last. */
export function takeNextPrefetch(queue: PrefetchEntry[]): PrefetchEntry | undefined {
  return queue.pop();
}

export interface TileCoords {
  x: number;
  y: number;
  z: number;
}

/**
 * The eight neighbours of a tile at its zoom, column by column (x−1 to x+1), each column's rows
 * top to bottom. Columns wrap around the antimeridian; rows beyond the poles do not exist and are
 * left out, and so is a wrapped column that is the tile's own or one already listed (zooms 0 and 1).
 */
export function neighbourTiles(x: number, y: number, z: number): TileCoords[] {
  const n = 2 ** z;
  const seen = new Set([`${x},${y}`]);
  const out: TileCoords[] = [];
  for (let dx = -1; dx <= 1; dx++) {
    for (let dy = -1; dy <= 1; dy++) {
      const col = (((x + dx) % n) + n) % n;
      const row = y + dy;
      const key = `${col},${row}`;
      if (row < 0 || row >= n || seen.has(key)) continue;
      seen.add(key);
      out.push({ x: col, y: row, z });
    }
  }
  return out;
}
