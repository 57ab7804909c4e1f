// Zoom-0 pixels of positions in a map projection, for layers that project many points once and
// scale them per draw. The web map's spherical Mercator is worked out here: Leaflet's own path
// makes two objects per point, a good part of projecting a long line.
import type * as Leaflet from 'leaflet';
import { leaflet } from './leaflet-global';

const MAX_LAT = 85.0511287798;

/** The projection of `crs` at zoom 0; the answer may be one object reused by every call. */
export function zoomZeroProjection(crs: Leaflet.CRS): (lat: number, lng: number) => { x: number; y: number } {
  const L = leaflet();
  if (crs !== L.CRS.EPSG3857) return (lat, lng) => crs.latLngToPoint(L.latLng(lat, lng), 0);
  const size = crs.scale(0);
  const d = Math.PI / 180;
  const out = { x: 0, y: 0 };
  return (lat, lng) => {
    const s = Math.sin(Math.max(Math.min(MAX_LAT, lat), -MAX_LAT) * d);
    out.x = size * (0.5 + lng / 360);
    out.y = size * (0.5 - Math.log((1 + s) / (1 - s)) / (4 * Math.PI));
    return out;
  };
}
