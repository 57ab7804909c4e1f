// The cache settings as stored under `vmd-cache-settings`: read once after the database opens,
// written at every change in the cache tab.

export const CACHE_SETTINGS_KEY = 'vmd-cache-settings';
export const GIB = 1024 ** 3;
export const DEFAULT_MAX_GB = 3;
export const MIN_MAX_GB = 1;
export const MAX_MAX_GB = 10;

export interface CacheSettings {
  enabled: boolean;
  maxBytes: number;
  prefetch: boolean;
}

export function defaultCacheSettings(): CacheSettings {
  return { enabled: true, maxBytes: DEFAULT_MAX_GB * GIB, prefetch: false };
}

/**
 * The settings of a stored text. The cache is on unless `enabled` is exactly false; a missing,
 * zero or unusable limit gives the default; prefetch is on only when truthy. Unreadable text gives
 * the defaults.
 */
export function parseCacheSettings(text: string | null): CacheSettings {
  const settings = defaultCacheSettings();
  if (text === null) return settings;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return settings;
  }
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return settings;
  const record = value as Record<string, unknown>;
  settings.enabled = record.enabled !== false;
  const gb = Number(record.maxSizeGB);
  if (Number.isFinite(gb) && gb > 0) settings.maxBytes = Math.min(MAX_MAX_GB, Math.max(MIN_MAX_GB, Math.round(gb))) * GIB;
  settings.prefetch = Boolean(record.prefetch);
  return settings;
}

export function serializeCacheSettings(s: CacheSettings): string {
  return JSON.stringify({ enabled: s.enabled, maxSizeGB: Math.round(s.maxBytes / GIB), prefetch: s.prefetch });
}
