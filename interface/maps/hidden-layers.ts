// The list of hidden catalogue maps kept under vmd-hidden-layers.
import { parseStoredArray } from '../shell/storage';

export const HIDDEN_LAYERS_KEY = 'vmd-hidden-layers';

/** A JSON array of keys; anything else (missing, broken, another shape) is an empty list. */
export function parseHiddenLayers(text: string | null): string[] {
  const keys = parseStoredArray(text).filter((v): v is string | number => typeof v === 'string' || typeof v === 'number').map(String);
  return [...new Set(keys)];
}

/** Removes the key when present, else appends it; `hidden` tells which happened. */
export function toggleHiddenKey(list: readonly string[], key: string): { list: string[]; hidden: boolean } {
  return list.includes(key) ? { list: list.filter((k) => k !== key), hidden: false } : { list: [...list, key], hidden: true };
}
