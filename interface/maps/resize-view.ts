// The map's container changed size (a panel docked beside the map opened or closed). Leaflet's
// invalidateSize ends in a move, and at every move's end each vector renderer clips and redraws all
// its paths: for a long track that is a full redraw of a line whose drawing did not change. When
// the smaller view still lies inside what a renderer drew (its view plus padding), that drawing is
// left as it is; only the renderers it no longer covers are updated.
import type * as Leaflet from 'leaflet';
import { leaflet } from './leaflet-global';

/** The parts of a Leaflet renderer this relies on. */
interface RendererState {
  options: { padding: number };
  _bounds?: Leaflet.Bounds;
  _center?: Leaflet.LatLng;
  _zoom?: number;
  _update(): void;
}

/** Pixel box, in layer points, that a renderer would draw for the map's view as it is now. */
function wantedBounds(map: Leaflet.Map, padding: number): Leaflet.Bounds {
  const L = leaflet();
  // as Leaflet's Renderer._update works it out
  const size = map.getSize();
  const min = map.containerPointToLayerPoint(size.multiplyBy(-padding)).round();
  return L.bounds(min, min.add(size.multiplyBy(1 + padding * 2)).round());
}

/** The map takes its container's new size; renderers whose drawing still covers the view keep it. */
export function resizeMapView(map: Leaflet.Map): void {
  const L = leaflet();
  const renderers: (Leaflet.Layer & RendererState)[] = [];
  map.eachLayer((layer) => {
    if (layer instanceof L.Renderer) renderers.push(layer as unknown as Leaflet.Layer & RendererState);
  });
  for (const r of renderers) map.off('moveend', r._update, r);
  try {
    map.invalidateSize();
  } finally {
    for (const r of renderers) {
      map.on('moveend', r._update, r);
      const drawn = r._bounds;
      const padding = r.options.padding;
      if (drawn && r._zoom === map.getZoom() && drawn.contains(wantedBounds(map, padding))) {
        // A zoom animation places the canvas from the renderer's centre and the map's size: the
        // centre that puts the kept drawing where it is, at the new size.
        r._center = map.layerPointToLatLng(drawn.min!.add(map.getSize().multiplyBy(0.5 + padding)));
      } else {
        r._update();
      }
    }
  }
}
