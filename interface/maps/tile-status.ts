// Watches the tiles of the current base layer and puts the no-connection notice in the status bar
// by the rule of tile-health.ts. Overlays do not count: the map stays usable without them.
import type * as Leaflet from 'leaflet';
import { setStatusTileNotice } from '../shell/statusbar';
import { TILE_NOTICE_TEXT, afterTileFailure, afterTileLoaded, freshTileHealth, type TileHealth } from './tile-health';

let health: TileHealth = freshTileHealth();
let watched: Leaflet.Layer[] = [];

function update(next: TileHealth): void {
  const changed = next.noticeShown !== health.noticeShown;
  health = next;
  if (changed) setStatusTileNotice(next.noticeShown ? TILE_NOTICE_TEXT : null);
}

const onError = () => update(afterTileFailure(health));
const onLoad = () => update(afterTileLoaded(health));

/** The tile layers of a base layer: itself, or the members of a group (a layer of several sources). */
function tileLayersOf(layer: Leaflet.Layer): Leaflet.Layer[] {
  const group = layer as { getLayers?: () => Leaflet.Layer[] };
  return typeof group.getLayers === 'function' ? group.getLayers() : [layer];
}

/** From now on counts the tiles of `layer` only, starting afresh (the notice of the old layer goes). */
export function watchBaseLayerTiles(layer: Leaflet.Layer): void {
  for (const l of watched) l.off('tileerror', onError).off('tileload', onLoad);
  watched = tileLayersOf(layer);
  for (const l of watched) l.on('tileerror', onError).on('tileload', onLoad);
  update(freshTileHealth());
}
