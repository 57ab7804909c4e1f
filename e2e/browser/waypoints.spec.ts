// Waypoint editing in the browser: placing by clicking, quick rename, the properties dialog, the
// object lock, the context menus with deletion and undo, and menu placement at the window edge.
import path from 'node:path';
import type { Locator, Page } from '@playwright/test';
import { expect, test, testOutputDir } from './fixtures';

type Status = Awaited<ReturnType<Window['app']['getWaypointsStatus']>>;

const status = (page: Page): Promise<Status> => page.evaluate(() => window.app.getWaypointsStatus());
const byNum = async (page: Page, num: number) => (await status(page)).waypoints.find((w) => w.num === num);

/** The marker whose label reads exactly `name`. */
function marker(page: Page, name: string): Locator {
  return page.locator('.wpt-marker-icon').filter({ has: page.locator('.wpt-marker-label', { hasText: new RegExp(`^${name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`) }) });
}

async function center(locator: Locator): Promise<{ x: number; y: number }> {
  const box = await locator.boundingBox();
  if (!box) throw new Error('not visible');
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

async function mapBox(page: Page) {
  const box = await page.locator('#map').boundingBox();
  if (!box) throw new Error('no map');
  return box;
}

/** Clicks the map at an offset from its top-left corner. */
async function clickMap(page: Page, x: number, y: number, button: 'left' | 'right' = 'left') {
  const box = await mapBox(page);
  await page.mouse.click(box.x + x, box.y + y, { button });
}

async function drag(page: Page, from: { x: number; y: number }, dx: number, dy: number) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(from.x + dx / 2, from.y + dy / 2, { steps: 4 });
  await page.mouse.move(from.x + dx, from.y + dy, { steps: 4 });
  await page.mouse.up();
}

const toast = (page: Page) => page.locator('#toast');

/** Waits until the map's centre is (within a pixel's rounding) at a position. */
async function centredOn(page: Page, at: { lat: number; lng: number }) {
  await expect
    .poll(async () => {
      const c = (await page.evaluate(() => window.app.getMapStatus())).center!;
      return Math.max(Math.abs(c.lat - at.lat), Math.abs(c.lng - at.lng));
    })
    .toBeLessThan(0.002);
}

