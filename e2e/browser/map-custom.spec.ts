// "Мои карты": custom layers by form and by XML file, shown as base layer, deleted, kept across loads.
import { expect, openApp, test } from './fixtures';
import { addresses, mapStatus, openLayerWindow, tagTileRequests, tileAt, tileRequests, type TileRequest } from '../support/map-helpers';

const MOSCOW = { lat: 55.75, lng: 37.62 };

async function requested(client: string, match: (r: TileRequest) => boolean): Promise<TileRequest[]> {
  let found: TileRequest[] = [];
  await expect
    .poll(async () => {
      found = (await tileRequests(client)).filter(match);
      return found.length;
    })
    .toBeGreaterThan(0);
  return found;
}

test('adding by form: validation toasts, the row, showing it, leaving elliptical Mercator', async ({ app, context }) => {
  const client = await tagTileRequests(context);
  await openLayerWindow(app);
  const list = app.locator('#custom-layers-list');
  await expect(list).toHaveText('Нет добавленных карт. Нажмите «+ Добавить»');
  await expect(app.locator('#custom-layer-form')).toBeHidden();
  await app.getByRole('button', { name: '+ Добавить' }).click();
  await expect(app.locator('#custom-layer-form')).toBeVisible();
  await expect(app.locator('#cl-maxzoom')).toHaveValue('18');
  await expect(app.locator('#cl-tms')).toHaveValue('0');

  const add = app.locator('#custom-layer-form').getByRole('button', { name: 'Добавить', exact: true });
  await app.locator('#cl-url').fill(`${addresses.tiles}/custom-{s}/{z}/{x}/{y}.png`);
  await add.click();
  await expect(app.locator('#toast')).toHaveText('⚠ Укажите название и URL');
  await app.locator('#cl-name').fill('  <img src=x onerror=alert(1)> Моя  ');
  await app.locator('#cl-url').fill(`${addresses.tiles}/custom-{s}/{z}/{x}.png`);
  await add.click();
  await expect(app.locator('#toast')).toHaveText('⚠ URL должен содержать {x}, {y}, {z}');
  await expect(list.locator('.base-layer')).toHaveCount(0);

  await app.locator('#cl-url').fill(`${addresses.tiles}/custom-{s}/{z}/{x}/{y}.png`);
  await app.locator('#cl-maxzoom').fill('12');
  await app.locator('#cl-tms').selectOption('1');
  await add.click();
  await expect(app.locator('#toast')).toHaveText('✓ Карта добавлена: <img src=x onerror=alert(1)> Моя');
  await expect(app.locator('#custom-layer-form')).toBeHidden();
  await expect(app.locator('#cl-name')).toHaveValue('');
  await expect(app.locator('#cl-url')).toHaveValue('');
  await expect(app.locator('#cl-maxzoom')).toHaveValue('12');
  const row = list.locator('.base-layer');
  await expect(row).toHaveText('🗺 <img src=x onerror=alert(1)> МояTMS z12✕');
  await expect(list.locator('img')).toHaveCount(0);
  expect(await row.getAttribute('data-layer')).toMatch(/^custom:\d+$/);
  const stored = JSON.parse((await app.evaluate(() => localStorage.getItem('vmd-custom-layers')))!);
  expect(stored).toEqual([{ name: '<img src=x onerror=alert(1)> Моя', url: `${addresses.tiles}/custom-{s}/{z}/{x}/{y}.png`, maxZoom: 12, tms: true, subdomains: 'abc', id: expect.any(Number) }]);

  // From a Yandex layer: back to web Mercator at the same view; the tiles are TMS rows.
  await app.evaluate(() => window.app.setLayer('Яндекс Схема'));
  expect((await mapStatus(app)).crs).toBe('EPSG3395');
  await openLayerWindow(app);
  await row.locator('.layer-row-text').click();
  await expect(app.locator('#toast')).toHaveText('Карта: <img src=x onerror=alert(1)> Моя');
  await expect(app.locator('#modal-layers')).not.toHaveClass(/open/);
  const status = await mapStatus(app);
  expect(status).toMatchObject({ crs: 'EPSG3857', layer: 'custom:<img src=x onerror=alert(1)> Моя', zoom: 10 });
  expect(status.center!.lat).toBeCloseTo(MOSCOW.lat, 6);
  await expect(app.locator('#current-layer-name')).toHaveText('🗺 <img src=x onerror=alert(1)> Моя');
  await expect(app.locator('#sb-layer')).toHaveText('<img src=x onerror=alert(1)> Моя');
  const c = tileAt(MOSCOW.lat, MOSCOW.lng, 10);
  await requested(client, (r) => /^custom-[abc]$/.test(r.role) && r.tile?.z === 10 && r.tile.x === c.x && r.tile.y === 1023 - c.y);
  await openLayerWindow(app);
  await expect(row).toHaveClass(/active/);
  await expect(app.locator('#base-layers-primary .base-layer.active')).toHaveCount(0);

  // Above its maximum zoom the layer shows nothing: no scaling up.
  await app.evaluate(() => window.app.setMapView(55.75, 37.62, 14));
  await app.waitForTimeout(300);
  expect((await tileRequests(client)).filter((r) => /^custom-/.test(r.role) && r.tile!.z > 12)).toEqual([]);
  await expect(app.locator('#map .leaflet-tile-pane img')).toHaveCount(0);
});

