// The persistent tile cache in the web view's IndexedDB: one record per tile address with its
// image bytes, running totals of size and count, least-recently-used eviction, and the settings.
// No operation ever rejects: background work only logs.
import { evictionTarget, needsEviction } from './eviction';
import { PrefetchWorker, type PrefetchFetch } from './prefetch';
import { defaultCacheSettings, parseCacheSettings, serializeCacheSettings } from './settings';

export const CACHE_DB_NAME = 'vmd-tile-cache';
export const CACHE_DB_VERSION = 1;
export const TILE_STORE = 'tiles';
export const BY_ACCESS = 'by-access';
export const BY_LAYER = 'by-layer';
/** Hits' access times are written once no hit came for this long… */
export const ACCESS_FLUSH_MS = 1000;
/** …or at the latest this long after the first of them, or once this many tiles wait. */
export const ACCESS_FLUSH_MAX_WAIT_MS = 10_000;
export const ACCESS_FLUSH_MAX_PENDING = 256;
/** Records rewritten per transaction, so that a read never waits behind more than these. */
export const ACCESS_FLUSH_CHUNK = 16;
/**
 * Records read per transaction by the full scan, and deleted per transaction by an eviction pass.
 * A pass over a full cache takes a while even so; in short transactions the hits and stores of the
 * shown map go on between them.
 */
export const SCAN_CHUNK = 500;
export const EVICT_CHUNK = 500;

/**
 * The image is kept as its bytes and media type. A Blob in a record costs this WebKitGTK a lookup
 * that grows with the store: with 100,000 tiles a pass over the store took 9 ms a record (1.4 ms
 * with 20,000, 0.13 ms with bytes) and every hit waited for it. Records of older runs hold `blob`;
 * they are read as before and rewritten with bytes at their next hit.
 */
export interface TileRecord {
  url: string;
  bytes?: ArrayBuffer;
  type?: string;
  blob?: Blob;
  size: number;
  layerName: string;
  lastAccess: number;
  accessCount: number;
  createdAt: number;
}

export interface LayerStats {
  name: string;
  count: number;
  size: number;
}

export interface TileCacheDeps {
  indexedDB(): IDBFactory | undefined;
  now(): number;
  readSettings(): string | null;
  writeSettings(text: string): void;
  /** How the prefetch worker gets a tile's bytes. */
  fetchForPrefetch: PrefetchFetch;
  /** Pause between two prefetched tiles. */
  wait(ms: number): Promise<void>;
}

function done(tx: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onerror = () => reject(tx.error);
    tx.onabort = () => reject(tx.error ?? new Error('transaction aborted'));
  });
}

function result<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

export class TileCache {
  db: IDBDatabase | null = null;
  _totalSize = 0;
  _tileCount = 0;
  _enabled = true;
  _maxBytes = defaultCacheSettings().maxBytes;
  _prefetch = false;
  _evicting = false;
  _sessionHits = 0;
  _sessionMisses = 0;
  private opening: Promise<void> | null = null;
  private reaching: Promise<void> | null = null;
  private scanning: Promise<void> | null = null;
  /** Bumped by a clear, so that a scan which began before it does not bring back its totals. */
  private clears = 0;
  /** Hits waiting for their access time; `bytes` only for a record still holding a blob. */
  private readonly touches = new Map<string, { read: TileRecord; bytes: ArrayBuffer | null; type: string; at: number; hits: number }>();
  private touchTimer: ReturnType<typeof setTimeout> | null = null;
  private firstTouchAt = 0;
  private readonly prefetcher: PrefetchWorker;

  constructor(private readonly deps: TileCacheDeps) {
    this.prefetcher = new PrefetchWorker({
      has: (url) => this.has(url),
      put: (url, blob, layerName) => this.put(url, blob, layerName),
      fetch: deps.fetchForPrefetch,
      wait: deps.wait,
    });
  }

