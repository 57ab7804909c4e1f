// The map view and its layers against the loopback tile server and velmora-server's catalogue.
import type { Page, Route } from '@playwright/test';
import { expect, openApp, test } from './fixtures';
import { addresses, chooseLayer, mapStatus, openLayerWindow, quadKey, setView, tagTileRequests, tileAt, tileRequests, visibleRows, type TileRequest } from '../support/map-helpers';

const MOSCOW = { lat: 55.75, lng: 37.62 };

let client = '';
test.beforeEach(async ({ context }) => {
  client = await tagTileRequests(context);
});

/** Waits until the context has requested a tile matching `match`, and returns those requests. */
async function requested(match: (r: TileRequest) => boolean, who: string | null = client): Promise<TileRequest[]> {
  let found: TileRequest[] = [];
  await expect
    .poll(async () => {
      found = (await tileRequests(who)).filter(match);
      return found.length;
    })
    .toBeGreaterThan(0);
  return found;
}

const at = (role: RegExp, z: number, x: number, y: number) => (r: TileRequest) =>
  role.test(r.role) && r.tile?.z === z && r.tile.x === x && r.tile.y === y;

async function mapIdle(page: Page) {
  await page.waitForFunction(() => document.querySelectorAll('#map .leaflet-tile-loaded').length > 0);
}

test('the map starts on OpenStreetMap over Moscow with its readouts', async ({ app }) => {
  const centre = tileAt(MOSCOW.lat, MOSCOW.lng, 10);
  const first = await requested(at(/^osm-[abc]$/, 10, centre.x, centre.y));
  expect(first[0].path).toBe(`/${first[0].role}/10/${centre.x}/${centre.y}.png`);
  const height = (await app.locator('#map').boundingBox())!.height;
  await expect
    .poll(async () => [...new Set((await tileRequests(client)).filter((r) => /^osm-/.test(r.role) && r.tile?.z === 10).map((r) => r.tile!.y))].sort((a, b) => a - b))
    .toEqual(visibleRows(MOSCOW.lat, 10, height, 'EPSG3857'));
  await expect(app.locator('#sb-zoom')).toHaveText('10');
  await expect(app.locator('#sb-layer')).toHaveText('OpenStreetMap');
  await expect(app.locator('#current-layer-name')).toHaveText('OpenStreetMap');
  await expect(app.locator('.zoom-display-ctrl')).toHaveText('10');
  await expect(app.locator('.zoom-display-ctrl')).toHaveAttribute('title', 'Текущий зум');
  await expect(app.locator('.leaflet-control-scale-line')).toHaveCount(1);
  expect(await app.locator('.leaflet-control-scale-line').evaluate((el) => el.getBoundingClientRect().width)).toBeLessThanOrEqual(200);
  expect(await mapStatus(app)).toMatchObject({ crs: 'EPSG3857', layer: 'OpenStreetMap', zoom: 10, center: MOSCOW });

  await expect(app.locator('#sb-coords')).toHaveText('—');
  const box = (await app.locator('#map').boundingBox())!;
  await app.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await expect(app.locator('#sb-coords')).toHaveText(/^\d+°\d+\.\d{3}'N {2}\d+°\d+\.\d{3}'E$/);
  await app.locator('.leaflet-control-zoom-in').click();
  await expect(app.locator('#sb-zoom')).toHaveText('11');
  await expect(app.locator('.zoom-display-ctrl')).toHaveText('11');
});

