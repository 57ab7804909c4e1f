// Address search and road routing in the browser against the loopback search and routing
// services (e2e/support/geo-server.mjs): search to a waypoint, search to A and the map menu to B
// with three routes drawn and listed, one saved as a track that survives a reload; the bad
// answers and typed endpoints; a slow answer superseded by a newer text.
import type { Page } from '@playwright/test';
import { expect, openApp, test } from './fixtures';
// @ts-expect-error plain ES module without type declarations
import { geoServerPort } from '../support/geo-server.mjs';

const GEO = `http://127.0.0.1:${geoServerPort()}`;

interface Logged {
  path: string;
  query: Record<string, string>;
}

async function geoLog(): Promise<Logged[]> {
  return (await fetch(`${GEO}/__log`)).json() as Promise<Logged[]>;
}

const toast = (page: Page) => page.locator('#toast');
const rows = (page: Page) => page.locator('#search-results .search-row');
const routing = (page: Page) => page.evaluate(() => window.app.getRoutingStatus());

async function search(page: Page, text: string) {
  await page.locator('#search-input').fill(text);
}

async function rightClickMap(page: Page, x: number, y: number) {
  const box = (await page.locator('#map').boundingBox())!;
  await page.mouse.click(box.x + x, box.y + y, { button: 'right' });
}

test('a search result shows on the map and becomes a waypoint; markup in its name stays text; Escape clears the box only', async ({ app }) => {
  await search(app, 'разметка');
  await expect(rows(app)).toHaveCount(1);
  const name = `<img src=x onerror="window.__xss=1">Кафе "У О'Брайена" & <b>Ко</b>`;
  await expect(rows(app).locator('.search-name')).toHaveText(name);
  await expect(rows(app).locator('.search-detail')).toHaveText('Тула, Россия');
  expect(await app.locator('#search-results img, #search-results b').count()).toBe(0);
  await expect(app.locator('#search-clear')).toBeVisible();

  await rows(app).locator('.search-place').click();
  await expect(toast(app)).toHaveText(`✓ ${name}`);
  await expect(app.locator('#search-results')).toBeHidden();
  await expect(app.locator('.leaflet-popup-content')).toHaveText(`${name}54.20000, 37.62000`);
  expect(await app.evaluate(() => window.app.searchMarkerPosition())).toEqual({ lat: 54.2, lng: 37.62 });

  // back in the box the list shows again; "+" adds the place as a waypoint
  await app.locator('#search-input').click();
  await rows(app).getByTitle('Добавить точку').click();
  await expect(toast(app)).toHaveText(`Точка добавлена: ${name}`);
  const wpts = (await app.evaluate(() => window.app.getWaypointsStatus())).waypoints;
  expect(wpts).toHaveLength(1);
  expect([wpts[0].lat, wpts[0].lng]).toEqual([54.2, 37.62]);
  expect(await app.evaluate(() => (window as unknown as { __xss?: number }).__xss)).toBeUndefined();

  // Escape in the box clears the search and goes no further: the open window stays
  await app.locator('#btn-routing').click();
  await app.locator('#search-input').focus();
  await app.keyboard.press('Escape');
  await expect(app.locator('#search-input')).toHaveValue('');
  await expect(app.locator('#search-input')).not.toBeFocused();
  await expect(app.locator('#search-clear')).toBeHidden();
  expect(await app.locator('#search-results').evaluate((el) => el.childElementCount)).toBe(0);
  expect(await app.evaluate(() => window.app.searchMarkerPosition())).toBeNull();
  await expect(app.locator('#modal-routing')).toHaveClass(/open/);
});