  /** Whether tiles are read from and written to the cache right now. */
  get active(): boolean {
    return this._enabled && this.db !== null;
  }

  get _prefetchQueue() {
    return this.prefetcher.queue;
  }

  get _prefetching(): boolean {
    return this.prefetcher.running;
  }

  /**
   * Settles once an opening under way has the database and the settings (at once otherwise), so
   * that tiles asked for during the start-up wait for the cache instead of going to the network
   * past it. They do not wait for the totals: the scan of a full cache takes minutes.
   */
  ready(): Promise<void> {
    return this.reaching ?? Promise.resolve();
  }

  /** Opens the database once, reads the settings and computes the totals. */
  open(): Promise<void> {
    if (this.db) return this.scanning ?? Promise.resolve();
    if (!this.opening) {
      const reached = this.reach();
      // `reach` never rejects: a failure leaves the program without a cache.
      this.reaching = reached.then(() => {
        this.reaching = null;
      });
      this.opening = reached
        .then((opened) => (opened ? this.recount() : undefined))
        .finally(() => {
          this.opening = null;
        });
    }
    return this.opening;
  }

  /** The database and the settings; false when there is no cache. */
  private async reach(): Promise<boolean> {
    try {
      const factory = this.deps.indexedDB();
      if (!factory) throw new Error('IndexedDB is not available');
      const request = factory.open(CACHE_DB_NAME, CACHE_DB_VERSION);
      request.onupgradeneeded = () => {
        const db = request.result;
        if (db.objectStoreNames.contains(TILE_STORE)) return;
        const store = db.createObjectStore(TILE_STORE, { keyPath: 'url' });
        store.createIndex(BY_ACCESS, 'lastAccess');
        store.createIndex(BY_LAYER, 'layerName');
      };
      const db = await result(request);
      // Another document asking for a newer version must not wait on this one forever.
      db.onversionchange = () => {
        db.close();
        if (this.db === db) this.db = null;
      };
      this.db = db;
    } catch (error) {
      console.warn('TileCache: IndexedDB error', error);
      return false;
    }
    this.applySettings(this.deps.readSettings());
    return true;
  }

  applySettings(text: string | null): void {
    const s = parseCacheSettings(text);
    this._enabled = s.enabled;
    this._maxBytes = s.maxBytes;
    this._prefetch = s.prefetch;
  }

  saveSettings(): void {
    try {
      this.deps.writeSettings(serializeCacheSettings({ enabled: this._enabled, maxBytes: this._maxBytes, prefetch: this._prefetch }));
    } catch (error) {
      console.warn('TileCache: settings not saved', error);
    }
  }

  /**
   * Makes the totals exact again by a pass over every record, in short transactions (stores and
   * evictions during the pass may leave them off by those records until the next pass).
   */
  recount(): Promise<void> {
    this.scanning ??= this.scan().finally(() => {
      this.scanning = null;
    });
    return this.scanning;
  }

  private async scan(): Promise<void> {
    const db = this.db;
    if (!db) return;
    let size = 0;
    let count = 0;
    let after: IDBValidKey | null = null;
    const clears = this.clears;
    try {
      for (;;) {
        const tx = db.transaction(TILE_STORE, 'readonly');
        const range = after === null ? null : IDBKeyRange.lowerBound(after, true);
        const cursor = tx.objectStore(TILE_STORE).openCursor(range);
        let seen = 0;
        cursor.onsuccess = () => {
          const c = cursor.result;
          if (!c) return;
          count++;
          seen++;
          size += Number((c.value as Partial<TileRecord>).size) || 0;
          after = c.primaryKey;
          if (seen < SCAN_CHUNK) c.continue();
        };
        await done(tx);
        if (seen < SCAN_CHUNK) break;
      }
      if (clears !== this.clears) return;
      this._totalSize = size;
      this._tileCount = count;
    } catch (error) {
      console.warn('TileCache: count failed', error);
    }
  }

