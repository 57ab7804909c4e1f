// Which layers the dialog offers: the catalogue's base layers and overlays in catalogue order
// (hidden ones included), or, without a catalogue, the built-in ones, so an area can still be
// downloaded when the catalogue never arrived. Pure.
import { builtinBaseLayers, builtinOverlays, DEFAULT_NATIVE_MAX_ZOOM } from '../builtin-layers';
import { DEFAULT_OVERLAY_PERCENT, type TileCatalog } from '../catalog';
import type { MapSettings } from '../settings';

export interface OfferedBase {
  label: string;
  maxZoom: number;
}
export interface OfferedOverlay {
  label: string;
  /** Default opacity in percent. */
  percent: number;
}

export function offeredBaseLayers(catalog: TileCatalog | null, settings: MapSettings): OfferedBase[] {
  if (catalog && catalog.base.length) return catalog.base.map((e) => ({ label: e.label, maxZoom: e.maxZoom ?? DEFAULT_NATIVE_MAX_ZOOM }));
  return builtinBaseLayers(settings).map((d) => ({ label: d.label, maxZoom: d.nativeMaxZoom }));
}

export function offeredOverlays(catalog: TileCatalog | null, settings: MapSettings): OfferedOverlay[] {
  const percent = (opacity: number | undefined) => (typeof opacity === 'number' && Number.isFinite(opacity) ? Math.round(opacity * 100) : DEFAULT_OVERLAY_PERCENT);
  if (catalog && catalog.overlays.length) return catalog.overlays.map((e) => ({ label: e.label, percent: percent(e.opacity) }));
  return builtinOverlays(settings).map((d) => ({ label: d.label, percent: percent(d.opacity) }));
}