test('search → A, map menu → B: three routes drawn and listed; one becomes a track that survives a reload', async ({ app }) => {
  await search(app, 'Тула');
  await expect(rows(app)).toHaveCount(1);
  await rows(app).getByTitle('Маршрут отсюда').click();
  await expect(app.locator('#modal-routing')).toHaveClass(/open/);
  await expect(app.locator('#route-from-input')).toHaveValue('Тула');
  await expect(toast(app)).toHaveText('Точка A задана: Тула');
  await expect(app.locator('#osrm-route-list')).toHaveText('Маршрутов пока нет. Постройте первый A→B маршрут.');

  await app.evaluate(() => window.app.setMapView(54.19, 37.6, 12, false));
  await rightClickMap(app, 300, 500);
  await app.locator('#ctx-menu-map .ctx-item', { hasText: '🔴 Маршрут сюда' }).click();
  await expect(toast(app)).toHaveText('✓ Построено 3 вариантов маршрута');
  const s = await routing(app);
  const to = s.endpoints.B!;
  await expect(app.locator('#route-to-input')).toHaveValue(`${to.lat.toFixed(5)}, ${to.lng.toFixed(5)}`);
  expect(s.routes.map((r) => [r.id, r.name, r.color, r.visible])).toEqual([
    [1, `Тула → ${to.lat.toFixed(5)} · вариант 1`, '#4a8adf', true],
    [2, `Тула → ${to.lat.toFixed(5)} · вариант 2`, '#4adf7a', true],
    [3, `Тула → ${to.lat.toFixed(5)} · вариант 3`, '#df7a4a', true],
  ]);
  expect(s.activeId).toBe(1);
  // exactly the two chosen positions, longitude first at full precision, and no geocoding of "Тула"
  const log = await geoLog();
  const routeAsked = log.filter((l) => l.path.startsWith('/osrm/') && l.path.includes('37.6173089,54.1930321;'));
  expect(routeAsked.map((l) => l.path)).toEqual([`/osrm/route/v1/driving/37.6173089,54.1930321;${to.lng},${to.lat}`]);
  expect(routeAsked[0].query).toEqual({ overview: 'full', geometries: 'geojson', alternatives: 'true' });
  expect(log.filter((l) => l.path === '/nominatim/search' && l.query.q === 'Тула').map((l) => l.query.limit)).toEqual(['5']);

  // drawn: the active route solid with its endpoint badges, the alternatives dashed without
  const layers = await app.evaluate(() => window.app.osrmLayerStatus());
  expect(layers.map((l) => [l.id, l.lines, l.markers, l.color, l.weight, l.dashArray])).toEqual([
    [1, true, true, '#4a8adf', 4, null],
    [2, true, false, '#4adf7a', 3, '12 8'],
    [3, true, false, '#df7a4a', 3, '12 8'],
  ]);
  await expect(app.locator('.osrm-badge')).toHaveText(['A', 'B']);
  // listed newest first with figures; the info block shows the active route
  await expect(app.locator('#osrm-route-list .osrm-item')).toHaveCount(3);
  await expect(app.locator('#osrm-route-list .osrm-item.active .osrm-name')).toHaveText(s.routes[0].name);
  await expect(app.locator('#osrm-route-list .osrm-figures').first()).toHaveText(/^\d+\.\d км · \d+ мин · 60 км\/ч$/);
  await expect(app.locator('#routing-info')).toBeVisible();
  await expect(app.locator('#routing-speed')).toHaveText('60 км/ч');

  // the second one becomes the active one, then a track
  const second = app.locator('#osrm-route-list .osrm-item').nth(1);
  await second.locator('.osrm-head').click();
  expect((await routing(app)).activeId).toBe(2);
  await second.getByRole('button', { name: '💾 В треки' }).click();
  await expect(toast(app)).toHaveText('Маршрут сохранён как трек');
  const tracks = (await app.evaluate(() => window.app.getTracksStatus())).tracks;
  expect(tracks.map((t) => [t.name, t.points])).toEqual([[s.routes[1].name, 21]]);
  expect((await routing(app)).routes).toHaveLength(3); // the road route stays

  await openApp(app);
  const restored = await app.evaluate(() => window.app.collectState().tracks);
  expect(restored.map((t) => [t.name, t.color, t.width, t.pointSize, t.points.length, t.source])).toEqual([[s.routes[1].name, '#4adf7a', 4, 0, 21, 'desktop']]);
  // road routes are not saved
  expect((await routing(app)).routes).toEqual([]);
});