test('the catalogue replaces the built-in rows, names are plain text, bad entries are dropped', async ({ app }) => {
  await openLayerWindow(app);
  const rows = (id: string) => app.locator(`#${id} .base-layer`);
  await expect(rows('base-layers-primary')).toHaveText(['🗺 OpenStreetMap✕', '🏔 OpenTopoMap✕']);
  await expect(rows('base-layers-others')).toHaveText(['🛰 Спутник Google✕', '🛰 Спутник Bing✕', '🗺 Яндекс Схема✕', '🛰 Яндекс Гибрид✕', '📋 ГГЦ 500м✕', '🏔 Рельеф <b>16</b>✕', '🗺 TMS прямой✕']);
  await expect(app.locator('#modal-layers b')).toHaveCount(0);
  await expect(app.locator('#modal-layers .layers-subheading')).toHaveCount(0);
  await expect(rows('base-layers-primary').first()).toHaveClass(/active/);
  const overlays = app.locator('#overlay-list .overlay-layer');
  await expect(overlays).toHaveText(['OSM GPS треки60%', 'Wikimapia80%', 'Тропы <i>каталога</i>45%']);
  await expect(app.locator('#overlay-list i')).toHaveCount(0);
  expect(await app.locator('#overlay-list input[type="range"]').evaluateAll((els) => els.map((e) => (e as HTMLInputElement).value))).toEqual(['60', '80', '45']);
});

test('switching layers requests the right tiles from the right addresses', async ({ app }) => {
  const c = tileAt(MOSCOW.lat, MOSCOW.lng, 10);
  await openLayerWindow(app);

  // The catalogue's entry of a built-in label now serves it.
  await chooseLayer(app, 'OpenStreetMap');
  await expect(app.locator('#toast')).toHaveText('Карта: OpenStreetMap');
  await requested(at(/^cat-osm$/, 10, c.x, c.y));

  // TMS rows count from the south: row 2^z − 1 − y.
  await chooseLayer(app, 'TMS прямой');
  await requested(at(/^cat-tms$/, 10, c.x, 1023 - c.y));
  await expect(app.locator('#sb-layer')).toHaveText('TMS прямой');
  await expect(app.locator('#current-layer-name')).toHaveText('🗺 TMS прямой');

  // A proxy entry goes through the live server to its upstream, TMS-flipped as well.
  await chooseLayer(app, 'ГГЦ 500м');
  const proxied = await requested((r) => r.role === 'proxied-ggc500' && r.tile?.z === 10 && r.tile.x === c.x && r.tile.y === 1023 - c.y, null);
  expect(proxied[0].path).toBe(`/proxied-ggc500/10/${c.x}/${1023 - c.y}.png`);
  expect((await tileRequests(client)).some((r) => r.role === 'cat-ggc-unused')).toBe(false);

  // The built-in Bing definition wins over the catalogue's entry of that label.
  await chooseLayer(app, 'Спутник Bing');
  const bing = await requested((r) => r.role === 'bing' && r.tile?.quadkey === quadKey(c.x, c.y, 10));
  expect(bing[0].path + bing[0].search).toBe(`/bing/tiles/a${quadKey(c.x, c.y, 10)}?g=14000`);
  expect((await tileRequests(client)).some((r) => r.role === 'cat-bing-unused')).toBe(false);

  // Native maximum 16: at zoom 18 the zoom-16 tiles are scaled up.
  await chooseLayer(app, 'Рельеф <b>16</b>');
  await setView(app, MOSCOW.lat, MOSCOW.lng, 18);
  const c16 = tileAt(MOSCOW.lat, MOSCOW.lng, 16);
  await requested(at(/^cat-relief$/, 16, c16.x, c16.y));
  await mapIdle(app);
  expect(Math.max(...(await tileRequests(client)).filter((r) => r.role === 'cat-relief').map((r) => r.tile!.z))).toBe(16);
  expect((await mapStatus(app)).zoom).toBe(18);
});