test('choosing a custom layer keeps ticked overlays on in web Mercator; a reload keeps the list', async ({ page }) => {
  await page.addInitScript(() => localStorage.setItem('vmd-onboarding-done', '1'));
  await page.addInitScript((tiles) => {
    if (!localStorage.getItem('vmd-custom-layers')) {
      localStorage.setItem('vmd-custom-layers', JSON.stringify([{ name: 'Сохранённая', url: `${tiles}/saved/{z}/{x}/{y}.png`, maxZoom: 18, tms: false, subdomains: 'abc', id: 5 }]));
    }
  }, addresses.tiles);
  await openApp(page);
  await openLayerWindow(page);
  await expect(page.locator('#custom-layers-list .base-layer')).toHaveText('🗺 СохранённаяXYZ z18✕');
  await page.locator('#overlay-list input[data-overlay="OSM GPS треки"]').check();
  await page.locator('#custom-layers-list .base-layer .layer-row-text').click();
  expect(await mapStatus(page)).toMatchObject({ layer: 'custom:Сохранённая', overlaysOnMap: ['OSM GPS треки'] });

  // Delete without asking; the layer shown stays until another is chosen.
  await openLayerWindow(page);
  await page.locator('#custom-layers-list button[title="Удалить"]').click();
  await expect(page.locator('#toast')).toHaveText('Карта удалена');
  await expect(page.locator('#custom-layers-list')).toHaveText('Нет добавленных карт. Нажмите «+ Добавить»');
  expect((await mapStatus(page)).layer).toBe('custom:Сохранённая');
  expect(await page.evaluate(() => localStorage.getItem('vmd-custom-layers'))).toBe('[]');
  await page.reload();
  await openLayerWindow(page);
  await expect(page.locator('#custom-layers-list .base-layer')).toHaveCount(0);
});

test('importing XML layer lists: Locus and SAS Planet forms, bad files add nothing', async ({ app }) => {
  await openLayerWindow(app);
  await app.getByRole('button', { name: '+ Добавить' }).click();
  const file = (name: string, text: string) => ({ name, mimeType: 'application/xml', buffer: Buffer.from(text) });
  const input = app.locator('#cl-xml-file');
  await expect(input).toHaveAttribute('accept', '.xml,.XML');

  await input.setInputFiles(file('locus.xml', `<?xml version="1.0" encoding="utf-8"?><providers><provider><name>Locus &lt;b&gt;Топо&lt;/b&gt;</name><url>${addresses.tiles}/locus/{$z}/{$x}/{$y}.png</url><maxZoom>16</maxZoom><tms>TRUE</tms></provider></providers>`));
  await expect(app.locator('#toast')).toHaveText('✓ Импортирована карта: Locus <b>Топо</b>');
  await expect(app.locator('#custom-layer-form')).toBeHidden();
  await app.getByRole('button', { name: '+ Добавить' }).click();
  await input.setInputFiles(file('topo.xml', `<map><url>${addresses.tiles}/sas/{$zoom}/{$x}/{$y}</url><max_zoom>11</max_zoom><tms>1</tms></map>`));
  await expect(app.locator('#toast')).toHaveText('✓ Импортирована карта: topo');
  await expect(app.locator('#custom-layers-list .base-layer')).toHaveText(['🗺 Locus <b>Топо</b>TMS z16✕', '🗺 topoXYZ z11✕']);
  await expect(app.locator('#custom-layers-list b')).toHaveCount(0);
  const stored = JSON.parse((await app.evaluate(() => localStorage.getItem('vmd-custom-layers')))!);
  expect(stored.map((l: { url: string }) => l.url)).toEqual([`${addresses.tiles}/locus/{z}/{x}/{y}.png`, `${addresses.tiles}/sas/{z}/{x}/{y}`]);
  expect(new Set(stored.map((l: { id: number }) => l.id)).size).toBe(2);

  for (const [name, text, toast] of [
    ['broken.xml', '<map><name>x</name><url>http://t/{z}/{x}/{y}</url>', '⚠ Ошибка разбора XML: документ не является корректным XML'],
    ['nozoom.xml', '<map><name>x</name><url>http://t/{$x}/{$y}.png</url></map>', '⚠ URL в XML не содержит {x}, {y}, {z}'],
    ['empty.xml', '<map><name>x</name></map>', '⚠ URL в XML не содержит {x}, {y}, {z}'],
  ]) {
    await input.setInputFiles(file(name, text));
    await expect(app.locator('#toast')).toHaveText(toast);
  }
  await expect(app.locator('#custom-layers-list .base-layer')).toHaveCount(2);
});
