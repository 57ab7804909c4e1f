// Read-outs and view moves for automation (the browser suites and the pan benchmark).
import { mapState } from './map-state';

export interface MapStatus {
  crs: string;
  layer: string;
  center: { lat: number; lng: number } | null;
  zoom: number | null;
  overlaysOnMap: string[];
}

export function getMapStatus(): MapStatus {
  const map = mapState.map;
  const center = map?.getCenter();
  return {
    crs: mapState.currentCRS,
    layer: mapState.currentBaseLayerName,
    center: center ? { lat: center.lat, lng: center.lng } : null,
    zoom: map ? map.getZoom() : null,
    overlaysOnMap: [...mapState.overlayLayers].filter(([, layer]) => map?.hasLayer(layer)).map(([label]) => label),
  };
}

/** Moves the view, without animation unless asked for. */
export function setMapView(lat: number, lng: number, zoom: number, animate = false): void {
  mapState.map?.setView([lat, lng], zoom, { animate });
}
