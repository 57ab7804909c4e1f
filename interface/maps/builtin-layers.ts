// The built-in base and overlay layers of the online tile services, their list order and groups.
// Templates are built from the tile-host settings; only paths, queries and zoom limits are fixed.
import { getLayerEmoji } from './emoji';
import type { MapSettings } from './settings';

export type Projection = 'EPSG3857' | 'EPSG3395';

export interface TileSource {
  template: string;
  /** Each character is one subdomain for `{s}`; empty when the template has none. */
  subdomains: string;
  /** Tile-cache name of this source. */
  cacheName: string;
}

export interface BaseLayerDef {
  label: string;
  /** 'tile': one cached layer; 'group': cached layers drawn bottom first; 'bing': quadkey, not cached. */
  kind: 'tile' | 'group' | 'bing';
  sources: TileSource[];
  nativeMaxZoom: number;
  tms: boolean;
  projection: Projection;
}

export interface OverlayLayerDef {
  label: string;
  kind: 'tile' | 'bing' | 'wikimapia';
  template: string;
  subdomains: string;
  maxZoom: number;
  opacity: number;
}

/** Highest zoom of the map; layers scale their native tiles up to it. */
export const MAP_MAX_ZOOM = 22;
export const DEFAULT_NATIVE_MAX_ZOOM = 18;

/** Labels shown in elliptical Mercator. "Яндекс Спутник" is not one of them. */
export const YANDEX_LABELS: ReadonlySet<string> = new Set(['Яндекс Схема', 'Яндекс Гибрид']);

/** Built-in definitions that win over a catalogue entry of the same label. */
export const PRECEDENCE_LABELS: ReadonlySet<string> = new Set(['Яндекс Схема', 'Яндекс Гибрид', 'Спутник Bing', 'Гибрид Bing']);

export const WIKIMAPIA_PATH = '/tiles/wikimapia_hybrid/';

export function builtinBaseLayers(s: MapSettings): BaseLayerDef[] {
  const h = s.tileHosts;
  const one = (label: string, template: string, nativeMaxZoom: number, subdomains = '', tms = false): BaseLayerDef => ({
    label,
    kind: 'tile',
    sources: [{ template, subdomains, cacheName: label }],
    nativeMaxZoom,
    tms,
    projection: 'EPSG3857',
  });
  const yandexQuery = '&x={x}&y={y}&z={z}&scale=1&lang=ru_RU';
  const tfKeyA = `?apikey=${s.thunderforestKeyA}`;
  return [
    { ...one('Яндекс Схема', `${h.yandexRenderer}/tiles?l=map${yandexQuery}`, 19), projection: 'EPSG3395' },
    {
      label: 'Яндекс Гибрид',
      kind: 'group',
      sources: [
        { template: `${h.yandexSatellite}/tiles?l=sat${yandexQuery}`, subdomains: '', cacheName: 'Яндекс Спутник' },
        { template: `${h.yandexRenderer}/tiles?l=skl${yandexQuery}`, subdomains: '', cacheName: 'Яндекс Подписи' },
      ],
      nativeMaxZoom: 19,
      tms: false,
      projection: 'EPSG3395',
    },
    { ...one('Спутник Bing', `${h.bing}/tiles/a{q}?g=14000`, 19), kind: 'bing' },
    { ...one('Гибрид Bing', `${h.bing}/tiles/h{q}?g=14000&mkt=ru-RU`, 19), kind: 'bing' },
    one('OpenStreetMap', `${h.osm}/{z}/{x}/{y}.png`, 19, 'abc'),
    one('OpenTopoMap', `${h.openTopoMap}/{z}/{x}/{y}.png`, 17, 'abc'),
    one('2GIS', `${h.twoGis}/tiles?x={x}&y={y}&z={z}&v=1`, 18),
    one('Спутник Google', `${h.google}/vt/lyrs=s&x={x}&y={y}&z={z}`, 20, '0123'),
    one('Гибрид Google', `${h.google}/vt/lyrs=y&x={x}&y={y}&z={z}`, 20, '0123'),
    one('Карты Google', `${h.google}/vt/lyrs=m&hl=ru&x={x}&y={y}&z={z}`, 20, '0123'),
    one('Рельеф Google', `${h.google}/vt/lyrs=t&hl=ru&x={x}&y={y}&z={z}`, 20, '0123'),
    one('Спутник ESRI', `${h.esri}/ArcGIS/rest/services/World_Imagery/MapServer/tile/{z}/{y}/{x}`, 18),
    one('ESRI Clarity', `${h.esriClarity}/arcgis/rest/services/World_Imagery/MapServer/tile/{z}/{y}/{x}?blankTile=false`, 19),
    one('Яндекс Спутник', `${h.yandexSatelliteNumbered}/tiles?l=sat&x={x}&y={y}&z={z}&lang=ru_RU`, 19, '1234'),
    one('Космоснимки рельеф', `${h.kosmosnimki}/rw/{z}/{x}/{y}.png`, 14, 'ab'),
    one('CyclOSM', `${h.cyclosm}/cyclosm/{z}/{x}/{y}.png`, 19, 'abc'),
    one('OSM Humanitarian', `${h.osmHumanitarian}/hot/{z}/{x}/{y}.png`, 19, 'ab'),
    one('TF Outdoors', `${h.thunderforest}/outdoors/{z}/{x}/{y}.png${tfKeyA}`, 22, 'abc'),
    one('LoMaps', `${h.thunderforest}/locus-4za/{z}/{x}/{y}.png?apikey=${s.thunderforestKeyB}`, 22, 'abc'),
    one('TF Transport', `${h.thunderforest}/transport/{z}/{x}/{y}.png${tfKeyA}`, 22, 'abc'),
    one('TF Велосипед', `${h.thunderforest}/cycle/{z}/{x}/{y}.png${tfKeyA}`, 22, 'abc'),
    one('MTB Map', `${h.mtbMap}/mtbmap_tiles/{z}/{x}/{y}.png`, 18),
    one(
      'Michelin',
      `${h.michelin}/map/mapdirect?map=viamichelin&z={z}&x={x}&y={y}&format=png&version=201901161110&layer=background&locale=default&cs=1&protocol=https`,
      18,
    ),
    one('ГГЦ 250м', `${h.topoMaps}/ggc250/{z}/{x}/{y}`, 15, '', true),
    one('ГГЦ 500м', `${h.topoMaps}/ggc500/{z}/{x}/{y}`, 14, '', true),
    one('ГГЦ 1км', `${h.topoMaps}/ggc1000/{z}/{x}/{y}`, 13, '', true),
    one('ГГЦ 2км', `${h.topoMaps}/ggc2000/{z}/{x}/{y}`, 12, '', true),
    one('Генштаб 250м', `${h.topoMaps}/topo001m/{z}/{x}/{y}`, 15, '', true),
  ];
}

