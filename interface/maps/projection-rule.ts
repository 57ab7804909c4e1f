// When a base-layer switch changes the projection and so must untick the shown overlays.
import { YANDEX_LABELS, type Projection } from './builtin-layers';

export interface SwitchPlan {
  projection: Projection;
  untickOverlays: boolean;
}

export function projectionOf(label: string): Projection {
  return YANDEX_LABELS.has(label) ? 'EPSG3395' : 'EPSG3857';
}

/** Overlays go only when exactly one side of the switch is a Yandex layer. */
export function planLayerSwitch(currentName: string, nextLabel: string): SwitchPlan {
  return {
    projection: projectionOf(nextLabel),
    untickOverlays: YANDEX_LABELS.has(currentName) !== YANDEX_LABELS.has(nextLabel),
  };
}

/** Custom layers are always web Mercator. */
export function planCustomLayerSwitch(currentName: string): SwitchPlan {
  return { projection: 'EPSG3857', untickOverlays: YANDEX_LABELS.has(currentName) };
}

export function overlayTickAllowed(currentCRS: Projection): boolean {
  return currentCRS !== 'EPSG3395';
}

export const OVERLAY_REFUSED_MESSAGE = '⚠ Оверлеи работают только с OSM/Google/Bing картами';
