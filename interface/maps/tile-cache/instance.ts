// The one tile cache of the document and the factory of cacheable base layers.
import type * as Leaflet from 'leaflet';
import { readStored, writeStored } from '../../shell/storage';
import { leaflet } from '../leaflet-global';
import { mapState } from '../map-state';
import { makeCachedTileLayer } from './cached-layer';
import { CACHE_SETTINGS_KEY } from './settings';
import { TileCache } from './store';
import { fetchTileBlobForCache } from './tile-fetch';

export const tileCache = new TileCache({
  indexedDB: () => globalThis.indexedDB,
  now: () => Date.now(),
  readSettings: () => readStored(CACHE_SETTINGS_KEY),
  writeSettings: (text) => {
    writeStored(CACHE_SETTINGS_KEY, text);
  },
  fetchForPrefetch: async (url) => (await fetchTileBlobForCache(url)).blob,
  wait: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
});

/**
 * A layer served through the cache while the cache is on; otherwise (switched off in the cache tab)
 * a plain tile layer with the same options, which stays plain until another base layer is chosen.
 */
export function cachedTileLayer(template: string, options: Leaflet.TileLayerOptions, cacheName?: string): Leaflet.TileLayer {
  if (!tileCache._enabled) return leaflet().tileLayer(template, options);
  return makeCachedTileLayer(template, options, cacheName ?? '', tileCache);
}

/** Starts opening the cache (not awaited) and drops the prefetch queue at every end of a map move. */
export function installTileCache(): void {
  void tileCache.open();
  mapState.map?.on('moveend', () => tileCache.clearPrefetchQueue());
}

export interface TileCacheStatus {
  open: boolean;
  enabled: boolean;
  maxBytes: number;
  prefetch: boolean;
  totalSize: number;
  tileCount: number;
  sessionHits: number;
  sessionMisses: number;
  prefetchQueue: number;
  prefetching: boolean;
}

/** Read-out for automation. */
export function getTileCacheStatus(): TileCacheStatus {
  const c = tileCache;
  return {
    open: c.db !== null,
    enabled: c._enabled,
    maxBytes: c._maxBytes,
    prefetch: c._prefetch,
    totalSize: c._totalSize,
    tileCount: c._tileCount,
    sessionHits: c._sessionHits,
    sessionMisses: c._sessionMisses,
    prefetchQueue: c._prefetchQueue.length,
    prefetching: c._prefetching,
  };
}
