// The tile cache: what the map layers, the document start-up and the markup registry use.
export { clearTileCache, setCacheEnabled, setCacheMaxSize, setCachePrefetch, updateCacheUI } from './cache-tab';
export { cachedTileLayer, getTileCacheStatus, installTileCache, tileCache } from './instance';
