import { expect, openApp, test } from './fixtures';

test('"?" opens the shortcut help once; in the search field it types a "?"', async ({ app }) => {
  await app.locator('#map').click({ position: { x: 300, y: 300 } });
  await app.keyboard.press('?');
  await app.keyboard.press('?');
  await expect(app.locator('#shortcuts-overlay')).toHaveCount(1);
  const rows = app.locator('#shortcuts-overlay .shortcuts-row');
  await expect(rows).toHaveCount(14);
  await expect(rows.first()).toHaveText('H / ПробелНавигация (рука)');
  await expect(rows.last()).toHaveText('?Эта справка');
  await app.getByRole('button', { name: 'Закрыть' }).click();
  await expect(app.locator('#shortcuts-overlay')).toHaveCount(0);

  await app.keyboard.press('?');
  await app.locator('#shortcuts-overlay').click({ position: { x: 5, y: 5 } }); // outside the card
  await expect(app.locator('#shortcuts-overlay')).toHaveCount(0);

  await app.locator('#search-input').click();
  await app.keyboard.press('?');
  await expect(app.locator('#search-input')).toHaveValue('?');
  await expect(app.locator('#shortcuts-overlay')).toHaveCount(0);
});

test.describe('first-run guide', () => {
  test('appears on an empty profile after 0.5 s; "Начать работу" stores the key', async ({ page }) => {
    await page.clock.install();
    // Hold the page clock so the 0.5 s guide timer cannot run on its own while tiles load.
    await page.clock.pauseAt(Date.now() + 1);
    await openApp(page);
    await page.clock.runFor(400);
    await expect(page.locator('#onboarding-overlay')).toHaveCount(0);
    await page.clock.runFor(150);
    const overlay = page.locator('#onboarding-overlay');
    await expect(overlay).toBeVisible();
    await expect(overlay).toContainText('Навигация для трофи-рейдов и экспедиций');
    await expect(overlay).toHaveCSS('z-index', '7000');
    await page.getByRole('button', { name: 'Начать работу' }).click();
    await expect(overlay).toHaveCount(0);
    expect(await page.evaluate(() => localStorage.getItem('vmd-onboarding-done'))).toBe('1');

    await page.reload();
    await page.clock.runFor(2000);
    await expect(page.locator('#onboarding-overlay')).toHaveCount(0);
  });

  test('the close mark and the dimmed area dismiss it too', async ({ page }) => {
    await page.clock.install();
    await page.clock.pauseAt(Date.now() + 1);
    await openApp(page);
    await page.clock.runFor(600);
    await page.locator('#onboarding-overlay').click({ position: { x: 10, y: 10 } });
    await expect(page.locator('#onboarding-overlay')).toHaveCount(0);
    await page.evaluate(() => localStorage.removeItem('vmd-onboarding-done'));
    // Unloading stores the state snapshot, which keeps the guide away; this reload starts without one.
    await page.addInitScript(() => localStorage.removeItem('vmd-state'));
    await page.reload();
    await page.clock.runFor(600);
    await page.locator('.onboarding-close').click();
    await expect(page.locator('#onboarding-overlay')).toHaveCount(0);
    expect(await page.evaluate(() => localStorage.getItem('vmd-onboarding-done'))).toBe('1');
  });

  test('is not shown when a snapshot is stored', async ({ page }) => {
    await page.addInitScript(() => localStorage.setItem('vmd-state', '{"version":1,"waypoints":[]}'));
    await page.clock.install();
    await page.clock.pauseAt(Date.now() + 1);
    await openApp(page);
    await page.clock.runFor(3000);
    await expect(page.locator('#onboarding-overlay')).toHaveCount(0);
    expect(await page.evaluate(() => localStorage.getItem('vmd-onboarding-done'))).toBeNull();
  });
});