test('three waypoints by clicking, quick rename cut to 16, properties with 55°30\'N', async ({ app }) => {
  await app.locator('#btn-wpt').click();
  await expect(app.locator('#sb-mode')).toHaveText('Добавить точку (клик)');
  await expect(toast(app)).toHaveText('Режим: Добавить точку (клик)');
  await expect(app.locator('#btn-wpt')).toHaveClass(/active/);
  await expect(app.locator('#btn-wpt')).toHaveClass(/mode-active/);
  await expect(app.locator('.tb-label[title="Список точек"]')).toHaveClass(/mode-active/);
  await expect(app.locator('#btn-hand')).not.toHaveClass(/active/);
  await expect(app.locator('#map')).toHaveCSS('cursor', 'crosshair');

  const spots: Array<[number, number]> = [
    [400, 300],
    [560, 380],
    [720, 300],
  ];
  for (const [i, [x, y]] of spots.entries()) {
    await clickMap(app, x, y);
    await expect(toast(app)).toHaveText(`Добавлена точка wp${i + 1}`);
  }
  const s = await status(app);
  expect(s.sets).toEqual([{ id: 1, name: 'Набор 1', visible: true, nums: [1, 2, 3] }]);
  expect(s.activeSetId).toBe(1);
  expect(s.waypoints.map((w) => [w.name, w.label, w.onMap, w.draggable, w.radius, w.circle?.onMap])).toEqual([
    ['wp1', 'wp1', true, true, 30, true],
    ['wp2', 'wp2', true, true, 30, true],
    ['wp3', 'wp3', true, true, 30, true],
  ]);
  // Circles take the settings' colours and opacity.
  expect(s.waypoints[0].circle).toMatchObject({ radius: 30, color: '#4a8adf', fillColor: '#4a8adf', fillOpacity: 0.15 });
  // Each marker sits where the map was clicked.
  const map = await mapBox(app);
  const at = await center(marker(app, 'wp2'));
  expect(Math.abs(at.x - (map.x + 560))).toBeLessThanOrEqual(1.5);
  expect(Math.abs(at.y - (map.y + 380))).toBeLessThanOrEqual(1.5);

  // The tag again returns to navigation, where a map click adds nothing.
  await app.locator('#btn-wpt').click();
  await expect(toast(app)).toHaveText('Навигация');
  await expect(app.locator('#sb-mode')).toHaveText('Навигация');
  await expect(app.locator('#btn-hand')).toHaveClass(/active/);
  await expect(app.locator('#btn-wpt')).not.toHaveClass(/mode-active/);
  await clickMap(app, 300, 450);
  expect((await status(app)).waypoints).toHaveLength(3);

  // Quick rename: the field holds the name selected; typing 20 characters keeps 16.
  await marker(app, 'wp2').click();
  const popup = app.locator('.wpt-quick');
  await expect(popup.locator('.wpt-quick-title')).toHaveText('Быстрое переименование');
  const field = popup.locator('input');
  await expect(field).toBeFocused();
  await expect(field).toHaveValue('wp2');
  expect(await field.evaluate((el: HTMLInputElement) => [el.selectionStart, el.selectionEnd])).toEqual([0, 3]);
  await app.keyboard.type('ПереправаЧерезРучей1');
  await app.keyboard.press('Enter');
  await expect(toast(app)).toHaveText('Название точки обновлено');
  await expect(popup).toHaveCount(0);
  expect(await byNum(app, 2)).toMatchObject({ name: 'ПереправаЧерезРу', label: 'ПереправаЧерезРу', source: 'desktop', syncedAt: null });

  // Properties from the popup's button.
  await marker(app, 'ПереправаЧерезРу').click();
  await app.locator('.wpt-quick').getByRole('button', { name: 'Свойства' }).click();
  const dialog = app.locator('#modal-wpt-props');
  await expect(dialog).toHaveClass(/open/);
  await expect(app.locator('#wpt-prop-name')).toHaveValue('ПереправаЧерезРу');
  const before = (await byNum(app, 2))!;
  const dm = (v: number, pos: string, neg: string) => {
    const a = Math.abs(v);
    const d = Math.floor(a);
    return `${d}°${((a - d) * 60).toFixed(3)}'${v >= 0 ? pos : neg}`;
  };
  await expect(app.locator('#wpt-prop-lat')).toHaveValue(dm(before.lat, 'N', 'S'));
  await expect(app.locator('#wpt-prop-lng')).toHaveValue(dm(before.lng, 'E', 'W'));
  await expect(app.locator('#wpt-prop-radius')).toHaveValue('30');
  await expect(app.locator('#wpt-icon-picker .wpt-icon-cell.selected')).toHaveText('⬤');
  await expect(app.locator('#wpt-icon-picker .wpt-icon-cell')).toHaveCount(40);

  // Out of range: refused, the dialog stays open and nothing moves.
  await app.locator('#wpt-prop-lat').fill("95°00'N");
  await dialog.getByRole('button', { name: 'Сохранить' }).click();
  await expect(toast(app)).toHaveText('Некорректные координаты точки');
  await expect(dialog).toHaveClass(/open/);
  expect((await byNum(app, 2))!.lat).toBe(before.lat);

  await app.locator('#wpt-prop-lat').fill("55°30'N");
  await app.locator('#wpt-prop-lng').fill('37.5E');
  await app.locator('#wpt-prop-desc').fill('  брод через ручей  ');
  await app.locator('#wpt-prop-radius').fill('-5');
  await app.locator('#wpt-icon-picker .wpt-icon-cell[title="Палатка"]').click();
  await expect(app.locator('#wpt-icon-picker .wpt-icon-cell.selected')).toHaveCount(1);
  await dialog.getByRole('button', { name: 'Сохранить' }).click();
  await expect(toast(app)).toHaveText('Точка сохранена');
  await expect(dialog).not.toHaveClass(/open/);
  expect(await byNum(app, 2)).toMatchObject({ lat: 55.5, lng: 37.5, radius: 0, circle: null, icon: '⛺', desc: 'брод через ручей', onMap: true });

  // The table lists the three with the new values.
  await app.locator('.tb-label[title="Список точек"]').click();
  const rows = app.locator('#wpt-table-body tr');
  await expect(rows).toHaveCount(3);
  await expect(rows.nth(1).locator('.wpt-cell-name')).toHaveText('ПереправаЧерезРу');
  await expect(rows.nth(1).locator('.wpt-cell-coords')).toHaveText("55°30.000'N 37°30.000'E");
  await expect(rows.nth(1).locator('.wpt-cell-radius')).toHaveText('0м');
  await expect(app.locator('#wpt-set-select option')).toHaveText(['Набор 1 (3)']);
  await app.locator('#wpt-search').fill('ручей');
  await expect(rows).toHaveCount(1);
  await app.locator('#wpt-search').fill('');
  await expect(rows).toHaveCount(3);
  await app.screenshot({ path: path.join(testOutputDir(), 'waypoints-window.png') });

  // A row click brings the map to its waypoint; a right-click opens the waypoint menu for it.
  await rows.nth(1).locator('.wpt-cell-name').click();
  await centredOn(app, { lat: 55.5, lng: 37.5 });
  await rows.nth(2).locator('.wpt-cell-name').click({ button: 'right' });
  await expect(app.locator('#ctx-menu')).toBeVisible();
  await app.locator('#ctx-menu').getByText('✏️ Свойства').click();
  await expect(dialog).toHaveClass(/open/);
  await expect(app.locator('#wpt-prop-name')).toHaveValue('wp3');
});

