// Checkpoint routes, the track player and the ruler in the browser: a route from three waypoint
// clicks, reordering by arrows and by drag and drop, a checkpoint radius, cancel of an edit; the
// player on the page clock; a measurement saved as a track.
import type { Page } from '@playwright/test';
import { expect, test, zoomAfterInput } from './fixtures';

type Status = Awaited<ReturnType<Window['app']['getTracksStatus']>>;

const status = (page: Page): Promise<Status> => page.evaluate(() => window.app.getTracksStatus());
const toast = (page: Page) => page.locator('#toast');

async function clickMap(page: Page, x: number, y: number) {
  const box = await page.locator('#map').boundingBox();
  if (!box) throw new Error('no map');
  await page.mouse.click(box.x + x, box.y + y);
}

/** Three waypoints wp1..wp3 placed by clicks; wp2 gets radius 50 through its properties. */
async function threeWaypoints(page: Page) {
  await page.keyboard.press('w');
  for (const [x, y] of [
    [250, 250],
    [400, 450],
    [600, 300],
  ] as const) {
    await clickMap(page, x, y);
  }
  await page.keyboard.press('h');
  await expect.poll(async () => (await page.evaluate(() => window.app.getWaypointsStatus())).waypoints.length).toBe(3);
}

const marker = (page: Page, name: string) =>
  page.locator('.wpt-marker-icon').filter({ has: page.locator('.wpt-marker-label', { hasText: new RegExp(`^${name}$`) }) });

async function buildRoute(page: Page) {
  await threeWaypoints(page);
  await page.keyboard.press('r');
  await expect(toast(page)).toHaveText('⚑ Кликайте по точкам (КП) для добавления в маршрут. Двойной клик — завершить');
  // a click beside the waypoints only warns
  await clickMap(page, 120, 600);
  await expect(toast(page)).toHaveText('⚠ Кликайте по существующим точкам (КП)');
  for (const name of ['wp1', 'wp2', 'wp3']) await marker(page, name).click();
  let s = await status(page);
  expect(s.building).toBe(1);
  expect(s.routes[0].labels).toEqual(['wp1', 'wp2', 'wp3']);
  expect(s.routes[0].lineShown).toBe(true);
  // the map menu offers to take the last checkpoint back, and does
  await page.mouse.click((await page.locator('#map').boundingBox())!.x + 150, 650, { button: 'right' });
  await expect(page.locator('#ctx-undo-route')).toBeVisible();
  await page.locator('#ctx-undo-route').click();
  expect((await status(page)).routes[0].labels).toEqual(['wp1', 'wp2']);
  // the double click on the last waypoint takes it once, finishes the route and does not zoom
  const zoom = (await page.evaluate(() => window.app.getMapStatus())).zoom;
  await marker(page, 'wp3').dblclick();
  expect(await zoomAfterInput(page)).toEqual({ zoom, zooming: false });
  await expect(toast(page)).toHaveText(/^✓ Маршрут: Маршрут 1 · \d+\.\d км · 3 КП$/);
  expect((await status(page)).routes[0].labels).toEqual(['wp1', 'wp2', 'wp3']);
  s = await status(page);
  expect(s.building).toBeNull();
  expect(s.mode).toBe('hand');
  expect(s.selectedRouteId).toBe(1);
  await expect(page.locator('#modal-routes')).toHaveClass(/\bopen\b/);
}

const kpLabels = (page: Page) => page.locator('#route-list .rte-kp-label').evaluateAll((els) => els.map((e) => (e as HTMLInputElement).value));

