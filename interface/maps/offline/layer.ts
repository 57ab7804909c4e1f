// The map layer of an active offline map: a plain tile layer on the host's tile address. The host
// reads the tiles (rows already mapped, so no TMS flipping here); where the map has no tile the
// host answers 404 and the layer shows the empty tile.
import type * as Leaflet from 'leaflet';
import { leaflet } from '../leaflet-global';
import type { ActiveOfflineMap } from './store';

/** A transparent 1 × 1 PNG. */
export const EMPTY_TILE =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAAC0lEQVR4nGNgAAIAAAUAAXpeqz8AAAAASUVORK5CYII=';

/** Above the base layer (z-index 1 in the tile pane), also after the base layer is replaced. */
export const OFFLINE_LAYER_Z_INDEX = 10;

export function offlineLayerOptions(source: Pick<ActiveOfflineMap, 'minZoom' | 'maxZoom'>): Leaflet.TileLayerOptions {
  return {
    minZoom: source.minZoom,
    maxZoom: source.maxZoom,
    maxNativeZoom: source.maxZoom,
    tms: false,
    errorTileUrl: EMPTY_TILE,
    zIndex: OFFLINE_LAYER_Z_INDEX,
    pane: 'tilePane',
  };
}

export function makeOfflineLayer(source: ActiveOfflineMap): Leaflet.TileLayer {
  return leaflet().tileLayer(source.url, offlineLayerOptions(source));
}
