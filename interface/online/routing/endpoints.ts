// The two endpoints A and B: a position and the text written into the field with it, and how a
// field is read when a route is calculated. Pure; the geocoding request is handed in.
import type { LatLngLike } from '../../model';
import { parseCoordinatePair } from './query';
import { geocodedText, positionText } from './text';

export type EndpointKey = 'A' | 'B';

export interface Endpoint {
  position: LatLngLike | null;
  /** The text last written into the field together with `position` (not text the user typed). */
  written: string | null;
}

export function emptyEndpoint(): Endpoint {
  return { position: null, written: null };
}

/** Sets an endpoint with the text written into its field. */
export function setEndpoint(endpoint: Endpoint, position: LatLngLike, written: string): void {
  endpoint.position = { lat: position.lat, lng: position.lng };
  endpoint.written = written;
}

export type EndpointReading =
  | { kind: 'position'; position: LatLngLike }
  | { kind: 'none' }
  | { kind: 'out-of-range' }
  | { kind: 'geocode'; text: string };

/**
 * What a field says at calculation time: the stored position while the field still shows the
 * text written with it (or its "<lat>, <lng>"); nothing when empty; a typed "lat, lng"; else an
 * address to geocode.
 */
export function readEndpointField(endpoint: Endpoint, fieldText: string): EndpointReading {
  const text = fieldText.trim();
  if (endpoint.position) {
    if ((endpoint.written !== null && text === endpoint.written.trim()) || (text !== '' && text.includes(positionText(endpoint.position)))) {
      return { kind: 'position', position: endpoint.position };
    }
  }
  if (text === '') return { kind: 'none' };
  const pair = parseCoordinatePair(text);
  if (pair === 'out-of-range') return { kind: 'out-of-range' };
  if (pair) return { kind: 'position', position: pair };
  return { kind: 'geocode', text };
}

export interface GeocodeHit {
  name: string;
  position: LatLngLike;
}

export type ResolvedEndpoint = { position: LatLngLike; fieldText: string | null } | 'none' | 'out-of-range';

/**
 * Resolves a field to a position. A geocoded address is stored with its new field text
 * ("<name> (<lat>, <lon>)"), returned as `fieldText` for the caller to write; a typed pair is
 * stored as typed. No hit or a failed request gives 'none'.
 */
export async function resolveEndpoint(
  endpoint: Endpoint,
  fieldText: string,
  geocode: (text: string) => Promise<GeocodeHit | null>,
): Promise<ResolvedEndpoint> {
  const reading = readEndpointField(endpoint, fieldText);
  switch (reading.kind) {
    case 'none':
    case 'out-of-range':
      return reading.kind;
    case 'position':
      if (reading.position !== endpoint.position) setEndpoint(endpoint, reading.position, fieldText.trim());
      return { position: reading.position, fieldText: null };
    case 'geocode': {
      let hit: GeocodeHit | null = null;
      try {
        hit = await geocode(reading.text);
      } catch {
        hit = null;
      }
      if (!hit) return 'none';
      const written = geocodedText(hit.name, hit.position);
      setEndpoint(endpoint, hit.position, written);
      return { position: endpoint.position as LatLngLike, fieldText: written };
    }
  }
}

/** Exchanges the two endpoints, positions and written texts alike. */
export function swapEndpoints(a: Endpoint, b: Endpoint): void {
  const position = a.position;
  const written = a.written;
  a.position = b.position;
  a.written = b.written;
  b.position = position;
  b.written = written;
}
