// The map view in #map: projection set-up, canvas renderer, overlay pane, zoom readout, scale bar
// and the status-bar readouts.
import type * as Leaflet from 'leaflet';
import { setStatusZoom, showPointerPosition } from '../shell/statusbar';
import { MAP_MAX_ZOOM } from './builtin-layers';
import { leaflet } from './leaflet-global';
import { mapState } from './map-state';
import { OVERLAY_PANE } from './tile-layers';

export const INITIAL_CENTER: [number, number] = [55.75, 37.62];
export const INITIAL_ZOOM = 10;

/** Creates the map once; later calls return the existing one. Null when Leaflet is missing. */
export function installMapView(): Leaflet.Map | null {
  if (mapState.map) return mapState.map;
  const L = (globalThis as { L?: typeof Leaflet }).L;
  const container = document.getElementById('map');
  if (!L || !container) {
    console.warn('Map view not created:', L ? 'no #map element' : 'Leaflet is not loaded');
    return null;
  }
  // Unbounded, or the lowest row of tiles is dropped in elliptical Mercator.
  L.CRS.EPSG3395.infinite = true;
  const map = L.map(container, {
    zoomControl: true,
    attributionControl: false,
    maxZoom: MAP_MAX_ZOOM,
    preferCanvas: true,
    center: INITIAL_CENTER,
    zoom: INITIAL_ZOOM,
  });
  mapState.map = map;
  mapState.canvasRenderer = L.canvas({ padding: 0.1 });
  const pane = map.createPane(OVERLAY_PANE);
  pane.style.zIndex = '350';

  addZoomDisplay(map);
  L.control.scale({ metric: true, imperial: false, maxWidth: 200, position: 'bottomleft' }).addTo(map);

  map.on('mousemove', (e: Leaflet.LeafletMouseEvent) => showPointerPosition(e.latlng.lat, e.latlng.lng));
  map.on('zoomend', () => setStatusZoom(map.getZoom()));
  setStatusZoom(map.getZoom());
  return map;
}

function addZoomDisplay(map: Leaflet.Map): void {
  const L = leaflet();
  const ZoomDisplay = L.Control.extend({
    options: { position: 'topleft' },
    onAdd(m: Leaflet.Map) {
      const el = L.DomUtil.create('div', 'zoom-display-ctrl leaflet-bar');
      el.title = 'Текущий зум';
      const show = () => (el.textContent = String(m.getZoom()));
      show();
      m.on('zoomend', show);
      L.DomEvent.disableClickPropagation(el);
      return el;
    },
  });
  new ZoomDisplay().addTo(map);
}
