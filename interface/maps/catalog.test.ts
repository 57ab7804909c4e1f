import { describe, expect, it, vi } from 'vitest';
import { BUILTIN_LIST } from './builtin-layers';
import {
  catalogProblem,
  hiddenLayerNames,
  hiddenManagerQuestion,
  normalizeCatalog,
  overlayDefaultPercent,
  planBaseRows,
  refreshSuccessMessage,
  type TileCatalog,
} from './catalog';

const PROXY = 'http://live.test:9222';

describe('normalizeCatalog', () => {
  it('reads the alternative member names and fills the defaults', () => {
    const doc = {
      version: 7,
      base: [
        { id: 'a', name: 'Alpha', url: 'https://a/{z}/{x}/{y}.png', maxzoom: 16 },
        { key: 'b', label: 'Beta', url: 'https://b/{z}/{x}/{y}', maxZoom: 0, url_type: 'tms', subdomains: 'xy' },
        { key: 'c', label: 'Gamma', url: 'https://c/{z}/{x}/{y}', maxZoom: 12, maxzoom: 16, tms: 1 },
        { key: 'd', label: 'Delta', url: 'https://d/{z}/{x}/{y}', maxZoom: '0x10', maxzoom: ' 15 ' },
      ],
    };
    const catalog = normalizeCatalog(doc, PROXY);
    expect(catalog.version).toBe(7);
    expect(catalog.overlays).toEqual([]);
    expect(catalog.base).toEqual([
      { key: 'a', label: 'Alpha', url: 'https://a/{z}/{x}/{y}.png', subdomains: '', tms: false, maxZoom: 16, proxy: null },
      { key: 'b', label: 'Beta', url: 'https://b/{z}/{x}/{y}', subdomains: 'xy', tms: true, maxZoom: 18, proxy: null },
      { key: 'c', label: 'Gamma', url: 'https://c/{z}/{x}/{y}', subdomains: '', tms: true, maxZoom: 12, proxy: null },
      { key: 'd', label: 'Delta', url: 'https://d/{z}/{x}/{y}', subdomains: '', tms: false, maxZoom: 15, proxy: null },
    ]);
  });

  it('puts the proxy base in front of a proxy path and ignores the entry url then', () => {
    const catalog = normalizeCatalog(
      { base: [{ key: 'g', label: 'G', url: 'https://elsewhere/{z}/{x}/{y}', proxy: '/tiles/ggc/{z}/{x}/{y}' }] },
      PROXY,
    );
    expect(catalog.base[0].url).toBe('http://live.test:9222/tiles/ggc/{z}/{x}/{y}');
    expect(catalog.base[0].proxy).toBe(catalog.base[0].url);
  });

  it('keeps overlay opacity within 0..1 and leaves it absent when not a number', () => {
    const overlays = normalizeCatalog(
      {
        base: [],
        overlays: [
          { key: 'o1', label: 'O1', url: 'u/{z}/{x}/{y}', opacity: 0.45 },
          { key: 'o2', label: 'O2', url: 'u/{z}/{x}/{y}', opacity: 3 },
          { key: 'o3', label: 'O3', url: 'u/{z}/{x}/{y}', opacity: 'half' },
          { key: 'o4', label: 'O4', url: 'u/{z}/{x}/{y}', opacity: '' },
          { key: 'o5', label: 'O5', url: 'u/{z}/{x}/{y}', opacity: ' 0.3 ' },
          { key: 'o6', label: 'O6', url: 'u/{z}/{x}/{y}', opacity: '0x1' },
        ],
      },
      PROXY,
    ).overlays;
    expect(overlays.map((o) => o.opacity)).toEqual([0.45, 1, undefined, undefined, 0.3, undefined]);
    expect(overlays.map(overlayDefaultPercent)).toEqual([45, 100, 70, 70, 30, 70]);
  });

  it('drops entries that cannot make a layer and says why', () => {
    const onSkip = vi.fn();
    const catalog = normalizeCatalog(
      {
        base: [null, 'x', { key: 'n', url: 'u/{z}/{x}/{y}' }, { key: 'u', label: 'NoUrl' }, { key: 'p', label: 'P', proxy: '/t/{z}/{x}/{y}' }, { label: 'Ok', url: 'u/{z}/{x}/{y}' }],
      },
      null,
      onSkip,
    );
    expect(catalog.base.map((e) => e.label)).toEqual(['Ok']);
    expect(catalog.base[0].key).toBe('Ok');
    expect(onSkip).toHaveBeenCalledTimes(5);
  });

  it.each([
    [null, 'not a JSON object'],
    [[], 'not a JSON object'],
    [{ overlays: [] }, 'no "base" array'],
    [{ base: {} }, 'no "base" array'],
    [{ base: [] }, null],
  ])('catalogProblem(%j) is %j', (doc, problem) => {
    expect(catalogProblem(doc)).toBe(problem);
  });
});

