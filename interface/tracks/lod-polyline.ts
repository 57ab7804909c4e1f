// The track line's polyline: the map projects it from its points simplified for the zoom (see
// line-lod.ts), computed once per zoom from one zoom-0 projection, so a zoom change no longer
// projects every point of a long track twice. The simplification uses the line's own smoothing
// tolerance, so Leaflet's second simplification of the clipped pixels (each redraw) is skipped.
import type * as Leaflet from 'leaflet';
import { leaflet } from '../maps/leaflet-global';
import type { LatLngLike } from '../model';
import { LINE_LOD_TOLERANCE_PX, simplifiedIndices } from './line-lod';

interface LodState {
  /** The line's points the cache was made from. */
  from: unknown;
  /** Their projection at zoom 0. */
  xs: Float64Array;
  ys: Float64Array;
  /** By zoom and tolerance. */
  byZoom: Map<string, { kept: Uint32Array; latlngs: Leaflet.LatLng[] }>;
}

type LodLine = Leaflet.Polyline & { _latlngs: Leaflet.LatLng[]; _map: Leaflet.Map; _lod?: LodState; _lodKept?: Uint32Array | null };

let LodPolyline: (new (latlngs: LatLngLike[], options: Leaflet.PolylineOptions) => Leaflet.Polyline) | null = null;

/**
 * A polyline that the map projects from its points simplified for the zoom (cached per zoom):
 * its own points, bounds and hit-testing stay those of the whole line.
 */
export function lodPolylineClass(): new (latlngs: LatLngLike[], options: Leaflet.PolylineOptions) => Leaflet.Polyline {
  if (LodPolyline) return LodPolyline;
  const L = leaflet();
  const base = L.Polyline.prototype as unknown as {
    _project(this: LodLine): void;
    _projectLatlngs(this: LodLine, latlngs: unknown, result: Leaflet.Point[][], bounds: Leaflet.Bounds): void;
  };
  LodPolyline = L.Polyline.extend({
    _project(this: LodLine) {
      const full = this._latlngs;
      const zoom = this._map.getZoom();
      if (!this._lod || this._lod.from !== full) {
        const crs = this._map.options.crs!;
        const xs = new Float64Array(full.length);
        const ys = new Float64Array(full.length);
        full.forEach((ll, i) => {
          const p = crs.latLngToPoint(ll, 0);
          xs[i] = p.x;
          ys[i] = p.y;
        });
        this._lod = { from: full, xs, ys, byZoom: new Map() };
      }
      const lod = this._lod;
      const tolerancePx = Math.max(LINE_LOD_TOLERANCE_PX, this.options.smoothFactor ?? 0);
      const key = `${zoom}/${tolerancePx}`;
      let shown = lod.byZoom.get(key);
      if (!shown) {
        const kept = simplifiedIndices(lod.xs, lod.ys, tolerancePx / 2 ** zoom);
        shown = { kept, latlngs: Array.from(kept, (i) => full[i]) };
        lod.byZoom.set(key, shown);
      }
      this._latlngs = shown.latlngs;
      this._lodKept = shown.kept;
      try {
        base._project.call(this);
      } finally {
        this._latlngs = full;
        this._lodKept = null;
      }
    },
    // already simplified at smoothFactor for this zoom: simplifying the clipped parts again would
    // only cost time (Leaflet does it on every redraw) and add its error to ours
    _simplifyPoints() {},
    // the layer points from the zoom-0 projection scaled, as latLngToLayerPoint gives them (rounded)
    _projectLatlngs(this: LodLine, latlngs: unknown, result: Leaflet.Point[][], bounds: Leaflet.Bounds) {
      const kept = this._lodKept;
      const lod = this._lod;
      if (!kept || !lod) {
        base._projectLatlngs.call(this, latlngs, result, bounds);
        return;
      }
      const map = this._map;
      const factor = map.options.crs!.scale(map.getZoom()) / map.options.crs!.scale(0);
      const origin = map.getPixelOrigin();
      const ring: Leaflet.Point[] = new Array(kept.length);
      for (let k = 0; k < kept.length; k++) {
        const i = kept[k];
        const p = L.point(Math.round(lod.xs[i] * factor) - origin.x, Math.round(lod.ys[i] * factor) - origin.y);
        ring[k] = p;
        bounds.extend(p);
      }
      result.push(ring);
    },
  }) as unknown as new (latlngs: LatLngLike[], options: Leaflet.PolylineOptions) => Leaflet.Polyline;
  return LodPolyline;
}
