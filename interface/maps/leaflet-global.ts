// Leaflet is loaded by its own script tag before the bundle (checked against its pinned digest), so
// the bundle reaches it as the global L instead of bundling a second copy.
import type * as Leaflet from 'leaflet';

export type LeafletNamespace = typeof Leaflet;

export function leaflet(): LeafletNamespace {
  const L = (globalThis as { L?: LeafletNamespace }).L;
  if (!L) throw new Error('Leaflet is not loaded');
  return L;
}

export function isLeafletLoaded(): boolean {
  return typeof (globalThis as { L?: unknown }).L === 'object';
}