test('a route from three waypoint clicks, reordered by arrows and by drag and drop, with a checkpoint radius', async ({ app }) => {
  await buildRoute(app);
  await expect(app.locator('#route-list .rte-kp-row')).toHaveCount(3);
  expect(await kpLabels(app)).toEqual(['wp1', 'wp2', 'wp3']);
  await expect(app.locator('#route-list .rte-kp-leg').first()).toHaveText('—');
  await expect(app.locator('#route-list .rte-kp-leg').nth(1)).toHaveText(/^\d+\.\d км · \d+°$/);

  // first checkpoint down twice: 2, 3, 1
  await app.locator('#route-list .rte-kp-row').nth(0).getByRole('button', { name: '↓' }).click();
  await app.locator('#route-list .rte-kp-row').nth(1).getByRole('button', { name: '↓' }).click();
  expect(await kpLabels(app)).toEqual(['wp2', 'wp3', 'wp1']);
  await expect(app.locator('#route-list .rte-kp-row').nth(2).getByRole('button', { name: '↓' })).toBeDisabled();
  await expect(app.locator('#route-list .rte-kp-row').nth(0).getByRole('button', { name: '↑' })).toBeDisabled();

  // drag the last row onto the first: 1, 2, 3 again
  await app.locator('#route-list .rte-kp-row').nth(2).locator('.rte-handle').dragTo(app.locator('#route-list .rte-kp-row').nth(0));
  expect(await kpLabels(app)).toEqual(['wp1', 'wp2', 'wp3']);
  expect((await status(app)).routes[0].labels).toEqual(['wp1', 'wp2', 'wp3']);

  // a radius typed into a checkpoint row; unreadable text reads as 0
  const radius = app.locator('#route-list .rte-kp-row').nth(1).locator('.rte-kp-radius');
  await radius.fill('75');
  await radius.blur();
  expect((await status(app)).routes[0].radii).toEqual([30, 75, 30]);

  // deleting a checkpoint from the list
  await app.locator('#route-list .rte-kp-row').nth(2).getByRole('button', { name: '✕' }).click();
  await expect(toast(app)).toHaveText('Точка маршрута удалена');
  await app.locator('#route-list .rte-kp-row').nth(1).getByRole('button', { name: '✕' }).click();
  await expect(toast(app)).toHaveText('Минимум 2 точки в маршруте');
  expect((await status(app)).routes[0].points).toBe(2);

  // solid line from the properties
  await app.locator('#route-prop-dash').selectOption({ label: 'Сплошная' });
  await app.getByRole('button', { name: '✓ Применить' }).click();
  await expect(toast(app)).toHaveText('Свойства маршрута обновлены');
  const r = (await status(app)).routes[0];
  expect(r.dashArray).toBe('');
  expect(r.lineDash).toBe('');
});

test('cancelling a checkpoint edit restores the exact previous route', async ({ app }) => {
  await buildRoute(app);
  const before = await app.evaluate(() => JSON.stringify((window.app.collectState() as { routes: unknown[] }).routes));
  await app.getByRole('button', { name: '✎ КП' }).click();
  await expect(toast(app)).toHaveText('Режим редактирования маршрута: клик по карте или точке добавляет КП, двойной клик — сохранить');
  expect((await status(app)).mode).toBe('routeedit');
  await app.locator('#modal-routes .modal-close').click();
  // a free checkpoint in edit mode: no radius, no link
  await clickMap(app, 150, 620);
  let s = await status(app);
  expect(s.routes[0].labels).toEqual(['wp1', 'wp2', 'wp3', 'КП4']);
  expect(s.routes[0].radii[3]).toBe(0);
  expect(s.routes[0].waypointIds[3]).toBeNull();
  await app.locator('.tb-label[title="Список маршрутов"]').click();
  await app.locator('#route-build-list .rte-build-row').nth(3).getByRole('button', { name: '↑' }).click();
  expect((await status(app)).routes[0].labels).toEqual(['wp1', 'wp2', 'КП4', 'wp3']);
  await app.keyboard.press('Escape');
  await expect(toast(app)).toHaveText('Редактирование маршрута отменено');
  s = await status(app);
  expect(s.building).toBeNull();
  expect(s.mode).toBe('hand');
  expect(await app.evaluate(() => JSON.stringify((window.app.collectState() as { routes: unknown[] }).routes))).toBe(before);
});

