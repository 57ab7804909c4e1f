// The cache-backed tile layer. A hit shows the stored blob; a miss fetches the tile's bytes once,
// shows them from an object URL and stores the same blob. A tile whose bytes cannot be read is
// shown by loading its address into the image directly and is not stored.
import type * as Leaflet from 'leaflet';
import { leaflet } from '../leaflet-global';
import { neighbourTiles } from './prefetch-queue';
import type { TileCache } from './store';
import { fetchTileBlobForCache } from './tile-fetch';

export const UNKNOWN_LAYER_NAME = 'unknown';

type Done = Leaflet.DoneCallback;

/** What belongs to one tile image while it loads: its fetch and its object URL. */
interface TileJob {
  controller: AbortController;
  dropped: boolean;
  objectUrl: string | null;
}

export interface CachedTileLayerInstance extends Leaflet.TileLayer {
  readonly cacheName: string;
}

type CachedTileLayerClass = new (
  template: string,
  options: Leaflet.TileLayerOptions,
  cacheName: string,
  cache: TileCache,
) => CachedTileLayerInstance;

let layerClass: CachedTileLayerClass | undefined;

function revoke(job: TileJob): void {
  if (job.objectUrl) URL.revokeObjectURL(job.objectUrl);
  job.objectUrl = null;
}

/** Calls `done` once, when the image has loaded or failed, unless Leaflet dropped the tile first. */
function whenSettled(img: HTMLImageElement, job: TileJob, done: Done, onLoaded?: () => void): void {
  let settled = false;
  const finish = (error?: Error) => {
    if (settled) return;
    settled = true;
    img.removeEventListener('load', onLoad);
    img.removeEventListener('error', onError);
    revoke(job);
    if (job.dropped) return;
    done(error, img);
    if (!error) onLoaded?.();
  };
  const onLoad = () => finish();
  const onError = () => finish(new Error('tile image failed to load'));
  img.addEventListener('load', onLoad);
  img.addEventListener('error', onError);
}

function defineClass(): CachedTileLayerClass {
  const L = leaflet();
  return class CachedTileLayer extends L.TileLayer {
    readonly cacheName: string;
    private readonly cache: TileCache;
    private readonly jobs = new WeakMap<HTMLElement, TileJob>();

    constructor(template: string, options: Leaflet.TileLayerOptions, cacheName: string, cache: TileCache) {
      super(template, options);
      this.cacheName = cacheName || UNKNOWN_LAYER_NAME;
      this.cache = cache;
      // Leaflet drops a tile that left the view or the zoom: its fetch stops and its object URL goes.
      this.on('tileunload tileabort', (e: Leaflet.LeafletEvent) => this.dropTile((e as Leaflet.TileEvent).tile));
    }

    override createTile(coords: Leaflet.Coords, done: Done): HTMLElement {
      const img = document.createElement('img');
      img.alt = '';
      img.setAttribute('role', 'presentation');
      const job: TileJob = { controller: new AbortController(), dropped: false, objectUrl: null };
      this.jobs.set(img, job);
      const url = this.getTileUrl(coords);
      void this.fill(img, url, coords, job, done);
      return img;
    }

    private dropTile(tile: HTMLElement): void {
      const job = this.jobs.get(tile);
      if (!job) return;
      job.dropped = true;
      job.controller.abort();
      revoke(job);
      this.jobs.delete(tile);
    }

    private async fill(img: HTMLImageElement, url: string, coords: Leaflet.Coords, job: TileJob, done: Done): Promise<void> {
      try {
        await this.cache.ready();
        if (job.dropped) return;
        if (!this.cache.active) return this.loadDirect(img, url, job, done);
        const stored = await this.cache.get(url);
        if (job.dropped) return;
        if (stored) return this.show(img, stored, job, done);
        const got = await fetchTileBlobForCache(url, job.controller.signal);
        if (job.dropped) return;
        if (got.blob) {
          const blob = got.blob;
          this.show(img, blob, job, done, () => {
            void this.cache.put(url, blob, this.cacheName);
            this.queueNeighbours(coords);
          });
        } else if (got.reason === 'status') {
          done(new Error('the tile service has no such tile'), img);
        } else if (got.reason === 'refused') {
          this.loadDirect(img, url, job, done);
        }
      } catch (error) {
        if (!job.dropped) done(error instanceof Error ? error : new Error(String(error)), img);
      }
    }

    private show(img: HTMLImageElement, blob: Blob, job: TileJob, done: Done, onShown?: () => void): void {
      job.objectUrl = URL.createObjectURL(blob);
      whenSettled(img, job, done, onShown);
      img.src = job.objectUrl;
    }

    private loadDirect(img: HTMLImageElement, url: string, job: TileJob, done: Done): void {
      whenSettled(img, job, done);
      img.src = url;
    }

    private queueNeighbours(coords: Leaflet.Coords): void {
      if (!this.cache._prefetch) return;
      for (const n of neighbourTiles(coords.x, coords.y, coords.z)) {
        const point = L.point(n.x, n.y) as Leaflet.Coords;
        point.z = n.z;
        this.cache.queuePrefetch(this.getTileUrl(point), this.cacheName);
      }
    }
  };
}

export function makeCachedTileLayer(template: string, options: Leaflet.TileLayerOptions, cacheName: string, cache: TileCache): CachedTileLayerInstance {
  layerClass ??= defineClass();
  return new layerClass(template, options, cacheName, cache);
}