test('the Yandex layers switch to elliptical Mercator at the same view and back', async ({ app }) => {
  const web = tileAt(MOSCOW.lat, MOSCOW.lng, 10, 'EPSG3857');
  const ellipsoid = tileAt(MOSCOW.lat, MOSCOW.lng, 10, 'EPSG3395');
  expect(ellipsoid.y).not.toBe(web.y);
  await openLayerWindow(app);
  await chooseLayer(app, 'Яндекс Схема');
  expect(await mapStatus(app)).toMatchObject({ crs: 'EPSG3395', layer: 'Яндекс Схема', zoom: 10 });
  const status = await mapStatus(app);
  expect(status.center!.lat).toBeCloseTo(MOSCOW.lat, 6);
  expect(status.center!.lng).toBeCloseTo(MOSCOW.lng, 6);
  const yandex = await requested((r) => r.role === 'yandexRenderer' && r.tile?.z === 10 && r.tile.x === ellipsoid.x && r.tile.y === ellipsoid.y);
  expect(yandex[0].search).toBe(`?l=map&x=${ellipsoid.x}&y=${ellipsoid.y}&z=10&scale=1&lang=ru_RU`);
  // The rows are those of elliptical Mercator, not of web Mercator.
  const height = (await app.locator('#map').boundingBox())!.height;
  const rows3395 = visibleRows(MOSCOW.lat, 10, height, 'EPSG3395');
  expect(rows3395).not.toEqual(visibleRows(MOSCOW.lat, 10, height, 'EPSG3857'));
  await expect
    .poll(async () => [...new Set((await tileRequests(client)).filter((r) => r.role === 'yandexRenderer' && r.search.startsWith('?l=map&')).map((r) => r.tile!.y))].sort((a, b) => a - b))
    .toEqual(rows3395);
  expect((await tileRequests(client)).some((r) => r.role === 'cat-yandex-unused')).toBe(false);

  // The hybrid is satellite under labels, still elliptical.
  await chooseLayer(app, 'Яндекс Гибрид');
  await requested((r) => r.role === 'yandexSatellite' && r.search.startsWith('?l=sat&') && r.tile?.y === ellipsoid.y);
  await requested((r) => r.role === 'yandexRenderer' && r.search.startsWith('?l=skl&') && r.tile?.y === ellipsoid.y);
  expect((await mapStatus(app)).crs).toBe('EPSG3395');

  // "Яндекс Спутник" is web Mercator; the catalogue has no entry, so the built-in one serves.
  await app.evaluate(() => window.app.setLayer('Яндекс Спутник'));
  expect((await mapStatus(app)).crs).toBe('EPSG3857');
  await requested((r) => /^yandexSatelliteNumbered-[1-4]$/.test(r.role) && r.tile?.z === 10 && r.tile.y === web.y);
});

