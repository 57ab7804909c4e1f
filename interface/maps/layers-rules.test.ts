import { describe, expect, it } from 'vitest';
import { builtinBaseLayers, builtinOverlays } from './builtin-layers';
import { getLayerEmoji } from './emoji';
import { parseHiddenLayers, toggleHiddenKey } from './hidden-layers';
import { overlayTickAllowed, planCustomLayerSwitch, planLayerSwitch } from './projection-rule';
import { bingQuadKey } from './quadkey';
import { readMapSettings } from './settings';

describe('getLayerEmoji', () => {
  it.each([
    ['Яндекс Спутник', '🛰'],
    ['гибрид google', '🛰'],
    ['Спутник Генштаб', '🛰'],
    ['ГГЦ 1км', '📋'],
    ['ггц рельеф', '📋'],
    ['Рельеф Google', '🏔'],
    ['OpenTopoMap', '🏔'],
    ['Генштаб 250м', '🏔'],
    ['TF Велосипед', '🚴'],
    ['OpenCycleMap', '🚴'],
    ['CyclOSM', '🗺'],
    ['MTB Map', '🚵'],
    ['mtb тропы', '🚵'],
    ['OpenStreetMap', '🗺'],
    ['', '🗺'],
  ])('%s → %s', (label, emoji) => {
    expect(getLayerEmoji(label)).toBe(emoji);
  });
});

describe('bingQuadKey', () => {
  it.each([
    [3, 5, 3, '213'],
    [0, 0, 1, '0'],
    [1, 1, 1, '3'],
    [0, 0, 0, ''],
    [35210, 21493, 16, '1202102332221212'],
  ])('(%i, %i, %i) → %s', (x, y, z, key) => {
    expect(bingQuadKey(x, y, z)).toBe(key);
  });
});

describe('hidden list', () => {
  it.each([
    [null, []],
    ['', []],
    ['not json', []],
    ['{"a":1}', []],
    ['"osm"', []],
    ['["osm", 5, null, {"k":1}, "osm"]', ['osm', '5']],
  ])('parses %j as %j', (text, list) => {
    expect(parseHiddenLayers(text)).toEqual(list);
  });

  it('toggles a key in and out, keeping the order of the others', () => {
    const hidden = toggleHiddenKey(['a', 'b'], 'c');
    expect(hidden).toEqual({ list: ['a', 'b', 'c'], hidden: true });
    expect(toggleHiddenKey(hidden.list, 'a')).toEqual({ list: ['b', 'c'], hidden: false });
  });
});

describe('projection decision', () => {
  it.each([
    ['OpenStreetMap', 'Яндекс Схема', 'EPSG3395', true],
    ['Яндекс Схема', 'OpenStreetMap', 'EPSG3857', true],
    ['Яндекс Схема', 'Яндекс Гибрид', 'EPSG3395', false],
    ['OpenStreetMap', 'Спутник Google', 'EPSG3857', false],
    ['OpenStreetMap', 'Яндекс Спутник', 'EPSG3857', false],
    ['custom:Моя', 'Яндекс Гибрид', 'EPSG3395', true],
    ['Яндекс Гибрид', 'Яндекс Спутник', 'EPSG3857', true],
  ])('%s → %s: %s, untick %s', (from, to, projection, untick) => {
    expect(planLayerSwitch(from, to)).toEqual({ projection, untickOverlays: untick });
  });

  it('custom layers switch to web Mercator and untick only when leaving Yandex', () => {
    expect(planCustomLayerSwitch('Яндекс Схема')).toEqual({ projection: 'EPSG3857', untickOverlays: true });
    expect(planCustomLayerSwitch('OpenStreetMap')).toEqual({ projection: 'EPSG3857', untickOverlays: false });
    expect(overlayTickAllowed('EPSG3395')).toBe(false);
    expect(overlayTickAllowed('EPSG3857')).toBe(true);
  });
});

describe('built-in layers from settings', () => {
  const settings = readMapSettings({
    SYNC_SERVER: 'https://web.test',
    LIVE_API_BASE: 'live.test',
    TILE_HOSTS: { osm: 'https://{s}.osm.test/', topoMaps: 'https://topo.test', thunderforest: 'https://{s}.tf.test', bing: 'https://bing.test', yandexRenderer: 'https://yr.test', yandexSatellite: 'https://ys.test' },
    THUNDERFOREST_KEY_A: '0123456789abcdef0123456789abcdef',
    THUNDERFOREST_KEY_B: 'NOT-A-KEY',
  });
  const base = builtinBaseLayers(settings);
  const byLabel = (label: string) => base.find((l) => l.label === label)!;

  it('has 28 base layers and 9 overlays with distinct labels', () => {
    expect(new Set(base.map((l) => l.label)).size).toBe(28);
    expect(new Set(builtinOverlays(settings).map((l) => l.label)).size).toBe(9);
  });

  it('builds templates from the hosts and keys', () => {
    expect(byLabel('OpenStreetMap').sources).toEqual([{ template: 'https://{s}.osm.test/{z}/{x}/{y}.png', subdomains: 'abc', cacheName: 'OpenStreetMap' }]);
    expect(byLabel('TF Outdoors').sources[0].template).toBe('https://{s}.tf.test/outdoors/{z}/{x}/{y}.png?apikey=0123456789abcdef0123456789abcdef');
    expect(byLabel('LoMaps').sources[0].template).toBe('https://{s}.tf.test/locus-4za/{z}/{x}/{y}.png?apikey=a95f03e7c1b8d246f0e3a7c9d5b2e164');
    expect(byLabel('ГГЦ 2км')).toMatchObject({ tms: true, nativeMaxZoom: 12 });
    expect(byLabel('Спутник Bing')).toMatchObject({ kind: 'bing', sources: [{ template: 'https://bing.test/tiles/a{q}?g=14000' }] });
    expect(byLabel('Яндекс Гибрид').sources.map((s) => s.cacheName)).toEqual(['Яндекс Спутник', 'Яндекс Подписи']);
    expect(byLabel('Яндекс Гибрид').projection).toBe('EPSG3395');
    expect(byLabel('Яндекс Спутник').projection).toBe('EPSG3857');
    const wikimapia = builtinOverlays(settings).find((o) => o.label === 'Wikimapia')!;
    expect(wikimapia.template).toBe('http://live.test:9222/tiles/wikimapia_hybrid/{z}/{x}/{y}');
  });
});