test('lock: dragging is off for every waypoint and comes back for all on unlock', async ({ app }) => {
  await app.keyboard.press('w');
  await expect(toast(app)).toHaveText('Режим: Добавить точку (клик)');
  await clickMap(app, 400, 300);
  await expect(toast(app)).toHaveText('Добавлена точка wp1');

  await app.keyboard.press('k');
  await expect(toast(app)).toHaveText('🔒 Объекты заблокированы');
  await expect(app.locator('#btn-lock')).toHaveText('🔒');
  await expect(app.locator('#btn-lock')).toHaveClass(/active/);
  await expect(app.locator('#btn-lock')).toHaveCSS('background-color', 'rgb(106, 42, 42)');
  await clickMap(app, 600, 300);
  await expect(toast(app)).toHaveText('Добавлена точка wp2');
  expect((await status(app)).waypoints.map((w) => w.draggable)).toEqual([false, false]);

  // The mode stays after a lock: back to navigation before dragging.
  await app.keyboard.press('h');
  const start = (await byNum(app, 1))!;
  await drag(app, await center(marker(app, 'wp1')), 90, 60);
  expect(await byNum(app, 1)).toMatchObject({ lat: start.lat, lng: start.lng });

  await marker(app, 'wp1').click({ button: 'right' });
  await app.locator('#ctx-menu').getByText('✥ Двигать').click();
  await expect(toast(app)).toHaveText('🔒 Объекты заблокированы');

  await app.locator('#btn-lock').click();
  await expect(toast(app)).toHaveText('🔓 Объекты разблокированы');
  await expect(app.locator('#btn-lock')).toHaveText('🔓');
  await expect(app.locator('#btn-lock')).not.toHaveClass(/active/);
  expect((await status(app)).waypoints.map((w) => w.draggable)).toEqual([true, true]);
  await marker(app, 'wp1').click({ button: 'right' });
  await app.locator('#ctx-menu').getByText('✥ Двигать').click();
  await expect(toast(app)).toHaveText('Перетащите точку в нужное место');
  await centredOn(app, (await byNum(app, 1))!);
  for (const name of ['wp1', 'wp2']) {
    const was = (await status(app)).waypoints.find((w) => w.name === name)!;
    await drag(app, await center(marker(app, name)), 60, 50);
    const now = (await status(app)).waypoints.find((w) => w.name === name)!;
    expect(now.lat).toBeLessThan(was.lat);
    expect(now.lng).toBeGreaterThan(was.lng);
    // The circle moved with the marker.
    expect(now.circle).toMatchObject({ lat: now.lat, lng: now.lng, onMap: true });
  }
});