test('typed endpoints, bad answers and the window\'s list operations', async ({ app }) => {
  await app.locator('#btn-routing').click();
  const from = app.locator('#route-from-input');
  const to = app.locator('#route-to-input');
  const build = () => app.getByRole('button', { name: '🛣 Построить' }).click();

  // coordinates in the accepted forms, without a request; the route of 0 m
  await from.fill('54.1,37.5');
  await to.fill('  54.1 ,  37.5 ');
  await build();
  await expect(toast(app)).toHaveText('✓ Маршрут построен');
  await expect(app.locator('#osrm-route-list .osrm-figures')).toHaveText('0.0 км · 0 мин · — км/ч');
  await expect(app.locator('#routing-speed')).toHaveText('— км/ч');
  await expect(app.locator('#osrm-route-list .osrm-name')).toHaveText('54.1 → 54.1');

  const cases: Array<[string, string, string]> = [
    ['-10.5, 20', '-11, 21', 'Маршрут не найден'],
    ['85, 10', '84, 11', 'Ошибка запроса маршрута'],
    ['95, 10', '54, 37', 'Некорректные координаты точки'],
    ['54.1, 37.5', '', 'Укажите обе точки маршрута'],
    ['54.1, 37.5', 'Нигдеград несуществующий', 'Укажите обе точки маршрута'],
  ];
  for (const [a, b, message] of cases) {
    await from.fill(a);
    await to.fill(b);
    await build();
    await expect(toast(app)).toHaveText(message);
  }
  expect((await routing(app)).routes).toHaveLength(1);

  // an address is geocoded on demand and the field rewritten; the next build reuses the position
  await from.fill('ясная поляна');
  await to.fill('Тула');
  await build();
  await expect(toast(app)).toHaveText('✓ Построено 3 вариантов маршрута');
  await expect(from).toHaveValue('Ясная Поляна (54.0695, 37.5266)');
  await expect(to).toHaveValue('Тула (54.1930, 37.6173)');
  const geocoded = () => geoLog().then((l) => l.filter((e) => e.query.q === 'ясная поляна' || e.query.q === 'Тула (54.1930, 37.6173)').map((e) => [e.query.q, e.query.limit]));
  expect(await geocoded()).toEqual([['ясная поляна', '1']]);
  await build();
  await expect(app.locator('#osrm-route-list .osrm-item')).toHaveCount(7);
  expect(await geocoded()).toEqual([['ясная поляна', '1']]);
  await expect(app.locator('#osrm-route-list .osrm-name').first()).toHaveText('Ясная Поляна → Тула · вариант 1');

  // hiding the active route hands over; deleting and clearing
  await app.locator('#osrm-route-list .osrm-item').first().getByRole('button', { name: '👁 Скрыть' }).click();
  let s = await routing(app);
  expect([s.routes[0].visible, s.activeId]).toEqual([false, s.routes[1].id]);
  await expect(app.locator('#osrm-route-list .osrm-item').first().locator('.osrm-state')).toHaveText('скрыт');
  await expect(app.locator('#osrm-route-list .osrm-item').first().getByRole('button', { name: '◌ Показать' })).toBeVisible();
  await app.locator('#osrm-route-list .osrm-item').nth(1).getByRole('button', { name: '✕ Удалить' }).click();
  s = await routing(app);
  expect(s.routes).toHaveLength(6);
  expect(s.activeId).toBe(s.routes[1].id);
  await app.getByRole('button', { name: 'Очистить' }).click();
  s = await routing(app);
  expect([s.routes, s.endpoints, s.fields]).toEqual([[], { A: null, B: null }, { A: '', B: '' }]);
  await expect(app.locator('#routing-info')).toBeHidden();
  expect(await app.evaluate(() => window.app.osrmLayerStatus())).toEqual([]);
});

