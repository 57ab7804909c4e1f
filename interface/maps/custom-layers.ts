// User tile layers: the stored list, form validation and the XML layer definitions of other map
// programs (Locus `{$x}` and SAS Planet `{$zoom}` placeholder forms). No DOM access beyond XML parsing.
import { DEFAULT_NATIVE_MAX_ZOOM, MAP_MAX_ZOOM } from './builtin-layers';
import { parseStrictInteger } from '../model';
import { errorText } from '../shell/error-text';
import { parseStoredArray } from '../shell/storage';

export const CUSTOM_LAYERS_KEY = 'vmd-custom-layers';
export const CUSTOM_LAYER_PREFIX = 'custom:';
export const DEFAULT_SUBDOMAINS = 'abc';

export interface CustomLayer {
  name: string;
  url: string;
  maxZoom: number;
  tms: boolean;
  subdomains: string;
  id: number;
}

export type CustomLayerDraft = Omit<CustomLayer, 'id'>;
export type Outcome = { ok: true; layer: CustomLayerDraft } | { ok: false; message: string };

export function hasTilePlaceholders(template: string): boolean {
  return template.includes('{x}') && template.includes('{y}') && template.includes('{z}');
}

/** A whole zoom within the map's range; `fallback` for text that is not wholly a number ("17z"). */
export function zoomFromText(text: unknown, fallback = DEFAULT_NATIVE_MAX_ZOOM): number {
  const n = parseStrictInteger(text);
  if (n === null) return fallback;
  return Math.min(MAP_MAX_ZOOM, Math.max(1, n));
}

export interface CustomLayerForm {
  name: string;
  url: string;
  maxZoom: string;
  tms: string;
  subdomains: string;
}

export function validateCustomLayerForm(form: CustomLayerForm): Outcome {
  const name = form.name.trim();
  const url = form.url.trim();
  if (!name || !url) return { ok: false, message: '⚠ Укажите название и URL' };
  if (!hasTilePlaceholders(url)) return { ok: false, message: '⚠ URL должен содержать {x}, {y}, {z}' };
  return {
    ok: true,
    layer: {
      name,
      url,
      maxZoom: zoomFromText(form.maxZoom),
      tms: form.tms === '1',
      subdomains: form.subdomains.trim() || DEFAULT_SUBDOMAINS,
    },
  };
}

/** Creation time in milliseconds, raised past every id already taken. */
export function nextCustomLayerId(existing: readonly CustomLayer[], now: number): number {
  const taken = new Set(existing.map((l) => l.id));
  let id = Math.floor(now);
  while (taken.has(id)) id += 1;
  return id;
}

/** The stored list; a value that is not a JSON array is empty, records without name or template are dropped. */
export function parseStoredCustomLayers(text: string | null): CustomLayer[] {
  const layers: CustomLayer[] = [];
  for (const raw of parseStoredArray(text)) {
    if (raw === null || typeof raw !== 'object') continue;
    const r = raw as Record<string, unknown>;
    const name = typeof r.name === 'string' ? r.name.trim() : '';
    const url = typeof r.url === 'string' ? r.url.trim() : '';
    if (!name || !url) continue;
    const id = typeof r.id === 'number' && Number.isFinite(r.id) && !layers.some((l) => l.id === r.id) ? r.id : nextCustomLayerId(layers, Date.now());
    layers.push({
      name,
      url,
      maxZoom: typeof r.maxZoom === 'number' ? zoomFromText(r.maxZoom) : DEFAULT_NATIVE_MAX_ZOOM,
      tms: r.tms === true,
      subdomains: typeof r.subdomains === 'string' && r.subdomains.trim() ? r.subdomains.trim() : DEFAULT_SUBDOMAINS,
      id,
    });
  }
  return layers;
}

export function rowMeta(layer: CustomLayer): string {
  return `${layer.tms ? 'TMS' : 'XYZ'} z${layer.maxZoom}`;
}

/** The file name less its last extension ("topo.xml" → "topo"). */
export function baseNameWithoutExtension(fileName: string): string {
  const base = fileName.split(/[\\/]/).pop() ?? '';
  const dot = base.lastIndexOf('.');
  return dot > 0 ? base.slice(0, dot) : base;
}

export function rewriteXmlPlaceholders(template: string): string {
  const swap = (text: string, from: string, to: string) => text.split(from).join(to);
  return swap(swap(swap(swap(template, '{$z}', '{z}'), '{$x}', '{x}'), '{$y}', '{y}'), '{$zoom}', '{z}');
}

export type XmlParser = (text: string) => Document;

const defaultXmlParser: XmlParser = (text) => new DOMParser().parseFromString(text, 'application/xml');

/** Reads one XML layer definition. A parse failure or a template without x, y and z adds nothing. */
export function parseLayerXml(text: string, fileName: string, parse: XmlParser = defaultXmlParser): Outcome {
  try {
    const doc = parse(text);
    if (!doc.documentElement || doc.getElementsByTagName('parsererror').length > 0) {
      throw new Error('документ не является корректным XML');
    }
    const first = (tag: string) => doc.getElementsByTagName(tag)[0]?.textContent?.trim() ?? '';
    const name = first('name') || baseNameWithoutExtension(fileName);
    const url = rewriteXmlPlaceholders(first('url'));
    const zoomElement = Array.from(doc.getElementsByTagName('*')).find((el) => el.localName === 'maxZoom' || el.localName === 'max_zoom');
    const maxZoom = zoomFromText(zoomElement?.textContent);
    const tms = first('tms').toLowerCase() === 'true';
    if (!url || !hasTilePlaceholders(url)) return { ok: false, message: '⚠ URL в XML не содержит {x}, {y}, {z}' };
    if (!name) throw new Error('нет названия карты');
    return { ok: true, layer: { name, url, maxZoom, tms, subdomains: DEFAULT_SUBDOMAINS } };
  } catch (error) {
    return { ok: false, message: `⚠ Ошибка разбора XML: ${errorText(error)}` };
  }
}
