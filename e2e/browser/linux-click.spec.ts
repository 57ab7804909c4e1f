import { countToasts, expect, openApp, test } from './fixtures';

// Debian chromium runs on Linux, so the press-instead-of-click work-around is active here.

test('a toolbar button acts on the press; the click that follows does not repeat it', async ({ app }) => {
  const writes = await countToasts(app);
  const lock = await app.locator('#btn-lock').boundingBox();
  await app.mouse.move(lock!.x + lock!.width / 2, lock!.y + lock!.height / 2);
  await app.mouse.down();
  await expect(app.locator('#toast')).toHaveText('🔒 Объекты заблокированы');
  expect(await writes()).toBe(1);
  await app.mouse.up();
  await app.evaluate(() => new Promise((r) => setTimeout(r, 100)));
  expect(await writes()).toBe(1);

  const settings = await app.locator('button[title="Настройки программы"]').boundingBox();
  await app.mouse.move(settings!.x + settings!.width / 2, settings!.y + settings!.height / 2);
  await app.mouse.down();
  await expect(app.locator('#modal-settings')).toHaveClass(/open/);
  await app.mouse.up();
});

test('a click more than 500 ms after the press is let through', async ({ page }) => {
  await page.addInitScript(() => localStorage.setItem('vmd-onboarding-done', '1'));
  await page.clock.install();
  await openApp(page);
  const writes = await countToasts(page);
  await page.locator('#btn-lock').hover();
  await page.mouse.down();
  await page.clock.runFor(600);
  await page.mouse.up();
  await expect.poll(writes).toBe(2);
});

test('outside the host: isHostRuntime is false and hostInvoke throws at once', async ({ app }) => {
  const result = await app.evaluate(() => {
    let thrown = '';
    try {
      void window.app.hostInvoke('check_app_update');
    } catch (error) {
      thrown = (error as Error).message;
    }
    return { host: window.app.isHostRuntime(), bridge: '__VELMORA__' in window, thrown };
  });
  expect(result).toEqual({ host: false, bridge: false, thrown: 'Канал команд настольной программы недоступен' });
});