test('menus: only the waypoint menu on a marker; delete and Ctrl+Z bring it back into its set with its circle', async ({ app, context }) => {
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  // The map menu adds a waypoint where it was opened.
  await clickMap(app, 420, 320, 'right');
  const mapMenu = app.locator('#ctx-menu-map');
  const wptMenu = app.locator('#ctx-menu');
  await expect(mapMenu).toBeVisible();
  await expect(wptMenu).toBeHidden();
  await expect(mapMenu.locator('.ctx-item:visible')).toHaveText([
    '📍 Добавить точку здесь',
    '🎯 Центрировать карту',
    '📋 Копировать координаты',
    '📐 Измерить расстояние отсюда',
    '🗺 Яндекс Карты здесь',
    '👁 Яндекс Панорама здесь',
    '🌍 Google Maps здесь',
    '🚶 Street View здесь',
    '🟢 Маршрут отсюда',
    '🔴 Маршрут сюда',
  ]);
  await expect(app.locator('#ctx-undo-route')).toBeHidden();
  await mapMenu.getByText('📍 Добавить точку здесь').click();
  await expect(toast(app)).toHaveText('Добавлена точка wp1');
  await expect(mapMenu).toBeHidden();

  // A second set becomes active; the waypoint stays in the first.
  await app.locator('.tb-label[title="Список точек"]').click();
  await app.locator('.wpt-set-btn[title="Новый набор"]').click();
  await expect(app.locator('#modal-dialog-message')).toHaveText('Название нового набора:');
  await app.locator('#modal-dialog-input').fill('Лес');
  await app.keyboard.press('Enter');
  await expect(toast(app)).toHaveText('Создан набор "Лес"');
  await expect(app.locator('#wpt-set-select option')).toHaveText(['Набор 1 (1)', 'Лес (0)']);
  await expect(app.locator('#wpt-set-select')).toHaveValue('2');
  await app.locator('#modal-wpts-win .modal-close').click();
  await app.keyboard.press('w');
  await clickMap(app, 650, 320);
  await expect(toast(app)).toHaveText('Добавлена точка wp2');
  await app.keyboard.press('Escape');
  await expect(app.locator('#sb-mode')).toHaveText('Навигация');

  // Copy from the waypoint menu.
  const wp1 = (await byNum(app, 1))!;
  await marker(app, 'wp1').click({ button: 'right' });
  await expect(wptMenu).toBeVisible();
  await expect(mapMenu).toBeHidden();
  await wptMenu.getByText('📋 Копировать координаты').click();
  const copied = `${wp1.lat.toFixed(5)}, ${wp1.lng.toFixed(5)}`;
  await expect(toast(app)).toHaveText(`Скопировано: ${copied}`);
  expect(await app.evaluate(() => navigator.clipboard.readText())).toBe(copied);

  await marker(app, 'wp2').click({ button: 'right' });
  await wptMenu.getByText('🎯 Центрировать').click();
  const wp2 = (await byNum(app, 2))!;
  await centredOn(app, wp2);

  // With the waypoint menu open, a right-click on empty map opens nothing else.
  await marker(app, 'wp1').click({ button: 'right' });
  await clickMap(app, 200, 450, 'right');
  await expect(wptMenu).toBeVisible();
  await expect(mapMenu).toBeHidden();
  // A left click anywhere closes it.
  await clickMap(app, 200, 450);
  await expect(wptMenu).toBeHidden();

  await marker(app, 'wp1').click({ button: 'right' });
  await wptMenu.getByText('🗑 Удалить').click();
  await expect(toast(app)).toHaveText('Точка удалена (Ctrl+Z — отменить)');
  await expect(marker(app, 'wp1')).toHaveCount(0);
  let s = await status(app);
  expect(s.waypoints.map((w) => w.name)).toEqual(['wp2']);
  expect(s.sets.map((set) => [set.name, set.nums])).toEqual([
    ['Набор 1', []],
    ['Лес', [2]],
  ]);
  // The menu's target is gone: Delete does nothing.
  await app.keyboard.press('Delete');
  expect((await status(app)).waypoints).toHaveLength(1);

  await app.keyboard.press('Control+z');
  await expect(toast(app)).toHaveText('↩ Восстановлена точка: wp1');
  await expect(marker(app, 'wp1')).toHaveCount(1);
  s = await status(app);
  expect(s.sets.map((set) => [set.name, set.nums])).toEqual([
    ['Набор 1', [1]],
    ['Лес', [2]],
  ]);
  expect(s.waypoints.find((w) => w.num === 1)).toMatchObject({ setId: 1, onMap: true, circle: { radius: 30, onMap: true } });
  await app.keyboard.press('Control+z');
  await expect(toast(app)).toHaveText('↩ Отменено: добавление точки');
  await expect(marker(app, 'wp2')).toHaveCount(0);

  // Key F fits the map to what is left.
  await app.evaluate(() => window.app.setMapView(10, 10, 5));
  await app.keyboard.press('f');
  await centredOn(app, wp1);
});

