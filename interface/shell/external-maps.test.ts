import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  buildWaypointExternalMapUrl,
  getWaypointExternalMapTitle,
  openMapAtLatLng,
  openMapViewerUrl,
  openWaypointExternalMap,
  openWaypointMapByIndex,
  openWaypointMarkerMap,
  setExternalMapSources,
} from './external-maps';

const g = globalThis as { __VELMORA__?: unknown };
const hosts = { yandex: 'https://yandex.ru', google: 'https://www.google.com' };
const toast = () => document.getElementById('toast')?.textContent;

describe('external map links', () => {
  it('builds the four kinds with seven decimals and percent-encoded points', () => {
    const point = { lat: 55.7558, lng: -37.6173 };
    expect(buildWaypointExternalMapUrl('yandex-map', point, hosts)).toBe(
      'https://yandex.ru/maps/?ll=-37.6173000%2C55.7558000&z=17&pt=-37.6173000%2C55.7558000%2Cpm2rdm',
    );
    expect(buildWaypointExternalMapUrl('yandex-panorama', point, hosts)).toBe(
      'https://yandex.ru/maps/?ll=-37.6173000%2C55.7558000&z=18&l=stv%2Csta&panorama%5Bpoint%5D=-37.6173000%2C55.7558000&pt=-37.6173000%2C55.7558000%2Cpm2rdm',
    );
    expect(buildWaypointExternalMapUrl('google-map', point, hosts)).toBe(
      'https://www.google.com/maps/search/?api=1&query=55.7558000%2C-37.6173000',
    );
    expect(buildWaypointExternalMapUrl('google-streetview', point, hosts)).toBe(
      'https://www.google.com/maps/@?api=1&map_action=pano&viewpoint=55.7558000%2C-37.6173000',
    );
    expect(buildWaypointExternalMapUrl('osm', point, hosts)).toBeNull();
  });

  it('names the services', () => {
    expect(['yandex-map', 'yandex-panorama', 'google-map', 'google-streetview', 'x'].map(getWaypointExternalMapTitle)).toEqual([
      'Яндекс Карты',
      'Яндекс Панорама',
      'Google Maps',
      'Google Street View',
      'Карта точки',
    ]);
  });
});

describe('opening a link', () => {
  let invoke: ReturnType<typeof vi.fn>;
  let openUrl: ReturnType<typeof vi.fn>;
  beforeEach(() => {
    document.body.innerHTML = '<div id="toast" hidden></div>';
    invoke = vi.fn(async () => null);
    openUrl = vi.fn(async () => undefined);
    g.__VELMORA__ = { invoke, opener: { openUrl } };
    vi.spyOn(console, 'warn').mockImplementation(() => {});
  });
  afterEach(() => {
    delete g.__VELMORA__;
    vi.restoreAllMocks();
  });

  it('uses the map window, then the browser, then reports failure', async () => {
    expect(await openMapViewerUrl('https://yandex.ru/maps/', 'T')).toBe('viewer');
    expect(invoke).toHaveBeenCalledWith('open_map_viewer', { url: 'https://yandex.ru/maps/', title: 'T' });
    invoke.mockRejectedValueOnce('Можно открыть только Google/Yandex карты');
    expect(await openMapViewerUrl('https://yandex.ru/maps/', 'T')).toBe('browser');
    expect(openUrl).toHaveBeenCalledWith('https://yandex.ru/maps/');
    invoke.mockRejectedValueOnce('no window');
    openUrl.mockRejectedValueOnce('no browser');
    expect(await openMapViewerUrl('https://yandex.ru/maps/', 'T')).toBe('failed');
    expect(await openMapViewerUrl(null, 'T')).toBe('failed');
  });

  it('outside the host opens a new browsing context without an opener', async () => {
    delete g.__VELMORA__;
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    expect(await openMapViewerUrl('https://www.google.com/maps/', 'T')).toBe('browser');
    expect(open).toHaveBeenCalledWith('https://www.google.com/maps/', '_blank', 'noopener,noreferrer');
  });

  it('a waypoint: title with its name and position, toast for the outcome', async () => {
    await openWaypointMarkerMap({ wpData: { lat: 55.5, lng: 37.25, name: 'КП1' } }, 'google-map');
    expect(invoke.mock.calls[0][1].title).toBe('Google Maps · КП1 · 55.5000000, 37.2500000');
    expect(toast()).toBe('Открываю окно карты');
    // Without stored coordinates the marker's position counts; without a name the title has none.
    await openWaypointMarkerMap({ wpData: { name: '' }, getLatLng: () => ({ lat: 1, lng: 2 }) }, 'yandex-map');
    expect(invoke.mock.calls[1][1].title).toBe('Яндекс Карты · 1.0000000, 2.0000000');
    invoke.mockRejectedValueOnce('x');
    await openWaypointMarkerMap({ wpData: { lat: 1, lng: 2 } }, 'yandex-map');
    expect(toast()).toBe('Открываю карту во внешнем браузере');
  });

  it('invalid coordinates open nothing; an unknown kind ends silently', async () => {
    await openWaypointMarkerMap({ wpData: { lat: 91, lng: 10, name: 'x' } }, 'yandex-map');
    expect(toast()).toBe('Некорректные координаты точки');
    await openMapAtLatLng({ lat: 10, lng: 181 }, 'yandex-map', 'точка на карте');
    expect(toast()).toBe('Некорректные координаты');
    document.getElementById('toast')!.textContent = '';
    expect(await openMapAtLatLng({ lat: 10, lng: 20 }, 'bing', 'точка на карте')).toBeNull();
    expect(toast()).toBe('');
    expect(invoke).not.toHaveBeenCalled();
  });

  it('a map position carries its label; the list and the properties window use their sources', async () => {
    await openMapAtLatLng({ lat: -10, lng: 20 }, 'google-streetview', 'трек Утро');
    expect(invoke.mock.calls[0][1].title).toBe('Google Street View · трек Утро · -10.0000000, 20.0000000');

    setExternalMapSources({ waypointAt: (i) => (i === 0 ? { wpData: { lat: 3, lng: 4, name: 'A' } } : null) });
    await openWaypointMapByIndex(1, 'yandex-map');
    expect(toast()).toBe('Точка уже недоступна');
    await openWaypointMapByIndex(0, 'yandex-panorama');
    expect(invoke.mock.calls[1][1].title).toBe('Яндекс Панорама · A · 3.0000000, 4.0000000');

    setExternalMapSources({ waypointPropCoordinates: () => null });
    await openWaypointExternalMap('google-map');
    expect(toast()).toBe('Некорректные координаты точки');
    setExternalMapSources({ waypointPropCoordinates: () => ({ lat: 5, lng: 6 }) });
    await openWaypointExternalMap('google-map');
    expect(invoke.mock.calls[2][1]).toEqual({
      url: 'http://localhost:18481/google/maps/search/?api=1&query=5.0000000%2C6.0000000',
      title: 'Google Maps · 5.0000000, 6.0000000',
    });
  });
});
