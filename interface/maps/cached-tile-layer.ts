// The tile layer factory of cacheable base layers. Until the tile cache exists it makes a plain
// tile layer with the same options; the cache name is accepted so callers need not change then.
import type * as Leaflet from 'leaflet';
import { leaflet } from './leaflet-global';

export function cachedTileLayer(template: string, options: Leaflet.TileLayerOptions, _cacheName?: string): Leaflet.TileLayer {
  return leaflet().tileLayer(template, options);
}