  /**
   * The cached tile as a blob made in memory, or null; a hit refreshes the record's access time
   * and count.
   *
   * In this WebKitGTK a blob read from IndexedDB and put back into it breaks, in the record and in
   * the page, so a record still holding a blob is rewritten with its bytes, never with that blob.
   */
  async get(url: string): Promise<Blob | null> {
    const db = this.db;
    if (!this._enabled || !db) return null;
    try {
      const tx = db.transaction(TILE_STORE, 'readonly');
      const record = (await result(tx.objectStore(TILE_STORE).get(url))) as TileRecord | undefined;
      if (record?.bytes instanceof ArrayBuffer) {
        this._sessionHits++;
        this.touch(record, null, record.type ?? '');
        return new Blob([record.bytes], { type: record.type ?? '' });
      }
      if (record?.blob) {
        const bytes = await record.blob.arrayBuffer();
        this._sessionHits++;
        this.touch(record, bytes, record.blob.type);
        return new Blob([bytes], { type: record.blob.type });
      }
    } catch (error) {
      console.warn('TileCache: read failed', error);
    }
    this._sessionMisses++;
    return null;
  }

  /**
   * Hits' access times are written together, while the map rests: every write rewrites the record's
   * blob and holds the reads of the store behind it, so writing during a pan made the hits wait.
   * Repeated hits of one tile add up to one write.
   */
  private touch(read: TileRecord, bytes: ArrayBuffer | null, type: string): void {
    const now = this.deps.now();
    const pending = this.touches.get(read.url);
    if (pending) {
      pending.at = now;
      pending.hits++;
    } else {
      if (this.touches.size === 0) this.firstTouchAt = now;
      this.touches.set(read.url, { read, bytes, type, at: now, hits: 1 });
    }
    if (this.touchTimer) clearTimeout(this.touchTimer);
    const overdue = now - this.firstTouchAt >= ACCESS_FLUSH_MAX_WAIT_MS || this.touches.size >= ACCESS_FLUSH_MAX_PENDING;
    this.touchTimer = setTimeout(() => void this.flushAccess(), overdue ? 0 : ACCESS_FLUSH_MS);
  }

  /** Writes the pending access times, each unless its record changed since it was read. */
  async flushAccess(): Promise<void> {
    if (this.touchTimer) clearTimeout(this.touchTimer);
    this.touchTimer = null;
    const db = this.db;
    const batch = [...this.touches.values()];
    this.touches.clear();
    if (!db || batch.length === 0) return;
    try {
      for (let start = 0; start < batch.length; start += ACCESS_FLUSH_CHUNK) {
        const tx = db.transaction(TILE_STORE, 'readwrite');
        const store = tx.objectStore(TILE_STORE);
        for (const { read, bytes, type, at, hits } of batch.slice(start, start + ACCESS_FLUSH_CHUNK)) {
          const request = store.get(read.url);
          request.onsuccess = () => {
            const now = request.result as TileRecord | undefined;
            if (!now || now.lastAccess !== read.lastAccess || now.size !== read.size) return;
            const next: TileRecord = { ...now, lastAccess: at, accessCount: (now.accessCount || 0) + hits };
            if (!(now.bytes instanceof ArrayBuffer)) {
              if (!bytes) return;
              delete next.blob;
              next.bytes = bytes;
              next.type = type;
            }
            store.put(next);
          };
        }
        await done(tx);
      }
    } catch (error) {
      console.warn('TileCache: access times not written', error);
    }
  }

  /** Whether a record exists; touches no access data and no counts. */
  async has(url: string): Promise<boolean> {
    const db = this.db;
    if (!db) return false;
    try {
      const tx = db.transaction(TILE_STORE, 'readonly');
      const key = await result(tx.objectStore(TILE_STORE).getKey(url));
      return key !== undefined;
    } catch {
      return false;
    }
  }

