// The map's side of the state snapshot and the remembered view: what is shown, switching back to
// a stored layer (custom layers by their "custom:" name), moving the view, and move ends.
import { getMapStatus, setMapView } from './automation';
import { CUSTOM_LAYER_PREFIX } from './custom-layers';
import { customLayers, setCustomLayer } from './custom-layers-ui';
import { setLayer } from './layers';
import { mapState } from './map-state';

/** Calls `handler` after every end of a map move (pan or zoom); nothing while there is no map. */
export function onMapMoveEnd(handler: () => void): void {
  mapState.map?.on('moveend', () => {
    try {
      handler();
    } catch (error) {
      console.warn('Map move-end handler failed:', error);
    }
  });
}

export const snapshotMapView = {
  view(): { center: { lat: number; lng: number }; zoom: number; layer: string } | null {
    const status = getMapStatus();
    return status.center && status.zoom !== null ? { center: status.center, zoom: status.zoom, layer: status.layer } : null;
  },
  setLayer(name: string): void {
    if (name.startsWith(CUSTOM_LAYER_PREFIX)) {
      const wanted = name.slice(CUSTOM_LAYER_PREFIX.length);
      const record = customLayers.find((l) => l.name === wanted);
      if (record) setCustomLayer(record.id);
      else console.warn('Layer not found:', name);
      return;
    }
    setLayer(name);
  },
  setView(center: { lat: number; lng: number }, zoom: number): void {
    setMapView(center.lat, center.lng, zoom);
  },
  onMoveEnd: onMapMoveEnd,
};