test('overlays: on and off with opacity, refused in elliptical Mercator, off after the switch', async ({ app }) => {
  const c = tileAt(MOSCOW.lat, MOSCOW.lng, 10);
  await openLayerWindow(app);
  const pane = app.locator('.leaflet-overlayTiles-pane');
  expect(await pane.evaluate((el) => getComputedStyle(el).zIndex)).toBe('350');
  const row = (label: string) => app.locator('#overlay-list .overlay-layer').filter({ has: app.locator(`[data-overlay="${label}"]`) });
  const box = (label: string) => app.locator(`#overlay-list input[data-overlay="${label}"]`);

  await box('Тропы <i>каталога</i>').check();
  await requested(at(/^cat-trails$/, 10, c.x, c.y));
  await expect(pane.locator('.leaflet-layer')).toHaveCount(1);
  await expect(pane.locator('.leaflet-layer')).toHaveCSS('opacity', '0.45');
  await row('Тропы <i>каталога</i>').locator('input[type="range"]').fill('30');
  await expect(row('Тропы <i>каталога</i>').locator('.overlay-opacity-value')).toHaveText('30%');
  await expect(pane.locator('.leaflet-layer')).toHaveCSS('opacity', '0.3');

  // A catalogue overlay whose label is built in is shown through the built-in layer.
  await box('OSM GPS треки').check();
  const gps = await requested((r) => /^osmGps-[abc]$/.test(r.role) && r.tile?.z === 10);
  expect(gps[0].path).toMatch(/^\/osmGps-[abc]\/lines\/10\/\d+\/\d+\.png$/);
  await box('Wikimapia').check();
  await requested((r) => r.role === 'proxied-wikimapia' && r.path === `/proxied-wikimapia/10/${c.x}/${c.y}.png`, null);
  expect((await tileRequests(client)).filter((r) => /unused/.test(r.role))).toEqual([]);
  expect((await mapStatus(app)).overlaysOnMap.sort()).toEqual(['OSM GPS треки', 'Wikimapia', 'Тропы <i>каталога</i>'].sort());

  // The slider of an overlay that is off only changes its text; the next tick takes the value.
  await box('Wikimapia').uncheck();
  await row('Wikimapia').locator('input[type="range"]').fill('20');
  await expect(row('Wikimapia').locator('.overlay-opacity-value')).toHaveText('20%');
  await box('Wikimapia').check();
  await expect(pane.locator('.leaflet-layer')).toHaveCount(3);
  await box('Wikimapia').uncheck();
  await box('OSM GPS треки').uncheck();
  await expect(pane.locator('.leaflet-layer')).toHaveCount(1);

  // Above its maximum zoom (15) an overlay shows nothing.
  await setView(app, MOSCOW.lat, MOSCOW.lng, 16);
  await mapIdle(app);
  await expect(pane.locator('img')).toHaveCount(0);
  expect((await tileRequests(client)).filter((r) => r.role === 'cat-trails' && r.tile!.z > 15)).toEqual([]);
  await setView(app, MOSCOW.lat, MOSCOW.lng, 10);

  // Elliptical Mercator: the ticked overlay goes, and ticking again is refused.
  await chooseLayer(app, 'Яндекс Схема');
  expect((await mapStatus(app)).overlaysOnMap).toEqual([]);
  await openLayerWindow(app);
  await expect(box('Тропы <i>каталога</i>')).not.toBeChecked();
  await box('Тропы <i>каталога</i>').click();
  await expect(app.locator('#toast')).toHaveText('⚠ Оверлеи работают только с OSM/Google/Bing картами');
  await expect(box('Тропы <i>каталога</i>')).not.toBeChecked();
  await expect(pane.locator('.leaflet-layer')).toHaveCount(0);

  // Between two Yandex layers and back to web Mercator the overlays stay off.
  await chooseLayer(app, 'Яндекс Гибрид');
  await chooseLayer(app, 'Спутник Google');
  expect((await mapStatus(app)).overlaysOnMap).toEqual([]);
  await openLayerWindow(app);
  await box('OSM GPS треки').check();
  await chooseLayer(app, 'OpenTopoMap');
  expect((await mapStatus(app)).overlaysOnMap).toEqual(['OSM GPS треки']);
  await openLayerWindow(app);
  await expect(box('OSM GPS треки')).toBeChecked();
});

