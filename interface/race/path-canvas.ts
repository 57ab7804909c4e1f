// The report's coloured race path on a canvas of its own: as Leaflet polylines a 100,000-point
// race was most of the report's render (every point projected and clipped per line, per draw).
// Here a point is projected once, when a draw first needs it, and scaled per draw; the path takes
// no pointer events.
import type * as Leaflet from 'leaflet';
import { createViewCanvasLayer, type ViewCanvasLayer } from '../maps/view-canvas';
import { zoomZeroProjection } from '../maps/zoom-zero';
import { rrPathDraw, rrPathGeometry, type RrPathColorGroup, type RrPathGeometry } from './path-plan';

export const RR_PATH_PANE = 'vmdRacePath';
/** Above the track lines (their pane, 399) and the overlay pane (400), below the track points and the report's stops. */
export const RR_PATH_Z = 410;
const WEIGHT = 5;
const OPACITY = 0.85;

export function createRacePathCanvas(points: readonly { lat: number; lng: number }[], start: number, groups: readonly RrPathColorGroup[]): ViewCanvasLayer {
  let geo: RrPathGeometry | null = null;
  let geoCrs: Leaflet.CRS | null = null;

  return createViewCanvasLayer({
    pane: RR_PATH_PANE,
    zIndex: RR_PATH_Z,
    className: 'rr-path-canvas',
    draw({ ctx, topLeft, width, height }, map) {
      const crs = map.options.crs!;
      if (!geo || geoCrs !== crs) {
        geo = rrPathGeometry(points, start, groups, zoomZeroProjection(crs));
        geoCrs = crs;
      }
      const origin = map.getPixelOrigin();
      // the canvas and the line's reach beyond it, in degrees
      const a = map.layerPointToLatLng([topLeft.x - WEIGHT, topLeft.y - WEIGHT]);
      const b = map.layerPointToLatLng([topLeft.x + width + WEIGHT, topLeft.y + height + WEIGHT]);
      ctx.lineWidth = WEIGHT;
      ctx.lineCap = 'round';
      ctx.lineJoin = 'round';
      ctx.globalAlpha = OPACITY;
      rrPathDraw(
        geo,
        {
          factor: crs.scale(map.getZoom()) / crs.scale(0),
          offsetX: origin.x + topLeft.x,
          offsetY: origin.y + topLeft.y,
          south: Math.min(a.lat, b.lat),
          north: Math.max(a.lat, b.lat),
          west: Math.min(a.lng, b.lng),
          east: Math.max(a.lng, b.lng),
        },
        {
          begin: (color) => {
            ctx.strokeStyle = color;
            ctx.beginPath();
          },
          moveTo: (x, y) => ctx.moveTo(x, y),
          lineTo: (x, y) => ctx.lineTo(x, y),
          end: () => ctx.stroke(),
        },
      );
      ctx.globalAlpha = 1;
    },
    pointer: () => {},
    zoomStart: () => {},
    removed: () => {
      geo = null;
      geoCrs = null;
    },
  });
}