/** The left and top a menu gets at the bottom-right corner: its own size back, at least 220 × 340 px. */
async function cornerPlace(menu: Locator, width: number, height: number): Promise<string[]> {
  const rect = (await menu.boundingBox())!;
  return [`${Math.floor(width - Math.max(220, rect.width))}px`, `${Math.floor(height - Math.max(340, rect.height))}px`];
}

test('menu placement at the bottom-right corner keeps the whole menu and 220 × 340 px free', async ({ app }) => {
  const box = await mapBox(app);
  const corner = { x: box.x + box.width - 1, y: box.y + box.height - 1 };
  const { width, height } = app.viewportSize()!;
  // In waypoint mode the menu's own entry must not also count as a map click.
  await app.keyboard.press('w');
  await app.mouse.click(corner.x, corner.y, { button: 'right' });
  const mapMenu = app.locator('#ctx-menu-map');
  await expect(mapMenu).toBeVisible();
  expect(await mapMenu.evaluate((el) => [el.style.left, el.style.top])).toEqual(await cornerPlace(mapMenu, width, height));
  const rect = await mapMenu.boundingBox();
  expect(rect!.x + rect!.width).toBeLessThanOrEqual(width);
  expect(rect!.y + rect!.height).toBeLessThanOrEqual(height);

  // A waypoint in the corner opens its own menu with the same reserve.
  await mapMenu.getByText('📍 Добавить точку здесь').click();
  await expect(toast(app)).toHaveText('Добавлена точка wp1');
  await app.waitForTimeout(200);
  expect((await status(app)).waypoints).toHaveLength(1);
  const at = await center(marker(app, 'wp1'));
  await app.mouse.click(at.x, at.y, { button: 'right' });
  const wptMenu = app.locator('#ctx-menu');
  await expect(wptMenu).toBeVisible();
  await expect(mapMenu).toBeHidden();
  expect(await wptMenu.evaluate((el) => [el.style.left, el.style.top])).toEqual(await cornerPlace(wptMenu, width, height));
  await app.screenshot({ path: path.join(testOutputDir(), 'waypoint-menu-corner.png') });
});

