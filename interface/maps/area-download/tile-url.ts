// The address of one tile of a layer, by label: catalogue entries first (base, then overlays),
// then the built-in definitions; null for anything else (a custom layer). Pure: the catalogue,
// the built-in lists and the random choice of subdomain are handed in.
import type { BaseLayerDef, OverlayLayerDef } from '../builtin-layers';
import type { TileCatalog } from '../catalog';
import { bingQuadKey } from '../quadkey';

export interface TileUrlSources {
  catalog: TileCatalog | null;
  builtinBase: readonly BaseLayerDef[];
  builtinOverlays: readonly OverlayLayerDef[];
  /** 0 ≤ result < 1, for the subdomain of each tile. */
  random?: () => number;
}

function fill(template: string, subdomains: string, x: number, y: number, z: number, random: () => number): string {
  let url = template;
  if (subdomains && url.includes('{s}')) url = url.replace('{s}', subdomains[Math.floor(random() * subdomains.length)] ?? subdomains[0]);
  if (url.includes('{q}')) url = url.replace('{q}', bingQuadKey(x, y, z));
  return url.replace('{x}', String(x)).replace('{y}', String(y)).replace('{z}', String(z));
}

export function getTileUrl(label: string, x: number, y: number, z: number, sources: TileUrlSources): string | null {
  const random = sources.random ?? Math.random;
  const flip = (tms: boolean) => (tms ? 2 ** z - 1 - y : y);
  const entry = sources.catalog?.base.find((e) => e.label === label) ?? sources.catalog?.overlays.find((e) => e.label === label);
  if (entry) return fill(entry.url, entry.subdomains, x, flip(entry.tms), z, random);
  const base = sources.builtinBase.find((d) => d.label === label);
  if (base) {
    // A group (Яндекс Гибрид) downloads only its bottom layer, the satellite images.
    const source = base.sources[0];
    if (!source) return null;
    return fill(source.template, source.subdomains, x, flip(base.tms), z, random);
  }
  const overlay = sources.builtinOverlays.find((d) => d.label === label);
  if (overlay) return fill(overlay.template, overlay.subdomains, x, y, z, random);
  return null;
}