export function builtinOverlays(s: MapSettings): OverlayLayerDef[] {
  const h = s.tileHosts;
  const tile = (label: string, template: string, opacity: number, subdomains = ''): OverlayLayerDef => ({
    label,
    kind: 'tile',
    template,
    subdomains,
    maxZoom: 18,
    opacity,
  });
  return [
    tile('OSM GPS треки', `${h.osmGps}/lines/{z}/{x}/{y}.png`, 0.7, 'abc'),
    tile('Hiking тропы', `${h.waymarkedTrails}/hiking/{z}/{x}/{y}.png`, 0.7),
    tile('MTB тропы', `${h.waymarkedTrails}/mtb/{z}/{x}/{y}.png`, 0.7),
    tile('ESRI транспорт', `${h.esri}/ArcGIS/rest/services/Reference/World_Transportation/MapServer/tile/{z}/{y}/{x}`, 1),
    {
      label: 'Wikimapia',
      kind: 'wikimapia',
      template: `${s.liveApiBase ?? ''}${WIKIMAPIA_PATH}{z}/{x}/{y}`,
      subdomains: '',
      maxZoom: 18,
      opacity: 0.8,
    },
    tile('Windy рельеф', `${h.windy}/tiles/v8.1/darkmap/{z}/{x}/{y}.png`, 0.5),
    tile('Горнолыжные трассы', `${h.openSnowMap}/pistes/{z}/{x}/{y}.png`, 0.9),
    tile('Лыжные трассы', `${h.openSnowMap}/piste/{z}/{x}/{y}.png`, 0.9),
    { ...tile('Bing дороги', `${h.bing}/tiles/r{q}?g=14000&mkt=ru-RU&shading=hill`, 0.7), kind: 'bing', maxZoom: 19 },
  ];
}

export interface BuiltinRow {
  label: string;
  /** Text after the emoji; the label unless the row is abbreviated. */
  text: string;
  emoji: string;
}

export interface BuiltinGroup {
  /** Small subheading above the rows, or null. */
  heading: string | null;
  rows: BuiltinRow[];
}

/** Row emoji differ from the rule's in three places; the toolbar keeps the rule's emoji. */
const ROW_EMOJI: Record<string, string> = { CyclOSM: '🚴', 'ESRI Clarity': '🛰', 'TF Outdoors': '🏔' };
const ROW_TEXT: Record<string, string> = { 'Космоснимки рельеф': 'Космоснимки' };

/**
 * The base list before any catalogue: the first block (replaced by the catalogue's osm, topo,
 * cyclosm and osm_hot entries) and the rest (replaced by all other catalogue entries).
 */
export const BUILTIN_LIST: { primary: BuiltinGroup[]; others: BuiltinGroup[] } = {
  primary: [{ heading: null, rows: rows(['OpenStreetMap', 'OpenTopoMap', 'CyclOSM', 'OSM Humanitarian']) }],
  others: [
    { heading: 'Яндекс', rows: rows(['Яндекс Схема', 'Яндекс Гибрид', 'Яндекс Спутник', 'Космоснимки рельеф']) },
    {
      heading: 'Google / Bing / ESRI',
      rows: rows(['2GIS', 'Спутник Google', 'Карты Google', 'Рельеф Google', 'Гибрид Google', 'Спутник Bing', 'Гибрид Bing', 'Спутник ESRI', 'ESRI Clarity']),
    },
    { heading: 'Thunderforest / Прочие', rows: rows(['TF Outdoors', 'LoMaps', 'TF Transport', 'TF Велосипед', 'MTB Map', 'Michelin']) },
    { heading: 'ГГЦ / Генштаб', rows: rows(['ГГЦ 250м', 'ГГЦ 500м', 'ГГЦ 1км', 'ГГЦ 2км', 'Генштаб 250м']) },
  ],
};

function rows(labels: string[]): BuiltinRow[] {
  return labels.map((label) => ({ label, text: ROW_TEXT[label] ?? label, emoji: ROW_EMOJI[label] ?? getLayerEmoji(label) }));
}