const entry = (key: string, label: string) => ({ key, label, url: `https://t/${key}/{z}/{x}/{y}` });
const catalogOf = (base: Array<{ key: string; label: string }>, overlays: Array<{ key: string; label: string }> = []): TileCatalog =>
  normalizeCatalog({ base: base.map((e) => entry(e.key, e.label)), overlays: overlays.map((e) => entry(e.key, e.label)) }, null);
const labels = (groups: Array<{ rows: Array<{ label: string }> }>) => groups.flatMap((g) => g.rows.map((r) => r.label));

describe('planBaseRows', () => {
  it('lists the 28 built-in rows in their groups before a catalogue', () => {
    const plan = planBaseRows(null, []);
    expect(labels(plan.primary)).toEqual(['OpenStreetMap', 'OpenTopoMap', 'CyclOSM', 'OSM Humanitarian']);
    expect(plan.others.map((g) => g.heading)).toEqual(['Яндекс', 'Google / Bing / ESRI', 'Thunderforest / Прочие', 'ГГЦ / Генштаб']);
    expect(labels(plan.primary).length + labels(plan.others).length).toBe(28);
    const rows = [...plan.primary, ...plan.others].flatMap((g) => g.rows);
    const row = (label: string) => rows.find((r) => r.label === label);
    expect(row('CyclOSM')?.emoji).toBe('🚴');
    expect(row('ESRI Clarity')?.emoji).toBe('🛰');
    expect(row('TF Outdoors')?.emoji).toBe('🏔');
    expect(row('Космоснимки рельеф')?.text).toBe('Космоснимки');
    expect(row('Генштаб 250м')?.emoji).toBe('🏔');
    expect(rows.every((r) => r.key === null)).toBe(true);
  });

  it('puts the primary keys first and replaces both blocks', () => {
    const plan = planBaseRows(
      catalogOf([
        { key: 'sat', label: 'Спутник X' },
        { key: 'topo', label: 'Topo' },
        { key: 'osm', label: 'OSM' },
      ]),
      [],
    );
    expect(labels(plan.primary)).toEqual(['Topo', 'OSM']);
    expect(labels(plan.others)).toEqual(['Спутник X']);
    expect(plan.others[0].rows[0]).toEqual({ label: 'Спутник X', text: 'Спутник X', emoji: '🛰', key: 'sat' });
  });

  it('replaces only the block the catalogue has entries for', () => {
    const plan = planBaseRows(catalogOf([{ key: 'osm_hot', label: 'HOT' }, { key: 'cyclosm', label: 'Cycle' }]), []);
    expect(labels(plan.primary)).toEqual(['HOT', 'Cycle']);
    expect(plan.others).toHaveLength(BUILTIN_LIST.others.length);
    expect(labels(plan.others)[0]).toBe('Яндекс Схема');
    expect(labels(planBaseRows(catalogOf([]), []).primary)).toEqual(labels(BUILTIN_LIST.primary));
  });

  it('leaves a block empty when all its maps are hidden, and the built-ins do not come back', () => {
    const catalog = catalogOf([{ key: 'osm', label: 'OSM' }, { key: 'x', label: 'X' }, { key: 'y', label: 'Y' }]);
    const plan = planBaseRows(catalog, ['x', 'y']);
    expect(labels(plan.primary)).toEqual(['OSM']);
    expect(labels(plan.others)).toEqual([]);
    expect(labels(planBaseRows(catalog, []).others)).toEqual(['X', 'Y']);
  });
});

describe('hidden-map manager texts', () => {
  it('names keys by base label, then overlay label, else the key', () => {
    const catalog = catalogOf([{ key: 'k1', label: 'Base one' }], [{ key: 'k2', label: 'Overlay two' }, { key: 'k1', label: 'Not me' }]);
    expect(hiddenLayerNames(['k2', 'gone', 'k1'], catalog)).toEqual(['Overlay two', 'gone', 'Base one']);
    expect(hiddenLayerNames(['k1'], null)).toEqual(['k1']);
    expect(hiddenManagerQuestion(['A', 'B'])).toBe('Скрытые карты:\n\nA\nB\n\nПоказать все?');
  });

  it('counts maps and overlays in the refresh toast', () => {
    expect(refreshSuccessMessage(catalogOf([{ key: 'a', label: 'A' }, { key: 'b', label: 'B' }], [{ key: 'c', label: 'C' }]))).toBe(
      '✅ Каталог обновлён: 2 карт, 1 оверлеев',
    );
  });
});