test('refresh: success and failure toasts, the old catalogue stays on failure', async ({ app }) => {
  await openLayerWindow(app);
  await app.locator('button[title="Обновить каталог с сервера"]').click();
  await expect(app.locator('#toast')).toHaveText('✅ Каталог обновлён: 9 карт, 3 оверлеев');

  const catalog = `${addresses.web}/api/tiles-catalog.json`;
  const before = await app.locator('#modal-layers .base-layer').allTextContents();
  const answers: Array<[string, (route: Route) => Promise<void>]> = [
    ['garbage', (route) => route.fulfill({ status: 200, contentType: 'application/json', body: '<html>oops' })],
    ['no base array', (route) => route.fulfill({ status: 200, contentType: 'application/json', body: '{"overlays": []}' })],
    ['server error', (route) => route.fulfill({ status: 503, body: '' })],
    ['server stopped', (route) => route.abort('connectionrefused')],
  ];
  for (const [, answer] of answers) {
    await app.route(catalog, answer);
    await app.locator('button[title="Обновить каталог с сервера"]').click();
    await expect(app.locator('#toast')).toHaveText('Ошибка обновления каталога');
    await app.unroute(catalog);
    expect(await app.locator('#modal-layers .base-layer').allTextContents()).toEqual(before);
  }
  await expect(app.locator('#overlay-list .overlay-layer')).toHaveCount(3);

  // A refresh makes every overlay again from the new catalogue; a ticked row shows its new layer.
  await app.locator('#overlay-list input[data-overlay="OSM GPS треки"]').check();
  const changed = { base: [{ key: 'solo', label: 'Одна карта', url: `${addresses.tiles}/cat-solo/{z}/{x}/{y}.png` }], overlays: [{ key: 'gps', label: 'OSM GPS треки', url: `${addresses.tiles}/cat-gps-new/{z}/{x}/{y}.png` }] };
  await app.route(catalog, (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(changed) }));
  await app.locator('button[title="Обновить каталог с сервера"]').click();
  await expect(app.locator('#toast')).toHaveText('✅ Каталог обновлён: 1 карт, 1 оверлеев');
  await expect(app.locator('#base-layers-others .base-layer')).toHaveText(['🗺 Одна карта✕']);
  await expect(app.locator('#base-layers-primary .base-layer')).toHaveText(['🗺 OpenStreetMap', '🏔 OpenTopoMap', '🚴 CyclOSM', '🗺 OSM Humanitarian']);
  await expect(app.locator('#overlay-list input[data-overlay="OSM GPS треки"]')).toBeChecked();
  await requested((r) => r.role === 'cat-gps-new' && r.tile?.z === 10);
  expect((await mapStatus(app)).overlaysOnMap).toEqual(['OSM GPS треки']);
});

test.describe('a catalogue that cannot be used at start leaves the built-in layers', () => {
  const cases: Array<[string, { status?: number; body?: string; abort?: boolean }]> = [
    ['unreachable', { abort: true }],
    ['not JSON', { body: 'not json at all' }],
    ['without a base array', { body: '{"base": {"osm": 1}, "overlays": []}' }],
    ['with no usable entries', { body: '{"base": [{"key": "x"}, {"label": "no url"}, 7]}' }],
    ['an error status', { status: 500, body: '{}' }],
  ];
  for (const [name, answer] of cases) {
    test(name, async ({ page }) => {
      const warnings: string[] = [];
      page.on('console', (m) => {
        if (m.type() === 'warning') warnings.push(m.text());
      });
      const errors: Error[] = [];
      page.on('pageerror', (e) => errors.push(e));
      await page.route(`${addresses.web}/api/tiles-catalog.json`, (route) =>
        answer.abort ? route.abort('connectionrefused') : route.fulfill({ status: answer.status ?? 200, contentType: 'application/json', body: answer.body }),
      );
      await page.addInitScript(() => localStorage.setItem('vmd-onboarding-done', '1'));
      await openApp(page);
      await expect.poll(() => warnings.some((w) => /catalogue/i.test(w))).toBe(true);
      await openLayerWindow(page, { catalogue: false });
      await expect(page.locator('#modal-layers .base-layer')).toHaveCount(28);
      await expect(page.locator('#base-layers-others .layers-subheading')).toHaveText(['Яндекс', 'Google / Bing / ESRI', 'Thunderforest / Прочие', 'ГГЦ / Генштаб']);
      await expect(page.locator('#modal-layers .base-layer[data-layer="Космоснимки рельеф"]')).toHaveText('🏔 Космоснимки');
      await expect(page.locator('#overlay-list')).toHaveText('Загрузка каталога...');
      // The built-in fallback still serves a layer the catalogue would have named.
      await chooseLayer(page, 'ГГЦ 2км');
      const c = tileAt(MOSCOW.lat, MOSCOW.lng, 10);
      await requested((r) => r.role === 'topoMaps' && r.path === `/topoMaps/ggc2000/10/${c.x}/${1023 - c.y}`);
      expect(errors).toEqual([]);
    });
  }
});