test('the map pick takes the next click instead of the mode; the window closing removes its routes', async ({ app }) => {
  await app.keyboard.press('w');
  await app.locator('#btn-routing').click();
  await app.locator('#route-pick-a').click();
  await expect(toast(app)).toHaveText('Кликните на карте — точка A');
  await expect(app.locator('#route-pick-a')).toHaveClass(/active/);
  const box = (await app.locator('#map').boundingBox())!;
  await app.mouse.click(box.x + 200, box.y + 600);
  let s = await routing(app);
  expect(s.pickMode).toBeNull();
  expect(s.fields.A).toBe(`${s.endpoints.A!.lat.toFixed(5)}, ${s.endpoints.A!.lng.toFixed(5)}`);
  await expect(app.locator('#route-pick-a')).not.toHaveClass(/active/);
  expect((await app.evaluate(() => window.app.getWaypointsStatus())).waypoints).toHaveLength(0);
  // the next click is the mode's again
  await app.mouse.click(box.x + 400, box.y + 600);
  expect((await app.evaluate(() => window.app.getWaypointsStatus())).waypoints).toHaveLength(1);

  // "Маршрут отсюда" from the map menu, then swap
  await rightClickMap(app, 500, 300);
  await app.locator('#ctx-menu-map .ctx-item', { hasText: '🟢 Маршрут отсюда' }).click();
  await expect(toast(app)).toHaveText('Точка A выбрана');
  s = await routing(app);
  const a = s.endpoints.A!;
  await app.getByTitle('Поменять местами').click();
  s = await routing(app);
  expect([s.endpoints.A, s.endpoints.B, s.fields.B]).toEqual([null, a, `${a.lat.toFixed(5)}, ${a.lng.toFixed(5)}`]);
  await rightClickMap(app, 200, 200);
  await app.locator('#ctx-menu-map .ctx-item', { hasText: '🔴 Маршрут сюда' }).click();
  await expect(toast(app)).toHaveText('Точка B выбрана. Укажите точку A');
  await app.locator('#route-from-input').fill('54.1, 37.5');
  await app.locator('#route-from-input').press('Enter');
  await expect(toast(app)).toHaveText('✓ Построено 3 вариантов маршрута');

  await app.locator('#modal-routing-win .modal-close').click();
  s = await routing(app);
  expect(s.routes).toEqual([]);
  expect(await app.evaluate(() => window.app.osrmLayerStatus())).toEqual([]);
});

test('a slow answer to an older text is ignored once a newer text has answered', async ({ app }) => {
  const slow = `медленно ${test.info().workerIndex}-${Date.now()}`;
  await search(app, slow);
  await expect(rows(app).first().or(app.locator('#search-results .search-status'))).toHaveText('Поиск...');
  await expect.poll(async () => (await geoLog()).some((l) => l.query.q === slow)).toBe(true);
  await search(app, 'быстро');
  await expect(rows(app).locator('.search-name')).toHaveText(['Быстрое место']);
  expect((await (await fetch(`${GEO}/__release?q=${encodeURIComponent(slow)}`)).json()).released).toBe(1);
  // a newer search after the release still shows only what it asked for
  await search(app, 'город');
  await expect(rows(app)).toHaveCount(5);
  await expect(rows(app).first().locator('.search-name')).toHaveText('Город 1');
  await expect(rows(app).first().locator('.search-detail')).toHaveText('Область 1, Россия');

  for (const [text, status, kind] of [
    ['не json вовсе', 'Ошибка поиска', 'search-status search-error'],
    ['ничего такого', 'Ничего не найдено', 'search-status'],
  ]) {
    await search(app, text);
    await expect(app.locator('#search-results .search-status')).toHaveText(status);
    await expect(app.locator('#search-results .search-status')).toHaveAttribute('class', kind);
  }
  // a list with one unusable and one usable element shows only the usable one
  await search(app, 'текст вместо числа');
  await expect(rows(app).locator('.search-name')).toHaveText(['Годная']);
  // fewer than three characters: nothing
  await search(app, 'Мо');
  expect(await app.locator('#search-results').evaluate((el) => el.childElementCount)).toBe(0);
});