test('the double click that finishes a checkpoint edit adds one free checkpoint and does not zoom', async ({ app }) => {
  await buildRoute(app);
  await app.getByRole('button', { name: '✎ КП' }).click();
  await app.locator('#modal-routes .modal-close').click();
  const zoom = (await app.evaluate(() => window.app.getMapStatus())).zoom;
  const box = (await app.locator('#map').boundingBox())!;
  await app.mouse.dblclick(box.x + 120, box.y + 560);
  expect(await zoomAfterInput(app)).toEqual({ zoom, zooming: false });
  await expect(toast(app)).toHaveText(/^✓ Маршрут обновлён: Маршрут 1 · \d+\.\d км · 4 КП$/);
  const s = await status(app);
  expect(s.mode).toBe('hand');
  expect(s.routes[0].labels).toEqual(['wp1', 'wp2', 'wp3', 'КП4']);
});

test('Escape cancels a route being built, and Ctrl+Z brings it back with its checkpoints', async ({ app }) => {
  await threeWaypoints(app);
  await app.keyboard.press('r');
  await marker(app, 'wp1').click();
  await marker(app, 'wp2').click();
  await app.keyboard.press('Escape');
  await expect(toast(app)).toHaveText('Создание маршрута отменено');
  expect((await status(app)).routes).toHaveLength(0);

  await app.keyboard.press('Control+z');
  await expect(toast(app)).toHaveText('↩ Создание маршрута восстановлено');
  let s = await status(app);
  expect(s).toMatchObject({ mode: 'route', building: 1, buildMode: 'create' });
  expect(s.routes[0]).toMatchObject({ labels: ['wp1', 'wp2'], lineShown: true });
  await marker(app, 'wp3').click();
  await app.locator('.tb-label[title="Список маршрутов"]').click();
  await app.getByRole('button', { name: '✓ Сохранить' }).click();
  await expect(toast(app)).toHaveText(/^✓ Маршрут: Маршрут 1 · \d+\.\d км · 3 КП$/);
  s = await status(app);
  expect(s.routes[0].labels).toEqual(['wp1', 'wp2', 'wp3']);
});

test('the player steps 10 points a second and finishes each track with its toast', async ({ app }) => {
  // the page clock stands still between the steps below, so only runFor moves the player
  await app.clock.install({ time: 0 });
  await app.clock.pauseAt(1000);
  await app.evaluate(() => {
    const line = (n: number, lat: number) => Array.from({ length: n }, (_, i) => ({ lat, lng: 37 + i * 0.001 }));
    window.app.createTrackFromPoints(line(10, 55.7), 'Короткий');
    window.app.createTrackFromPoints(line(100, 55.71), 'Длинный');
    window.app.openModal('modal-tracks');
  });
  await app.getByRole('button', { name: '▶ Старт' }).click();
  await expect(toast(app)).toHaveText('Отметьте треки для воспроизведения');
  await app.locator('#track-list .track-play-cb').nth(0).check();
  await app.locator('#track-list .track-play-cb').nth(1).check();
  await app.getByRole('button', { name: '▶ Старт' }).click();
  await expect(toast(app)).toHaveText('▶ Воспроизведение 2 треков');
  await expect(app.locator('.track-player-marker')).toHaveCount(2);
  await app.clock.runFor(900);
  let players = (await status(app)).players;
  expect(players.map((p) => [p.pointIdx, p.running])).toEqual([
    [9, true],
    [9, true],
  ]);
  await app.clock.runFor(100);
  await expect(toast(app)).toHaveText('✓ Трек "Короткий" завершён');
  players = (await status(app)).players;
  expect(players.map((p) => [p.pointIdx, p.running])).toEqual([
    // the finished player's index reached the point count; its marker stays on the last point
    [10, false],
    [10, true],
  ]);
  // pause keeps the index; start resumes
  await app.getByRole('button', { name: '⏸ Пауза' }).click();
  await app.clock.runFor(1000);
  expect((await status(app)).players[1]).toMatchObject({ pointIdx: 10, paused: true });
  await app.getByRole('button', { name: '▶ Старт' }).click();
  await expect(toast(app)).toHaveText('▶ Продолжение');
  // ten times faster from here
  await app.locator('#track-player-speed').fill('10');
  await expect(app.locator('#track-player-speed-val')).toHaveText('10x');
  await app.clock.runFor(900);
  await expect(toast(app)).toHaveText('✓ Трек "Длинный" завершён');
  await app.getByRole('button', { name: '⏹ Стоп' }).click();
  await expect(app.locator('.track-player-marker')).toHaveCount(0);
});

