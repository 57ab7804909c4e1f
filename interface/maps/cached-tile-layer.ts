// The tile layer factory of cacheable base layers: served through the persistent tile cache.
export { cachedTileLayer } from './tile-cache';
