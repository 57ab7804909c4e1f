// The working state in a browser (no host, so local storage only): the clear-data window from the
// toolbar, the snapshot saved at unload and by "Сохранить", restored after a reload, and the
// remembered map view.
import type { Page } from '@playwright/test';
import { expect, openApp, test } from './fixtures';

type Status = Awaited<ReturnType<Window['app']['getWaypointsStatus']>>;
const status = (page: Page): Promise<Status> => page.evaluate(() => window.app.getWaypointsStatus());
const toast = (page: Page) => page.locator('#toast');

async function addWaypoints(page: Page, count: number) {
  await page.locator('#btn-wpt').click();
  const box = (await page.locator('#map').boundingBox())!;
  for (let i = 0; i < count; i++) await page.mouse.click(box.x + box.width / 2 + (i - 1) * 120, box.y + box.height / 2);
  await expect.poll(async () => (await status(page)).waypoints.length).toBe(count);
}

test('"🗑" on an empty map says so; the window lists, counts, checks and deletes', async ({ app }) => {
  await app.locator('.tb-btn-clear').click();
  await expect(toast(app)).toHaveText('Карта уже пуста');
  await expect(app.locator('#modal-clear-confirm')).not.toHaveClass(/open/);

  await addWaypoints(app, 3);
  await app.locator('.tb-btn-clear').click();
  const win = app.locator('#modal-clear-confirm');
  await expect(win).toHaveClass(/open/);
  await expect(app.locator('#clear-confirm-counts')).toHaveText('Точек: 3 · Треков: 0 · Маршрутов: 0 · GPX: 0');
  await expect(win.locator('.clear-item')).toHaveText(['Точки: Набор 13 точек']);
  const del = app.locator('#clear-confirm-delete');
  await expect(del).toHaveText('🗑 Удалить (1)');
  await win.getByRole('button', { name: 'Снять' }).click();
  await expect(del).toHaveText('🗑 Удалить');
  await expect(del).toBeDisabled();
  await win.getByRole('button', { name: 'Все' }).click();
  await expect(del).toBeEnabled();
  await del.click();
  await expect(toast(app)).toHaveText('🗑 Удалено: 3');
  await expect(win).not.toHaveClass(/open/);
  const after = await status(app);
  expect(after.waypoints).toEqual([]);
  expect(after.sets).toEqual([{ id: 2, name: 'Основной', visible: true, nums: [] }]);
  expect(after.activeSetId).toBe(2);
  // the deletion saved the snapshot
  const saved = await app.evaluate(() => JSON.parse(localStorage.getItem('vmd-state')!));
  expect(saved.waypointSets).toEqual([{ id: 2, name: 'Основной', visible: true }]);
});

test('a reload finds the waypoints saved at unload, and the map where it was left', async ({ app }) => {
  await addWaypoints(app, 2);
  await app.evaluate(() => window.app.setMapView(59.93, 30.31, 12));
  await expect.poll(() => app.evaluate(() => localStorage.getItem('vmd-map-view'))).not.toBeNull();
  // no "Сохранить": the unload of the page writes the snapshot
  await openApp(app);
  await expect.poll(async () => (await status(app)).waypoints.map((w) => [w.name, w.onMap])).toEqual([
    ['wp1', true],
    ['wp2', true],
  ]);
  const map = await app.evaluate(() => window.app.getMapStatus());
  expect(map.zoom).toBe(12);
  expect(map.center!.lat).toBeCloseTo(59.93, 2);
  // restored from local storage: no file, so no "session restored" toast
  await expect(toast(app)).not.toHaveText('✓ Сессия восстановлена');
  expect(await app.evaluate(() => window.app.isStateRestored())).toBe(true);
});

test('"Сохранить" keeps the settings with the state; a corrupt stored snapshot starts empty and the program works', async ({ app }) => {
  await app.evaluate(() => window.app.openModal('modal-settings'));
  await app.locator('#setting-icon-size').fill('24');
  await app.getByRole('button', { name: 'Цвета' }).click();
  await app.locator('#setting-color-route').fill('#123456');
  await app.getByRole('button', { name: 'Сохранить' }).click();
  await expect(toast(app)).toHaveText('Настройки сохранены');
  await openApp(app);
  await expect.poll(() => app.locator('#setting-icon-size').inputValue()).toBe('24');
  await expect(app.locator('#setting-icon-size-value')).toHaveText('24px');
  await expect(app.locator('#setting-color-route')).toHaveValue('#123456');

  await app.evaluate(() => {
    // keep the broken copy through this page's own unload save
    window.addEventListener('pagehide', () => localStorage.setItem('vmd-state', '{"version":1,"waypoints":['));
  });
  await openApp(app);
  await expect.poll(() => app.evaluate(() => window.app.isStateRestored())).toBe(true);
  expect((await status(app)).waypoints).toEqual([]);
  await addWaypoints(app, 1);
});