test('hidden maps: ✕ hides without switching, 👁 lists and restores them', async ({ app }) => {
  await openLayerWindow(app);
  await app.locator('button[title="Показать скрытые карты"]').click();
  await expect(app.locator('#toast')).toHaveText('Нет скрытых карт');

  const row = (label: string) => app.locator(`#modal-layers .base-layer[data-layer="${label}"]`);
  for (const label of ['Спутник Google', 'Спутник Bing', 'Яндекс Схема', 'Яндекс Гибрид', 'ГГЦ 500м', 'Рельеф <b>16</b>', 'TMS прямой']) {
    await row(label).hover();
    await row(label).locator('button[title="Скрыть"]').click();
    await expect(app.locator('#toast')).toHaveText('Карта скрыта');
  }
  await expect(app.locator('#base-layers-others .base-layer')).toHaveCount(0);
  await expect(app.locator('#base-layers-primary .base-layer')).toHaveCount(2);
  expect(await mapStatus(app)).toMatchObject({ layer: 'OpenStreetMap' });
  expect(JSON.parse((await app.evaluate(() => localStorage.getItem('vmd-hidden-layers')))!)).toEqual(['sat_google', 'bing_sat', 'yandex_map', 'yandex_hybrid', 'ggc500', 'relief16', 'tms_direct']);

  // Hiding the current layer leaves the map alone.
  await row('OpenStreetMap').hover();
  await row('OpenStreetMap').locator('button[title="Скрыть"]').click();
  expect(await mapStatus(app)).toMatchObject({ layer: 'OpenStreetMap' });

  await app.locator('button[title="Показать скрытые карты"]').click();
  await expect(app.locator('#modal-dialog-message')).toHaveText(
    'Скрытые карты:\n\nСпутник Google\nСпутник Bing\nЯндекс Схема\nЯндекс Гибрид\nГГЦ 500м\nРельеф <b>16</b>\nTMS прямой\nOpenStreetMap\n\nПоказать все?',
  );
  await app.locator('#modal-dialog .btn-secondary').click();
  await expect(app.locator('#base-layers-others .base-layer')).toHaveCount(0);
  await app.locator('button[title="Показать скрытые карты"]').click();
  await app.locator('#modal-dialog-ok').click();
  await expect(app.locator('#toast')).toHaveText('Все карты показаны');
  await expect(app.locator('#base-layers-others .base-layer')).toHaveCount(7);
  await expect(app.locator('#base-layers-primary .base-layer')).toHaveCount(2);
  expect(await app.evaluate(() => localStorage.getItem('vmd-hidden-layers'))).toBe('[]');

  // Shown again through its ✕ toggle.
  await row('TMS прямой').hover();
  await row('TMS прямой').locator('button[title="Скрыть"]').click();
  await expect(row('TMS прямой')).toHaveCount(0);
});

test('a stored hidden list that is not a JSON array counts as empty', async ({ page }) => {
  await page.addInitScript(() => {
    localStorage.setItem('vmd-onboarding-done', '1');
    localStorage.setItem('vmd-hidden-layers', '{"tms_direct": true');
  });
  await openApp(page);
  await openLayerWindow(page);
  await expect(page.locator('#base-layers-others .base-layer')).toHaveCount(7);
});

test('a layer name that no layer has changes nothing', async ({ app }) => {
  const warnings: string[] = [];
  app.on('console', (m) => {
    if (m.type() === 'warning') warnings.push(m.text());
  });
  await openLayerWindow(app);
  await app.locator('#toast').evaluate((el) => (el.textContent = ''));
  await app.evaluate(() => window.app.setLayer('custom:Снимок'));
  await expect.poll(() => warnings.some((w) => w.startsWith('Layer not found: custom:Снимок'))).toBe(true);
  expect(await mapStatus(app)).toMatchObject({ layer: 'OpenStreetMap', crs: 'EPSG3857' });
  await expect(app.locator('#modal-layers')).toHaveClass(/open/);
  await expect(app.locator('#toast')).toHaveText('');
  await expect(app.locator('#sb-layer')).toHaveText('OpenStreetMap');
});
