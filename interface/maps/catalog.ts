// The downloadable layer catalogue: checking and normalising the document, and planning the
// base and overlay rows of the layer window from it. No DOM, no map.
import { BUILTIN_LIST, DEFAULT_NATIVE_MAX_ZOOM, MAP_MAX_ZOOM, type BuiltinGroup } from './builtin-layers';
import { getLayerEmoji } from './emoji';
import { parseStrictNumber } from '../model';

export interface CatalogEntry {
  key: string;
  label: string;
  /** Tile template; the proxy base plus `proxy` when the entry names a proxy path. */
  url: string;
  subdomains: string;
  tms: boolean;
  maxZoom: number;
  /** Default overlay opacity, 0..1, when the entry gives one. */
  opacity?: number;
  proxy: string | null;
}

export interface TileCatalog {
  base: CatalogEntry[];
  overlays: CatalogEntry[];
  [member: string]: unknown;
}

/** Keys whose entries replace the first block of built-in rows; every other entry the rest. */
export const PRIMARY_KEYS: ReadonlySet<string> = new Set(['osm', 'topo', 'cyclosm', 'osm_hot']);

export const DEFAULT_OVERLAY_PERCENT = 70;

/** Why a parsed document is no catalogue, or null when it is one. */
export function catalogProblem(doc: unknown): string | null {
  if (doc === null || typeof doc !== 'object' || Array.isArray(doc)) return 'not a JSON object';
  if (!Array.isArray((doc as { base?: unknown }).base)) return 'no "base" array';
  return null;
}

/**
 * Normalises `base` and `overlays` and keeps the document's other members. Entries that cannot
 * make a layer (not an object, no label, no template) are dropped and reported through `onSkip`.
 */
export function normalizeCatalog(doc: unknown, proxyBase: string | null, onSkip?: (reason: string) => void): TileCatalog {
  const source = (doc !== null && typeof doc === 'object' && !Array.isArray(doc) ? doc : {}) as Record<string, unknown>;
  const list = (value: unknown, group: string) => {
    const out: CatalogEntry[] = [];
    if (!Array.isArray(value)) return out;
    value.forEach((raw, index) => {
      const result = normalizeEntry(raw, proxyBase);
      if (typeof result === 'string') onSkip?.(`${group}[${index}]: ${result}`);
      else out.push(result);
    });
    return out;
  };
  return { ...source, base: list(source.base, 'base'), overlays: list(source.overlays, 'overlays') };
}

function normalizeEntry(raw: unknown, proxyBase: string | null): CatalogEntry | string {
  if (raw === null || typeof raw !== 'object' || Array.isArray(raw)) return 'not an object';
  const e = raw as Record<string, unknown>;
  const label = firstText(e.label, e.name);
  if (!label) return 'no label';
  const proxyPath = firstText(e.proxy);
  let url: string;
  let proxy: string | null = null;
  if (proxyPath) {
    if (!proxyBase) return `${label}: proxy path without a tile proxy base`;
    proxy = proxyBase + (proxyPath.startsWith('/') ? '' : '/') + proxyPath;
    url = proxy;
  } else {
    url = firstText(e.url);
    if (!url) return `${label}: no url`;
  }
  const entry: CatalogEntry = {
    key: firstText(e.key, e.id) || label,
    label,
    url,
    subdomains: subdomainText(e.subdomains),
    tms: e.url_type === 'tms' || Boolean(e.tms),
    maxZoom: zoomOf(e.maxZoom) ?? zoomOf(e.maxzoom) ?? DEFAULT_NATIVE_MAX_ZOOM,
    proxy,
  };
  const opacity = parseStrictNumber(e.opacity);
  if (opacity !== null) entry.opacity = Math.min(1, Math.max(0, opacity));
  return entry;
}

function firstText(...values: unknown[]): string {
  for (const v of values) {
    if (typeof v === 'string' && v.trim()) return v.trim();
    if (typeof v === 'number' && Number.isFinite(v)) return String(v);
  }
  return '';
}

function subdomainText(value: unknown): string {
  if (typeof value === 'string') return value;
  if (Array.isArray(value)) return value.filter((v) => typeof v === 'string' || typeof v === 'number').join('');
  return '';
}

/** A positive whole zoom (0 counts as absent), capped at the map's maximum. */
function zoomOf(value: unknown): number | undefined {
  const n = parseStrictNumber(value);
  if (n === null) return undefined;
  const z = Math.floor(n);
  return z >= 1 ? Math.min(z, MAP_MAX_ZOOM) : undefined;
}

export interface LayerRow {
  label: string;
  text: string;
  emoji: string;
  /** Catalogue key (rows that can be hidden), or null for a built-in row. */
  key: string | null;
}

export interface RowGroup {
  heading: string | null;
  rows: LayerRow[];
}

export interface BaseRowPlan {
  primary: RowGroup[];
  others: RowGroup[];
}

function builtinGroups(groups: BuiltinGroup[]): RowGroup[] {
  return groups.map((g) => ({ heading: g.heading, rows: g.rows.map((r) => ({ ...r, key: null })) }));
}

/**
 * The base rows: each block is the built-in one until the catalogue has entries of that block,
 * then one row per entry that is not hidden (so hiding them all leaves the block empty).
 */
export function planBaseRows(catalog: TileCatalog | null, hidden: readonly string[]): BaseRowPlan {
  if (!catalog) return { primary: builtinGroups(BUILTIN_LIST.primary), others: builtinGroups(BUILTIN_LIST.others) };
  const hiddenSet = new Set(hidden);
  const primary = catalog.base.filter((e) => PRIMARY_KEYS.has(e.key));
  const others = catalog.base.filter((e) => !PRIMARY_KEYS.has(e.key));
  const block = (entries: CatalogEntry[], fallback: BuiltinGroup[]): RowGroup[] =>
    entries.length === 0
      ? builtinGroups(fallback)
      : [
          {
            heading: null,
            rows: entries
              .filter((e) => !hiddenSet.has(e.key))
              .map((e) => ({ label: e.label, text: e.label, emoji: getLayerEmoji(e.label), key: e.key })),
          },
        ];
  return { primary: block(primary, BUILTIN_LIST.primary), others: block(others, BUILTIN_LIST.others) };
}

/** An overlay's starting slider position in percent. */
export function overlayDefaultPercent(entry: CatalogEntry): number {
  return entry.opacity === undefined ? DEFAULT_OVERLAY_PERCENT : Math.round(entry.opacity * 100);
}

export function findBaseEntry(catalog: TileCatalog | null, label: string): CatalogEntry | undefined {
  return catalog?.base.find((e) => e.label === label);
}

/** Display names of hidden keys: a base label, else an overlay label, else the key itself. */
export function hiddenLayerNames(hidden: readonly string[], catalog: TileCatalog | null): string[] {
  return hidden.map(
    (key) => catalog?.base.find((e) => e.key === key)?.label ?? catalog?.overlays.find((e) => e.key === key)?.label ?? key,
  );
}

export function hiddenManagerQuestion(names: readonly string[]): string {
  return `Скрытые карты:\n\n${names.join('\n')}\n\nПоказать все?`;
}

export function refreshSuccessMessage(catalog: TileCatalog): string {
  return `✅ Каталог обновлён: ${catalog.base.length} карт, ${catalog.overlays.length} оверлеев`;
}
