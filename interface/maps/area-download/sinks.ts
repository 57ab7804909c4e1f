// Where a download's tiles go. In the host: the host writes them into the file as they arrive
// (a temporary file beside the chosen path, renamed into place at the end), so nothing is held in
// the page. Outside the host: an in-memory sql.js database offered as a browser download at the end.
import { hostInvoke } from '../../shell/host';
import { isImageBytes } from './image-bytes';
import { infoRow, storedZoom, type DownloadFormat } from './output-format';
import type { TileTask } from './estimate';
import type { TaskOutcome } from './runner';

export interface TileSink {
  /** One layer: the service's bytes stored exactly as sent. */
  storeFromUrl(task: TileTask, url: string, signal: AbortSignal): Promise<TaskOutcome>;
  /** A composed tile's PNG. */
  storeBytes(task: TileTask, bytes: Uint8Array, signal: AbortSignal): Promise<TaskOutcome>;
  /** Ends the file: the host renames it into place; the browser sink hands back the database bytes. */
  finish(): Promise<{ path?: string; bytes?: Uint8Array; tiles?: number }>;
  /** Throws everything away; nothing is left on disk. */
  abort(): Promise<void>;
}

function areaTileAddress(id: number, t: TileTask): string {
  return `/area-tile?id=${id}&z=${t.z}&x=${t.x}&y=${t.y}`;
}

async function outcomeOf(request: Promise<Response>, signal: AbortSignal): Promise<TaskOutcome> {
  try {
    const response = await request;
    if (response.ok) return 'stored';
    const reason = await response.text().catch(() => '');
    console.warn(`Tile not stored (${response.status}): ${reason}`);
    return 'error';
  } catch (error) {
    if (signal.aborted) return 'stopped';
    console.warn('Tile not stored:', error);
    return 'error';
  }
}

export class HostTileSink implements TileSink {
  private constructor(private readonly id: number) {}

  /** Starts the file at `path` (the save dialog's answer; the host refuses paths outside its scope). */
  static async begin(path: string, format: DownloadFormat, zMin: number, zMax: number): Promise<HostTileSink> {
    const begun = (await hostInvoke('begin_area_download', {
      path,
      variant: format === 'locus' ? 'rmaps' : 'osmand',
      minZoom: zMin,
      maxZoom: zMax,
    })) as { id: number };
    return new HostTileSink(begun.id);
  }

  storeFromUrl(task: TileTask, url: string, signal: AbortSignal): Promise<TaskOutcome> {
    // The host fetches and stores: the bytes never pass through the page.
    return outcomeOf(fetch(`${areaTileAddress(this.id, task)}&url=${encodeURIComponent(url)}`, { signal, cache: 'no-store' }), signal);
  }

  storeBytes(task: TileTask, bytes: Uint8Array, signal: AbortSignal): Promise<TaskOutcome> {
    return outcomeOf(fetch(areaTileAddress(this.id, task), { method: 'POST', body: bytes as Uint8Array<ArrayBuffer>, signal, cache: 'no-store' }), signal);
  }

  async finish(): Promise<{ path?: string; tiles?: number }> {
    const done = (await hostInvoke('finish_area_download', { id: this.id })) as { path: string; tiles?: number };
    return { path: done.path, tiles: typeof done.tiles === 'number' ? done.tiles : undefined };
  }

  async abort(): Promise<void> {
    await hostInvoke('abort_area_download', { id: this.id });
  }
}

interface SqlJsStatement {
  run(values: unknown[]): void;
  free(): void;
}
interface SqlJsDatabase {
  run(sql: string, values?: unknown[]): void;
  prepare(sql: string): SqlJsStatement;
  export(): Uint8Array;
  close(): void;
}
type SqlJsInit = (config: { wasmBinary?: ArrayBuffer }) => Promise<{ Database: new () => SqlJsDatabase }>;

export class MemoryTileSink implements TileSink {
  private readonly insert: SqlJsStatement;

  private constructor(private readonly db: SqlJsDatabase, private readonly format: DownloadFormat) {
    this.insert = db.prepare('INSERT OR IGNORE INTO tiles (x, y, z, s, image) VALUES (?, ?, ?, 0, ?)');
  }

  static async begin(format: DownloadFormat, zMin: number, zMax: number, wasm: ArrayBuffer | null): Promise<MemoryTileSink> {
    const init = (globalThis as { initSqlJs?: SqlJsInit }).initSqlJs;
    if (typeof init !== 'function' || !wasm) throw new Error('sql.js не загружен');
    const SQL = await init({ wasmBinary: wasm });
    const db = new SQL.Database();
    db.run('CREATE TABLE tiles (x INTEGER, y INTEGER, z INTEGER, s INTEGER, image BLOB, PRIMARY KEY (x, y, z, s))');
    db.run('CREATE TABLE info (minzoom INTEGER, maxzoom INTEGER)');
    const info = infoRow(format, zMin, zMax);
    db.run('INSERT INTO info (minzoom, maxzoom) VALUES (?, ?)', [info.minzoom, info.maxzoom]);
    return new MemoryTileSink(db, format);
  }

  async storeFromUrl(task: TileTask, url: string, signal: AbortSignal): Promise<TaskOutcome> {
    try {
      const response = await fetch(url, { signal });
      if (!response.ok) return 'error';
      const bytes = new Uint8Array(await response.arrayBuffer());
      return this.storeBytes(task, bytes);
    } catch {
      return signal.aborted ? 'stopped' : 'error';
    }
  }

  async storeBytes(task: TileTask, bytes: Uint8Array): Promise<TaskOutcome> {
    if (!isImageBytes(bytes)) return 'error';
    this.insert.run([task.x, task.y, storedZoom(this.format, task.z), bytes]);
    return 'stored';
  }

  async finish(): Promise<{ bytes: Uint8Array }> {
    this.insert.free();
    this.db.run('UPDATE info SET minzoom = (SELECT min(z) FROM tiles), maxzoom = (SELECT max(z) FROM tiles) WHERE EXISTS (SELECT 1 FROM tiles)');
    const bytes = this.db.export();
    this.db.close();
    return { bytes };
  }

  async abort(): Promise<void> {
    try {
      this.insert.free();
      this.db.close();
    } catch {
      /* already closed */
    }
  }
}
