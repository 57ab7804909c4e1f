// Leaflet layers of the layer definitions: quadkey (Bing) and Wikimapia layers, and the layer of a
// built-in definition or catalogue entry.
import type * as Leaflet from 'leaflet';
import { MAP_MAX_ZOOM, WIKIMAPIA_PATH, type BaseLayerDef, type OverlayLayerDef } from './builtin-layers';
import { cachedTileLayer } from './cached-tile-layer';
import type { CatalogEntry } from './catalog';
import { leaflet } from './leaflet-global';
import { bingQuadKey } from './quadkey';

type TileLayerClass = new (template: string, options?: Leaflet.TileLayerOptions) => Leaflet.TileLayer;

let bingClass: TileLayerClass | undefined;
let wikimapiaClass: (new (base: string, options?: Leaflet.TileLayerOptions) => Leaflet.TileLayer) | undefined;

/** A tile layer whose address is its template with `{q}` replaced by the tile's quadkey. */
export function BingTileLayer(template: string, options: Leaflet.TileLayerOptions): Leaflet.TileLayer {
  if (!bingClass) {
    const L = leaflet();
    bingClass = class extends L.TileLayer {
      private readonly template: string;
      constructor(t: string, o?: Leaflet.TileLayerOptions) {
        super(t, o);
        this.template = t;
      }
      override getTileUrl(coords: Leaflet.Coords): string {
        return this.template.split('{q}').join(bingQuadKey(coords.x, coords.y, coords.z));
      }
    };
  }
  return new bingClass(template, options);
}

/** Wikimapia through the tile proxy: base, the fixed path, then zoom, column and row. */
export function WikimapiaLayer(proxyBase: string, options: Leaflet.TileLayerOptions): Leaflet.TileLayer {
  if (!wikimapiaClass) {
    const L = leaflet();
    wikimapiaClass = class extends L.TileLayer {
      private readonly base: string;
      constructor(base: string, o?: Leaflet.TileLayerOptions) {
        super(`${base}${WIKIMAPIA_PATH}{z}/{x}/{y}`, o);
        this.base = base;
      }
      override getTileUrl(coords: Leaflet.Coords): string {
        return `${this.base}${WIKIMAPIA_PATH}${coords.z}/${coords.x}/${coords.y}`;
      }
    };
  }
  return new wikimapiaClass(proxyBase, options);
}

function withSubdomains(options: Leaflet.TileLayerOptions, subdomains: string): Leaflet.TileLayerOptions {
  return subdomains ? { ...options, subdomains } : options;
}

/** A new layer object for a built-in base definition. */
export function layerOfBaseDef(def: BaseLayerDef): Leaflet.Layer {
  const options: Leaflet.TileLayerOptions = { maxZoom: MAP_MAX_ZOOM, maxNativeZoom: def.nativeMaxZoom, tms: def.tms };
  if (def.kind === 'bing') return BingTileLayer(def.sources[0].template, options);
  const layers = def.sources.map((s) => cachedTileLayer(s.template, withSubdomains(options, s.subdomains), s.cacheName));
  return def.kind === 'group' ? leaflet().layerGroup(layers) : layers[0];
}

/**
 * A catalogue base entry: cached, scaled up from its native maximum. Its subdomains are not
 * passed on, so a `{s}` takes Leaflet's default letters.
 */
export function layerOfCatalogEntry(entry: CatalogEntry): Leaflet.Layer {
  return cachedTileLayer(entry.url, { maxZoom: MAP_MAX_ZOOM, maxNativeZoom: entry.maxZoom, tms: entry.tms }, entry.label);
}

export const OVERLAY_PANE = 'overlayTiles';

/** Overlays are never scaled up: above their maximum zoom they show nothing. */
export function overlayOfDef(def: OverlayLayerDef, proxyBase: string | null): Leaflet.TileLayer {
  const options = withSubdomains({ maxZoom: def.maxZoom, opacity: def.opacity, pane: OVERLAY_PANE }, def.subdomains);
  if (def.kind === 'bing') return BingTileLayer(def.template, options);
  if (def.kind === 'wikimapia') return WikimapiaLayer(proxyBase ?? '', options);
  return leaflet().tileLayer(def.template, options);
}

export function overlayOfCatalogEntry(entry: CatalogEntry, opacity: number): Leaflet.TileLayer {
  return leaflet().tileLayer(entry.url, { maxZoom: entry.maxZoom, tms: entry.tms, opacity, pane: OVERLAY_PANE });
}
