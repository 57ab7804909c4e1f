// The area's geometry: the convex hull of the clicked points, the inside test and the web-Mercator
// tile numbering of OpenStreetMap (rows counted from the north). Pure, on raw degrees.

export interface LatLng {
  lat: number;
  lng: number;
}

/**
 * Graham scan with longitude as x and latitude as y; counter-clockwise from the lowest point
 * (the leftmost among equals). Points on a straight edge are dropped, so points on one line give
 * fewer than 3. Fewer than 3 points come back unchanged.
 */
export function grahamScan(points: readonly LatLng[]): LatLng[] {
  if (points.length < 3) return points.slice();
  let pivot = points[0];
  for (const p of points) if (p.lat < pivot.lat || (p.lat === pivot.lat && p.lng < pivot.lng)) pivot = p;
  const rest = points.filter((p) => p !== pivot);
  const angle = (p: LatLng) => Math.atan2(p.lat - pivot.lat, p.lng - pivot.lng);
  const dist2 = (p: LatLng) => (p.lat - pivot.lat) ** 2 + (p.lng - pivot.lng) ** 2;
  rest.sort((a, b) => angle(a) - angle(b) || dist2(a) - dist2(b));
  const stack: LatLng[] = [pivot, rest[0]];
  for (let i = 1; i < rest.length; i++) {
    const c = rest[i];
    while (stack.length >= 2) {
      const a = stack[stack.length - 2];
      const b = stack[stack.length - 1];
      const cross = (b.lng - a.lng) * (c.lat - a.lat) - (b.lat - a.lat) * (c.lng - a.lng);
      if (cross > 0) break;
      stack.pop();
    }
    stack.push(c);
  }
  return stack;
}

/** Even-odd ray casting, latitude as y and longitude as x. */
export function pointInPolygon(lat: number, lng: number, polygon: readonly LatLng[]): boolean {
  let inside = false;
  for (let i = 0, j = polygon.length - 1; i < polygon.length; j = i++) {
    const yi = polygon[i].lat;
    const xi = polygon[i].lng;
    const yj = polygon[j].lat;
    const xj = polygon[j].lng;
    if (yi > lat !== yj > lat && lng < ((xj - xi) * (lat - yi)) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

export function lng2tile(lng: number, z: number): number {
  return Math.floor(((lng + 180) / 360) * 2 ** z);
}

export function lat2tile(lat: number, z: number): number {
  const phi = (lat * Math.PI) / 180;
  return Math.floor(((1 - Math.log(Math.tan(phi) + 1 / Math.cos(phi)) / Math.PI) / 2) * 2 ** z);
}

export function tile2lng(x: number, z: number): number {
  return (x / 2 ** z) * 360 - 180;
}

export function tile2lat(y: number, z: number): number {
  return (180 / Math.PI) * Math.atan(Math.sinh(Math.PI - (2 * Math.PI * y) / 2 ** z));
}

/** The centre of tile (x, y) at zoom z. */
export function tileCentre(x: number, y: number, z: number): LatLng {
  return { lat: tile2lat(y + 0.5, z), lng: tile2lng(x + 0.5, z) };
}
