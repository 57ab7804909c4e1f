// The map's build settings: server bases, tile hosts by role and the Thunderforest keys.
import { BUILD } from '../shell/build-info';
import { LIVE_BASE_DEFAULTS, WEB_BASE_DEFAULTS, resolveServiceBase } from './service-base';

/** Tile host roles; each value is scheme and host (and in tests a path prefix), `{s}` where lettered. */
export const TILE_HOST_ROLES = [
  'yandexRenderer',
  'yandexSatellite',
  'yandexSatelliteNumbered',
  'bing',
  'osm',
  'openTopoMap',
  'twoGis',
  'google',
  'esri',
  'esriClarity',
  'kosmosnimki',
  'cyclosm',
  'osmHumanitarian',
  'thunderforest',
  'mtbMap',
  'michelin',
  'topoMaps',
  'osmGps',
  'waymarkedTrails',
  'windy',
  'openSnowMap',
] as const;

export type TileHostRole = (typeof TILE_HOST_ROLES)[number];

export interface MapSettings {
  /** The maker's web server (catalogue, sync, updates), or null when the setting is unusable. */
  syncServer: string | null;
  /** The live server, also the tile proxy base, or null when the setting is unusable. */
  liveApiBase: string | null;
  tileHosts: Record<TileHostRole, string>;
  thunderforestKeyA: string;
  thunderforestKeyB: string;
}

export const DEFAULT_THUNDERFOREST_KEY_A = 'e4b2c9f0187d3a65c0f9e2d4b7a1c853';
export const DEFAULT_THUNDERFOREST_KEY_B = 'a95f03e7c1b8d246f0e3a7c9d5b2e164';

const THUNDERFOREST_KEY = /^[0-9a-f]{32}$/;

/** Names of the settings a profile lacks or has in an unusable form (empty when complete). */
export function missingMapSettings(raw: Record<string, unknown>): string[] {
  const missing: string[] = [];
  if (resolveServiceBase(raw.SYNC_SERVER, WEB_BASE_DEFAULTS) === null) missing.push('SYNC_SERVER');
  if (resolveServiceBase(raw.LIVE_API_BASE, LIVE_BASE_DEFAULTS) === null) missing.push('LIVE_API_BASE');
  const hosts = isRecord(raw.TILE_HOSTS) ? raw.TILE_HOSTS : {};
  for (const role of TILE_HOST_ROLES) {
    if (typeof hosts[role] !== 'string' || !/^https?:\/\/./.test(hosts[role] as string)) missing.push(`TILE_HOSTS.${role}`);
  }
  for (const key of ['THUNDERFOREST_KEY_A', 'THUNDERFOREST_KEY_B']) {
    if (typeof raw[key] !== 'string' || !THUNDERFOREST_KEY.test(raw[key] as string)) missing.push(key);
  }
  return missing;
}

export function readMapSettings(raw: Record<string, unknown>): MapSettings {
  const hosts = isRecord(raw.TILE_HOSTS) ? raw.TILE_HOSTS : {};
  const tileHosts = {} as Record<TileHostRole, string>;
  for (const role of TILE_HOST_ROLES) {
    const value = hosts[role];
    tileHosts[role] = typeof value === 'string' ? value.replace(/\/+$/, '') : '';
  }
  const key = (name: string, fallback: string) => {
    const value = raw[name];
    return typeof value === 'string' && THUNDERFOREST_KEY.test(value) ? value : fallback;
  };
  return {
    syncServer: resolveServiceBase(raw.SYNC_SERVER, WEB_BASE_DEFAULTS),
    liveApiBase: resolveServiceBase(raw.LIVE_API_BASE, LIVE_BASE_DEFAULTS),
    tileHosts,
    thunderforestKeyA: key('THUNDERFOREST_KEY_A', DEFAULT_THUNDERFOREST_KEY_A),
    thunderforestKeyB: key('THUNDERFOREST_KEY_B', DEFAULT_THUNDERFOREST_KEY_B),
  };
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

const problems = missingMapSettings(BUILD.settings);
if (problems.length) console.warn('Map settings incomplete in this build:', problems.join(', '));

export const MAP_SETTINGS: MapSettings = readMapSettings(BUILD.settings);

/** Where the layer catalogue is served, or null without a web server setting. */
export function catalogUrl(settings: MapSettings = MAP_SETTINGS): string | null {
  return settings.syncServer ? `${settings.syncServer}/api/tiles-catalog.json` : null;
}
