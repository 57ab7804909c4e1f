// A point on a commercial map: links to the Yandex and Google map sites, shown in the host's
// external map window, else in the system browser. The waypoint list and the properties dialog
// belong to later subsystems; they hand their data in through setExternalMapSources.
import { BUILD } from './build-info';
import { hostBridge, hostInvoke, isHostRuntime } from './host';
import { showToast } from './toast';

export type ExternalMapKind = 'yandex-map' | 'yandex-panorama' | 'google-map' | 'google-streetview';
export type MapOpenOutcome = 'viewer' | 'browser' | 'failed';

export interface LatLng {
  lat: number;
  lng: number;
}

export interface ExternalMapHosts {
  /** Scheme and host of the Yandex Maps site, e.g. "https://yandex.ru". */
  yandex: string;
  /** Scheme and host of the Google site with its www subdomain. */
  google: string;
}

const TITLES: Record<ExternalMapKind, string> = {
  'yandex-map': 'Яндекс Карты',
  'yandex-panorama': 'Яндекс Панорама',
  'google-map': 'Google Maps',
  'google-streetview': 'Google Street View',
};

export const DEFAULT_MAP_TITLE = 'Карта точки';
export const INVALID_POINT_TEXT = 'Некорректные координаты точки';

function configuredHosts(): ExternalMapHosts {
  const s = (BUILD.settings.EXTERNAL_MAPS ?? {}) as Partial<ExternalMapHosts>;
  return { yandex: String(s.yandex ?? 'https://yandex.ru'), google: String(s.google ?? 'https://www.google.com') };
}

const coord7 = (value: number) => Number(value).toFixed(7);

export function isValidPoint(lat: unknown, lng: unknown): boolean {
  return (
    typeof lat === 'number' &&
    typeof lng === 'number' &&
    Number.isFinite(lat) &&
    Number.isFinite(lng) &&
    Math.abs(lat) <= 90 &&
    Math.abs(lng) <= 180
  );
}

/** The link of a map kind for a point, or null for an unknown kind. */
export function buildWaypointExternalMapUrl(kind: unknown, coords: LatLng, hosts: ExternalMapHosts = configuredHosts()): string | null {
  const lat = coord7(coords.lat);
  const lng = coord7(coords.lng);
  const p = encodeURIComponent(`${lng},${lat}`);
  const pt = encodeURIComponent(`${lng},${lat},pm2rdm`);
  const q = encodeURIComponent(`${lat},${lng}`);
  const yandex = hosts.yandex.replace(/\/+$/, '');
  const google = hosts.google.replace(/\/+$/, '');
  switch (kind) {
    case 'yandex-map':
      return `${yandex}/maps/?ll=${p}&z=17&pt=${pt}`;
    case 'yandex-panorama':
      return `${yandex}/maps/?ll=${p}&z=18&l=stv%2Csta&panorama%5Bpoint%5D=${p}&pt=${pt}`;
    case 'google-map':
      return `${google}/maps/search/?api=1&query=${q}`;
    case 'google-streetview':
      return `${google}/maps/@?api=1&map_action=pano&viewpoint=${q}`;
    default:
      return null;
  }
}

export function getWaypointExternalMapTitle(kind: unknown): string {
  return TITLES[kind as ExternalMapKind] ?? DEFAULT_MAP_TITLE;
}

/** Hands the link to the system browser; true when that worked. */
export async function openExternalUrl(url: string): Promise<boolean> {
  try {
    const bridge = hostBridge();
    const opener = bridge?.opener;
    if (typeof opener?.openUrl === 'function') {
      await opener.openUrl(url);
      return true;
    }
    if (typeof opener?.open === 'function') {
      await opener.open(url);
      return true;
    }
    if (bridge) throw new Error('the host offers no opener');
    // A new browsing context without access back to this page (window.open then answers null).
    window.open(url, '_blank', 'noopener,noreferrer');
    return true;
  } catch (error) {
    console.warn('Cannot open external URL:', error);
    return false;
  }
}

/** The host's map window when it can show the link, else the system browser. */
export async function openMapViewerUrl(url: string | null | undefined, title: string): Promise<MapOpenOutcome> {
  if (!url) return 'failed';
  if (isHostRuntime()) {
    try {
      await hostInvoke('open_map_viewer', { url, title });
      return 'viewer';
    } catch (error) {
      console.warn('Cannot open map viewer window:', error);
    }
  }
  return (await openExternalUrl(url)) ? 'browser' : 'failed';
}

