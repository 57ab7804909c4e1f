// A capture circle drawn on the waypoint canvas has the size the map library gives its own circle,
// and is left out only where the marker's dot covers all of it.
import * as Leaflet from 'leaflet';
import { describe, expect, it } from 'vitest';
import { circlePixelRadius, showsBeyondDot } from './capture-circle';

/** The map library's own circle on a map at that zoom: its radius in pixels as it would draw it. */
function libraryRadius(lat: number, zoom: number, radius: number, crs: Leaflet.CRS): number {
  const div = document.createElement('div');
  document.body.append(div);
  const map = Leaflet.map(div, { crs, center: [lat, 37], zoom });
  // projected as when it is drawn (the test document has no renderer to add it to)
  const circle = Leaflet.circle([lat, 37], { radius }) as unknown as { _map: Leaflet.Map; _renderer: unknown; _project(): void; _radius: number };
  circle._map = map;
  circle._renderer = { options: { tolerance: 0 } };
  circle._project();
  const px = circle._radius;
  map.remove();
  div.remove();
  return px;
}

describe('capture circle on the canvas', () => {
  it.each([
    [0, 10, 30, Leaflet.CRS.EPSG3857],
    [55.75, 16, 30, Leaflet.CRS.EPSG3857],
    [55.75, 12, 2000, Leaflet.CRS.EPSG3857],
    [69.5, 18, 50, Leaflet.CRS.EPSG3857],
    [-33.9, 15, 120, Leaflet.CRS.EPSG3857],
    [55.75, 16, 30, Leaflet.CRS.EPSG3395],
  ])('at latitude %s, zoom %s, %s m: the size of the library circle', (lat, zoom, radius, crs) => {
    const want = libraryRadius(lat, zoom, radius, crs);
    const got = circlePixelRadius(radius, lat, crs.scale(zoom));
    expect(Math.abs(got - want)).toBeLessThan(Math.max(0.05, want * 0.005));
  });

  it('shows only where its outline reaches past the 12 px dot', () => {
    expect([4, 11, 11.5, 12, 30].map((r) => showsBeyondDot(r, 12))).toEqual([false, false, true, true, true]);
    // a wide outline reaches past the dot sooner
    expect(showsBeyondDot(10.5, 12, 3)).toBe(true);
  });

  it('a pole is never under the dot', () => {
    expect(showsBeyondDot(circlePixelRadius(30, 90, 256), 12)).toBe(true);
  });
});
