// The one map view and the layer state other subsystems read. Changed only by this directory.
import type * as Leaflet from 'leaflet';
import type { Projection } from './builtin-layers';
import type { TileCatalog } from './catalog';

export interface MapState {
  map: Leaflet.Map | null;
  /** Canvas renderer that track polylines draw into. */
  canvasRenderer: Leaflet.Canvas | null;
  currentCRS: Projection;
  currentBaseLayer: Leaflet.Layer | null;
  /** Label of the shown base layer; "custom:" and the name for a custom layer. */
  currentBaseLayerName: string;
  tileCatalog: TileCatalog | null;
  overlayLayers: Map<string, Leaflet.Layer>;
  layerEmoji: Map<string, string>;
  /** Every catalogue base label (hidden ones too) and every overlay label, for the area download. */
  dlLayerList: string[];
  dlOverlayList: string[];
}

export const mapState: MapState = {
  map: null,
  canvasRenderer: null,
  currentCRS: 'EPSG3857',
  currentBaseLayer: null,
  currentBaseLayerName: '',
  tileCatalog: null,
  overlayLayers: new Map(),
  layerEmoji: new Map(),
  dlLayerList: [],
  dlOverlayList: [],
};