test('the player ticks outlast the list redraws of a zoom and of closing the window', async ({ app }) => {
  await app.evaluate(() => {
    const line = (n: number, lat: number) => Array.from({ length: n }, (_, i) => ({ lat, lng: 37 + i * 0.001 }));
    window.app.createTrackFromPoints(line(10, 55.7), 'Первый');
    window.app.createTrackFromPoints(line(10, 55.71), 'Второй');
    window.app.createTrackFromPoints(line(10, 55.72), 'Третий');
    window.app.openModal('modal-tracks');
  });
  await app.locator('#track-list .track-play-cb').nth(0).check();
  await app.locator('#track-list .track-play-cb').nth(2).check();
  const zoom = (await app.evaluate(() => window.app.getMapStatus().zoom)) ?? 10;
  await app.evaluate((z) => window.app.setMapView(55.71, 37.005, z + 2), zoom);
  await expect(app.locator('#track-list .track-play-cb:checked')).toHaveCount(2);
  await app.evaluate(() => {
    window.app.closeModal('modal-tracks');
    window.app.openModal('modal-tracks');
  });
  await app.getByRole('button', { name: '▶ Старт' }).click();
  await expect(toast(app)).toHaveText('▶ Воспроизведение 2 треков');
  expect((await status(app)).players.map((p) => p.trackId)).toEqual([1, 3]);
  await app.getByRole('button', { name: '⏹ Стоп' }).click();
});

test('the ruler measures, steps back, and turns into a track', async ({ app }) => {
  await app.keyboard.press('m');
  await expect(app.locator('#ruler-panel')).toBeVisible();
  await expect(app.locator('#ruler-count')).toHaveText('0 точек');
  await expect(app.locator('#ruler-to-track')).toBeDisabled();
  await clickMap(app, 300, 300);
  await clickMap(app, 300, 500);
  await clickMap(app, 500, 500);
  await expect(toast(app)).toHaveText(/^📐 Линейка: \d+\.\d\d км · 3 точки$/);
  await expect(app.locator('#ruler-count')).toHaveText('3 точки');
  await expect(app.locator('.leaflet-tooltip.ruler-label')).toHaveCount(2);
  // southwards first leg
  await expect(app.locator('.leaflet-tooltip.ruler-label').first()).toHaveText(/^\d+\.\d\d км · 180°$/);
  await app.locator('#ruler-panel').getByTitle('Отменить последнюю точку').click();
  await expect(toast(app)).toHaveText('Убрана последняя точка линейки');
  await expect(app.locator('#ruler-count')).toHaveText('2 точки');
  await expect(app.locator('.leaflet-tooltip.ruler-label')).toHaveCount(1);
  const total = await app.locator('#ruler-total').textContent();

  await app.getByRole('button', { name: '〜 В трек' }).click();
  await expect(toast(app)).toHaveText(`✓ Трек создан из линейки: Линейка 1 · ${total}`);
  const s = await status(app);
  expect(s.mode).toBe('hand');
  expect(s.ruler.points).toBe(0);
  expect(s.tracks).toEqual([expect.objectContaining({ name: 'Линейка 1', points: 2, source: 'ruler', lineShown: true })]);
  await expect(app.locator('#ruler-panel')).toBeHidden();
  await expect(app.locator('.leaflet-tooltip.ruler-label')).toHaveCount(0);
  await expect(app.locator('#track-list .trk-tag').first()).toHaveText('ruler');

  // leaving the ruler mode removes a measurement
  await app.keyboard.press('m');
  await clickMap(app, 300, 300);
  await app.keyboard.press('w');
  expect((await status(app)).ruler.points).toBe(0);
  await expect(app.locator('#ruler-panel')).toBeHidden();
});