test('sets, bulk edit and deletions; names from anywhere stay plain text', async ({ app }) => {
  const hostile = '<img src=x onerror=alert(1)>';
  const dialogs: string[] = [];
  app.on('dialog', (d) => {
    dialogs.push(d.message());
    void d.dismiss();
  });
  await app.locator('.tb-label[title="Список точек"]').click();
  const win = app.locator('#modal-wpts-win');
  await win.locator('.wpt-set-btn[title="Новый набор"]').click();
  await app.locator('#modal-dialog-input').fill(hostile);
  await app.keyboard.press('Enter');
  await expect(toast(app)).toHaveText(`Создан набор "${hostile}"`);
  await expect(app.locator('#wpt-set-select option')).toHaveText([`${hostile} (0)`]);
  // Out of the window's way (it covers the left of the map).
  await win.locator('.modal-close').click();

  await app.keyboard.press('w');
  for (const x of [560, 700, 840]) await clickMap(app, x, 300);
  await expect(toast(app)).toHaveText('Добавлена точка wp3');
  await app.keyboard.press('Escape');
  // A typed name that looks like markup is shown as typed (16 characters fit).
  await marker(app, 'wp1').click();
  await expect(app.locator('.wpt-quick input')).toBeFocused();
  await app.keyboard.type('<b>X</b><i>Y</i>');
  await app.keyboard.press('Enter');
  await expect(marker(app, '<b>X</b><i>Y</i>')).toHaveCount(1);
  expect(await app.locator('.wpt-marker-label b, .wpt-marker-label i, img[src="x"]').count()).toBe(0);

  await app.locator('.tb-label[title="Список точек"]').click();
  const rows = app.locator('#wpt-table-body tr');
  await expect(rows.first().locator('.wpt-cell-name')).toHaveText('<b>X</b><i>Y</i>');
  await expect(app.locator('#wpt-set-select option')).toHaveText([`${hostile} (3)`]);

  // Bulk edit: nothing checked, then all checked with a negative radius, a colour and an icon.
  await win.getByRole('button', { name: '✏ Редактировать' }).click();
  const bulk = app.locator('#wpt-bulk-panel');
  await expect(bulk).toBeVisible();
  await expect(bulk.locator('.wpt-bulk-title')).toHaveText('✏ Массовое редактирование');
  await bulk.getByRole('button', { name: 'Применить' }).click();
  await expect(toast(app)).toHaveText('Нет выделенных точек');
  await app.locator('#wpt-select-all').check();
  await expect(rows.locator('.wpt-row-check:checked')).toHaveCount(3);
  await app.locator('#wpt-bulk-radius').fill('-5');
  await app.locator('#wpt-bulk-color').fill('#22aa44');
  await app.locator('#wpt-bulk-color-apply').check();
  await app.locator('#wpt-bulk-icon').selectOption('⛺');
  await bulk.getByRole('button', { name: 'Применить' }).click();
  await expect(toast(app)).toHaveText('Изменено 3 точек');
  await expect(bulk).toBeHidden();
  await expect(app.locator('#wpt-select-all')).not.toBeChecked();
  expect((await status(app)).waypoints.map((w) => [w.radius, w.circle, w.color, w.icon])).toEqual([
    [0, null, '#22aa44', '⛺'],
    [0, null, '#22aa44', '⛺'],
    [0, null, '#22aa44', '⛺'],
  ]);
  await expect(rows.locator('.wpt-cell-radius')).toHaveText(['0м', '0м', '0м']);

  // Hiding the set takes its markers off the map and marks it in the selector.
  await win.locator('.wpt-set-btn[title="Показать / скрыть набор"]').click();
  await expect(toast(app)).toHaveText(`Набор "${hostile}" скрыт`);
  await expect(app.locator('#wpt-set-select option')).toHaveText([`${hostile} (3) [скрыт]`]);
  expect((await status(app)).waypoints.map((w) => w.onMap)).toEqual([false, false, false]);
  await win.locator('.wpt-set-btn[title="Показать / скрыть набор"]').click();
  await expect(toast(app)).toHaveText(`Набор "${hostile}" показан`);
  expect((await status(app)).waypoints.map((w) => w.onMap)).toEqual([true, true, true]);

  // Deleting one checked row keeps the numbering; clearing the set restarts it.
  await rows.nth(1).locator('.wpt-row-check').check();
  await win.getByRole('button', { name: '🗑 Удалить выбранные' }).click();
  await expect(toast(app)).toHaveText('Удалено 1 точек');
  await expect(rows).toHaveCount(2);
  await win.getByRole('button', { name: '🗑 Очистить' }).click();
  await expect(app.locator('#modal-dialog-message')).toHaveText(`Удалить 2 точек из набора "${hostile}"?`);
  await expect(app.locator('#modal-dialog-ok')).toHaveText('Удалить');
  await app.locator('#modal-dialog-ok').click();
  await expect(toast(app)).toHaveText('Точки удалены');
  await expect(rows).toHaveCount(0);
  await win.getByRole('button', { name: '🗑 Очистить' }).click();
  await expect(toast(app)).toHaveText('Точек нет');
  await win.locator('.modal-close').click();
  await app.keyboard.press('w');
  await clickMap(app, 700, 400);
  await expect(toast(app)).toHaveText('Добавлена точка wp1');

  // Deleting the set asks with its name and count; nothing is left active afterwards.
  await app.keyboard.press('Escape');
  await app.locator('.tb-label[title="Список точек"]').click();
  await win.locator('.wpt-set-btn[title="Удалить набор"]').click();
  await expect(app.locator('#modal-dialog-message')).toHaveText(`Удалить набор "${hostile}" и все его 1 точек?`);
  await app.locator('#modal-dialog-ok').click();
  await expect(toast(app)).toHaveText(`Набор "${hostile}" удалён`);
  const s = await status(app);
  expect([s.sets, s.waypoints, s.activeSetId]).toEqual([[], [], null]);
  await app.keyboard.press('Escape');
  await app.keyboard.press('f');
  await expect(toast(app)).toHaveText('Нет объектов на карте');
  expect(dialogs).toEqual([]);
});