const OUTCOME_TOASTS: Record<MapOpenOutcome, string> = {
  viewer: 'Открываю окно карты',
  browser: 'Открываю карту во внешнем браузере',
  failed: 'Не удалось открыть карту',
};

async function openAndReport(kind: unknown, point: LatLng, title: string): Promise<MapOpenOutcome | null> {
  const url = buildWaypointExternalMapUrl(kind, point);
  if (!url) return null;
  const outcome = await openMapViewerUrl(url, title);
  showToast(OUTCOME_TOASTS[outcome]);
  return outcome;
}

const place = (p: LatLng) => `${coord7(p.lat)}, ${coord7(p.lng)}`;

// ---- the entry points ----

/** What the waypoint entry points need of a waypoint (a map marker or a model record). */
export interface WaypointLike {
  wpData?: { lat?: unknown; lng?: unknown; name?: unknown } | null;
  getLatLng?: () => { lat: number; lng: number };
  view?: { marker?: { getLatLng?: () => { lat: number; lng: number } } | null } | null;
}

export interface ExternalMapSources {
  /** The waypoint at a position of the waypoint list, or null. */
  waypointAt(index: number): WaypointLike | null | undefined;
  /** The coordinates typed in the waypoint properties window, or null when they do not read. */
  waypointPropCoordinates(): LatLng | null | undefined;
}

const sources: ExternalMapSources = {
  waypointAt: () => null,
  waypointPropCoordinates: () => null,
};

export function setExternalMapSources(s: Partial<ExternalMapSources>): void {
  Object.assign(sources, s);
}

function waypointPoint(wp: WaypointLike): { lat: unknown; lng: unknown } {
  const data = wp.wpData;
  if (data && typeof data.lat === 'number' && typeof data.lng === 'number') return { lat: data.lat, lng: data.lng };
  const marker = typeof wp.getLatLng === 'function' ? wp : wp.view?.marker;
  try {
    const at = marker?.getLatLng?.();
    if (at) return { lat: at.lat, lng: at.lng };
  } catch {
    /* a marker no longer on a map */
  }
  return { lat: NaN, lng: NaN };
}

/** A waypoint on the map (the waypoint context menu). */
export async function openWaypointMarkerMap(marker: WaypointLike | null | undefined, kind: unknown): Promise<MapOpenOutcome | null> {
  const { lat, lng } = marker ? waypointPoint(marker) : { lat: NaN, lng: NaN };
  if (!isValidPoint(lat, lng)) {
    showToast(INVALID_POINT_TEXT);
    return null;
  }
  const point = { lat: lat as number, lng: lng as number };
  const name = marker?.wpData?.name;
  let title = getWaypointExternalMapTitle(kind);
  if (typeof name === 'string' && name !== '') title += ` · ${name}`;
  return openAndReport(kind, point, `${title} · ${place(point)}`);
}

/** The waypoint at a position of the waypoint list (the table's map buttons). */
export async function openWaypointMapByIndex(index: number, kind: unknown): Promise<MapOpenOutcome | null> {
  const wp = Number.isInteger(index) && index >= 0 ? sources.waypointAt(index) : null;
  if (!wp) {
    showToast('Точка уже недоступна');
    return null;
  }
  return openWaypointMarkerMap(wp, kind);
}

/** Any map position (the track-point and map context menus). */
export async function openMapAtLatLng(latlng: Partial<LatLng> | null | undefined, kind: unknown, label = 'Карта'): Promise<MapOpenOutcome | null> {
  const lat = latlng?.lat;
  const lng = latlng?.lng;
  if (!isValidPoint(lat, lng)) {
    showToast('Некорректные координаты');
    return null;
  }
  const point = { lat: lat as number, lng: lng as number };
  return openAndReport(kind, point, `${getWaypointExternalMapTitle(kind)} · ${label} · ${place(point)}`);
}

/** The coordinates typed in the waypoint properties window (its "Открыть координату" row). */
export async function openWaypointExternalMap(kind: unknown): Promise<MapOpenOutcome | null> {
  let point: LatLng | null | undefined = null;
  try {
    point = sources.waypointPropCoordinates();
  } catch (error) {
    console.warn('Waypoint properties coordinates:', error);
  }
  if (!point || !isValidPoint(point.lat, point.lng)) {
    showToast(INVALID_POINT_TEXT);
    return null;
  }
  return openAndReport(kind, point, `${getWaypointExternalMapTitle(kind)} · ${place(point)}`);
}
