// Capture circles drawn on the waypoint canvas, as numbers: the look a circle was built with, its
// radius in pixels at the map's scale, and whether any of it shows beyond the marker's dot drawn
// over it. No DOM and no map library here.

/** A capture circle as built: radius in metres, colours and opacities as the map library's circle takes them. */
export interface CaptureCircle {
  radius: number;
  color: string;
  weight: number;
  opacity: number;
  fillColor: string;
  fillOpacity: number;
}

/** The sphere the map library measures circle radii on. */
const EARTH_RADIUS_M = 6_371_000;

/**
 * Pixels of `radiusM` metres at latitude `lat` on a Mercator map of `worldPixels` (256 · 2^zoom):
 * the east-west extent the map library gives a circle there.
 */
export function circlePixelRadius(radiusM: number, lat: number, worldPixels: number): number {
  const cos = Math.cos((lat * Math.PI) / 180);
  if (!(cos > 1e-9)) return Infinity;
  return (radiusM * worldPixels) / (2 * Math.PI * EARTH_RADIUS_M * cos);
}

/**
 * Whether a circle of `pixels` radius shows around a dot of `dotRadius` centred on it: its outline
 * (`weight` wide, on the radius) must reach past the dot, else the opaque dot covers all of it.
 */
export function showsBeyondDot(pixels: number, dotRadius: number, weight = 1): boolean {
  return pixels + weight / 2 > dotRadius - 0.5;
}