test('modes from the keys and the toolbar; a map click in route mode adds nothing', async ({ app }) => {
  await app.keyboard.press('m');
  await expect(toast(app)).toHaveText('Режим: Линейка');
  await expect(app.locator('#btn-ruler')).toHaveClass(/active/);
  await app.locator('#btn-ruler').click();
  await expect(toast(app)).toHaveText('Навигация');
  await expect(app.locator('#btn-hand')).toHaveClass(/active/);

  await app.evaluate(() => window.app.setMode('route'));
  await expect(app.locator('#sb-mode')).toHaveText('Создать маршрут (клик по КП)');
  await expect(app.locator('#btn-rte')).toHaveClass(/mode-active/);
  await clickMap(app, 500, 300);
  await expect(toast(app)).toHaveText('⚠ Кликайте по существующим точкам (КП)');
  await app.evaluate(() => window.app.setMode('trackedit'));
  await clickMap(app, 500, 300);
  await expect(toast(app)).toHaveText('Кликните по линии трека, чтобы вставить точку');
  expect((await status(app)).waypoints).toHaveLength(0);

  // Cyrillic layout and Ctrl leave the mode alone; Space returns to navigation.
  // The W key with a Cyrillic layout produces "ц".
  await app.evaluate(() => document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'ц', code: 'KeyW', bubbles: true })));
  await app.keyboard.press('Control+w');
  expect((await status(app)).mode).toBe('trackedit');
  await app.keyboard.press(' ');
  await expect(toast(app)).toHaveText('Навигация');
  expect((await status(app)).mode).toBe('hand');
  await expect(app.locator('#map')).not.toHaveCSS('cursor', 'crosshair');
});
