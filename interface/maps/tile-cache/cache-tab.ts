// The "Кэш карт" tab of the settings window: switches, the size limit, fill level, per-layer
// statistics and the clear button.
import { vmdConfirmDanger } from '../../shell/dialog';
import { showToast } from '../../shell/toast';
import { element } from '../../shell/element';
import { fillPercent, formatCount, formatSize } from './format';
import { tileCache } from './instance';
import { GIB, MAX_MAX_GB, MIN_MAX_GB } from './settings';

function el<T extends HTMLElement = HTMLElement>(id: string): T | null {
  return document.getElementById(id) as T | null;
}

function setText(id: string, text: string): void {
  const node = el(id);
  if (node) node.textContent = text;
}

function limitGb(): number {
  return Math.round(tileCache._maxBytes / GIB);
}

function showSettings(): void {
  const enabled = el<HTMLInputElement>('setting-cache-enabled');
  if (enabled) enabled.checked = tileCache._enabled;
  const size = el<HTMLInputElement>('setting-cache-max-size');
  if (size) size.value = String(limitGb());
  setText('cache-max-val', `${limitGb()} ГБ`);
  const prefetch = el<HTMLInputElement>('setting-cache-prefetch');
  if (prefetch) prefetch.checked = tileCache._prefetch;
}

function showLayerStats(stats: Awaited<ReturnType<typeof tileCache.getLayerStats>>): void {
  const list = el('cache-layer-stats');
  if (!list) return;
  list.replaceChildren();
  if (stats.length === 0) {
    list.append(element('div', 'cache-layer-empty', 'Кэш пуст'));
    return;
  }
  for (const s of stats) {
    const row = element('div', 'cache-layer-row');
    const name = element('span', 'cache-layer-name', s.name);
    name.title = s.name;
    row.append(name, element('span', 'cache-layer-size', formatSize(s.size)), element('span', 'cache-layer-count', `${formatCount(s.count)} т.`));
    list.append(row);
  }
}

/** Fills the tab from the settings and a fresh count of the store. */
export async function updateCacheUI(): Promise<void> {
  showSettings();
  await tileCache.recount();
  setText('cache-current-size', formatSize(tileCache._totalSize));
  setText('cache-tile-count', `${formatCount(tileCache._tileCount)} тайлов`);
  const bar = el('cache-fill-bar');
  if (bar) bar.style.width = `${fillPercent(tileCache._totalSize, tileCache._maxBytes)}%`;
  setText('cache-session-hits', String(tileCache._sessionHits));
  setText('cache-session-misses', String(tileCache._sessionMisses));
  showLayerStats(await tileCache.getLayerStats());
}

export function setCacheEnabled(on: unknown): void {
  tileCache._enabled = on === true;
  tileCache.saveSettings();
}

export function setCacheMaxSize(value: unknown): void {
  const gb = Math.round(Number(value));
  if (!Number.isFinite(gb)) return;
  const clamped = Math.min(MAX_MAX_GB, Math.max(MIN_MAX_GB, gb));
  tileCache._maxBytes = clamped * GIB;
  setText('cache-max-val', `${clamped} ГБ`);
  tileCache.saveSettings();
}

export function setCachePrefetch(on: unknown): void {
  tileCache._prefetch = on === true;
  tileCache.saveSettings();
}

export async function clearTileCache(): Promise<void> {
  if (!(await vmdConfirmDanger('Очистить весь кэш карт?', 'Очистить'))) return;
  await tileCache.clearAll();
  showToast('🗑 Кэш карт очищен');
  await updateCacheUI();
}