  /** Stores or replaces a tile; passing the limit starts an eviction pass. */
  async put(url: string, blob: Blob, layerName: string): Promise<void> {
    const db = this.db;
    if (!this._enabled || !db) return;
    try {
      // Read before the transaction: it would end while waiting for the bytes.
      const bytes = await blob.arrayBuffer();
      const tx = db.transaction(TILE_STORE, 'readwrite');
      const store = tx.objectStore(TILE_STORE);
      const old = (await result(store.get(url))) as TileRecord | undefined;
      const now = this.deps.now();
      const record: TileRecord = {
        url,
        bytes,
        type: blob.type,
        size: bytes.byteLength,
        layerName: layerName || 'unknown',
        lastAccess: now,
        accessCount: old ? (old.accessCount || 0) + 1 : 1,
        createdAt: old?.createdAt ?? now,
      };
      store.put(record);
      await done(tx);
      if (old) {
        this._totalSize -= Number(old.size) || 0;
        this._tileCount -= 1;
      }
      this._totalSize += record.size;
      this._tileCount += 1;
    } catch (error) {
      console.warn('TileCache: store failed', error);
      return;
    }
    if (needsEviction(this._totalSize, this._maxBytes)) void this._evict();
  }

  /** Deletes the least recently used records until the total is at the target. */
  async _evict(): Promise<void> {
    const db = this.db;
    if (!db || this._evicting) return;
    this._evicting = true;
    try {
      // Tiles just shown must not go for want of their access time, and the totals must be whole.
      await this.flushAccess();
      if (this.scanning) await this.scanning;
      const target = evictionTarget(this._maxBytes);
      while (this._totalSize > target && this.db === db) {
        const tx = db.transaction(TILE_STORE, 'readwrite');
        const cursor = tx.objectStore(TILE_STORE).index(BY_ACCESS).openCursor();
        let deleted = 0;
        let ended = false;
        cursor.onsuccess = () => {
          const c = cursor.result;
          if (!c) {
            ended = true;
            return;
          }
          if (this._totalSize <= target) return;
          this._totalSize -= Number((c.value as Partial<TileRecord>).size) || 0;
          this._tileCount -= 1;
          c.delete();
          if (++deleted < EVICT_CHUNK) c.continue();
        };
        await done(tx);
        if (ended) break;
      }
    } catch (error) {
      console.warn('TileCache: eviction failed', error);
    } finally {
      this._evicting = false;
    }
  }

  /** Count and size per layer name ("?" for records without one), largest first. */
  async getLayerStats(): Promise<LayerStats[]> {
    const db = this.db;
    if (!db) return [];
    const byName = new Map<string, LayerStats>();
    try {
      const tx = db.transaction(TILE_STORE, 'readonly');
      const cursor = tx.objectStore(TILE_STORE).openCursor();
      cursor.onsuccess = () => {
        const c = cursor.result;
        if (!c) return;
        const r = c.value as Partial<TileRecord>;
        const name = r.layerName || '?';
        const entry = byName.get(name) ?? { name, count: 0, size: 0 };
        entry.count++;
        entry.size += Number(r.size) || 0;
        byName.set(name, entry);
        c.continue();
      };
      await done(tx);
    } catch (error) {
      console.warn('TileCache: statistics failed', error);
      return [];
    }
    return [...byName.values()].sort((a, b) => b.size - a.size);
  }

  /** Deletes every record and zeroes the totals. */
  async clearAll(): Promise<void> {
    const db = this.db;
    if (!db) return;
    try {
      const tx = db.transaction(TILE_STORE, 'readwrite');
      tx.objectStore(TILE_STORE).clear();
      await done(tx);
      this.clears++;
      this._totalSize = 0;
      this._tileCount = 0;
    } catch (error) {
      console.warn('TileCache: clear failed', error);
    }
  }

  queuePrefetch(url: string, layerName: string): void {
    if (!this._prefetch || !this.active) return;
    this.prefetcher.enqueue({ url, layerName });
  }

  clearPrefetchQueue(): void {
    this.prefetcher.clear();
  }
}

