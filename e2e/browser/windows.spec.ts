import path from 'node:path';
import { expect, openApp, test, testOutputDir } from './fixtures';

test('settings window outside the host: working folder, live values, theme switch, save', async ({ app }) => {
  await app.locator('button[title="Настройки программы"]').click();
  const win = app.locator('#modal-settings-win');
  await expect(win).toBeVisible();
  await expect(win.locator('.modal-title')).toHaveText('⚙ Настройки');
  await expect(app.locator('#setting-workdir-path')).toHaveText('Не инициализирована');
  await win.getByRole('button', { name: '📂 Открыть в проводнике' }).click();
  await expect(app.locator('#toast')).toHaveText('Папка недоступна');

  await app.locator('#setting-icon-size').fill('24');
  await expect(app.locator('#setting-icon-size-value')).toHaveText('24px');
  await win.getByRole('button', { name: 'Цвета' }).click();
  await expect(app.locator('#tab-colors')).toBeVisible();
  await expect(app.locator('#tab-display')).toBeHidden();
  await app.locator('#setting-radius-opacity').fill('40');
  await expect(app.locator('#setting-radius-opacity-value')).toHaveText('40%');
  await win.getByRole('button', { name: 'Отображение' }).click();

  await app.locator('#setting-theme').selectOption('light');
  await expect(app.locator('html')).toHaveAttribute('data-theme', 'light');
  expect(await app.evaluate(() => localStorage.getItem('vmd-theme'))).toBe('light');
  await app.mouse.move(900, 500);
  await app.waitForTimeout(300); // let the 0.2 s colour transitions finish for the picture
  await app.screenshot({ path: path.join(testOutputDir(), 'settings-light.png') });

  await win.getByRole('button', { name: 'Сохранить' }).click();
  await expect(app.locator('#modal-settings')).not.toHaveClass(/open/);
  await expect(app.locator('#toast')).toHaveText('Настройки сохранены');
});

test('windows: the press raises, dragging stops at the edges, about shows the platform', async ({ app }) => {
  await app.locator('button[title="Настройки программы"]').click();
  await app.locator('button[title="О программе"]').click();
  await expect(app.locator('#modal-about')).toHaveClass(/active/);
  await expect(app.locator('#about-platform')).toHaveText('Linux x64');
  await expect(app.locator('#about-version')).toHaveText('0.9.13');
  // Outside the host the button asks the public release listing; nothing answers it on loopback here.
  await app.locator('#btn-check-update').click();
  await expect(app.locator('#update-status')).toHaveText(/^✗ /);
  await expect(app.locator('#btn-check-update')).toHaveText('🔄 Проверить обновление');
  await app.screenshot({ path: path.join(testOutputDir(), 'about-window.png') });

  // A press on the settings window's body (not on a control) makes it the active one.
  await app.locator('#modal-settings-win .workdir-note').click({ position: { x: 10, y: 5 } }); // left of the about window
  await expect(app.locator('#modal-settings')).toHaveClass(/active/);
  await expect(app.locator('#modal-about')).not.toHaveClass(/active/);

  const header = await app.locator('#modal-settings-win .modal-title').boundingBox();
  await app.mouse.move(header!.x + 20, header!.y + 5);
  await app.mouse.down();
  await app.mouse.move(1279, 799, { steps: 5 });
  await app.mouse.up();
  const placed = await app.locator('#modal-settings-win').evaluate((el) => [el.style.left, el.style.top, (el as HTMLElement).offsetWidth]);
  expect(placed).toEqual([`${1280 - 380 - 8}px`, `${800 - 42}px`, 380]);

  await app.locator('#modal-about-win .modal-close').click();
  await expect(app.locator('#modal-about')).not.toHaveClass(/open/);
  await expect(app.locator('#modal-settings')).toHaveClass(/active/);
});

test('every toolbar window opens; Live asks for the account first', async ({ app }) => {
  const windows: Array<[string, string, string]> = [
    ['button[title="Сохранить / Загрузить файлы"]', 'modal-files', '📁 Файлы'],
    ['.tb-label[title="Список точек"]', 'modal-wpts', '📍 Список точек (Waypoints)'],
    ['.tb-label[title="Список треков"]', 'modal-tracks', '〜 Треки'],
    ['.tb-label[title="Список маршрутов"]', 'modal-routes', '⚑ Маршруты'],
    ['#btn-routing', 'modal-routing', '🛣 Маршрут по дорогам'],
    ['button[title="Офлайн карты — скачать и загрузить (D)"]', 'modal-offline', '📦 Офлайн карты'],
    ['button[title="Облачная синхронизация"]', 'modal-sync', '☁ Облачная синхронизация'],
    ['#btn-map-layer', 'modal-layers', '🗺 Карта и слои'],
  ];
  await app.setViewportSize({ width: 1700, height: 900 }); // the sync button shows only on wide windows
  for (const [control, id, title] of windows) {
    await app.locator(control).click();
    await expect(app.locator(`#${id}`)).toHaveClass(/open/);
    await expect(app.locator(`#${id}`)).toHaveClass(/active/);
    await expect(app.locator(`#${id}-win .modal-title`)).toHaveText(title);
    await app.locator(`#${id}-win .modal-close`).click();
    await expect(app.locator(`#${id}`)).not.toHaveClass(/open/);
  }
  await app.evaluate(() => (document.getElementById('toast')!.textContent = ''));
  await app.locator('#btn-live').click();
  await expect(app.locator('#toast')).toHaveText('Сначала привяжите email и синхронизацию');
  await expect(app.locator('#modal-sync')).toHaveClass(/open/);
  await expect(app.locator('#live-sidebar')).toBeHidden();
  await app.locator('#modal-sync-win .modal-close').click();
  await app.locator('button[title="Подключение к серверу"]').click();
  await expect(app.locator('#toast')).toHaveText('Сервер — в разработке');
  await app.locator('button[title="Удалить все данные с карты"]').click();
  await expect(app.locator('#toast')).toHaveText('Карта уже пуста');
});

test('toasts replace each other; the last one stays 2.5 s from its own call', async ({ page }) => {
  await page.addInitScript(() => localStorage.setItem('vmd-onboarding-done', '1'));
  await page.clock.install();
  await openApp(page);
  const toast = page.locator('#toast');
  await page.locator('button[title="Подключение к серверу"]').click();
  await expect(toast).toHaveText('Сервер — в разработке');
  await page.clock.runFor(1000);
  await page.locator('#btn-lock').click();
  await expect(toast).toHaveText('🔒 Объекты заблокированы');
  await page.clock.runFor(2000); // the first toast would have gone by now
  await expect(toast).toBeVisible();
  await expect(toast).toHaveText('🔒 Объекты заблокированы');
  await page.clock.runFor(700);
  await expect(toast).toBeHidden();

  await page.evaluate(() => window.app.showToast('ошибка сети'));
  await expect(toast).toHaveClass(/toast-error/);
  await expect(toast).toHaveCSS('color', 'rgb(240, 128, 128)');
});

test('question dialogs answer through their promises', async ({ app }) => {
  const prompt = app.evaluate(() => window.app.vmdPrompt('Название набора', 'Основной'));
  await expect(app.locator('#modal-dialog')).toHaveCSS('z-index', '6500');
  await expect(app.locator('#modal-dialog-input')).toBeFocused();
  await app.locator('#modal-dialog-input').fill('');
  await app.keyboard.press('Enter');
  expect(await prompt).toBe('');

  const danger = app.evaluate(() => window.app.vmdConfirmDanger('Удалить всё?', 'Очистить'));
  await expect(app.locator('#modal-dialog-title')).toHaveText('Очистить');
  await expect(app.locator('#modal-dialog-ok')).toHaveText('Удалить');
  await expect(app.locator('#modal-dialog-ok')).toHaveCSS('background-color', 'rgb(138, 42, 42)');
  await app.screenshot({ path: path.join(testOutputDir(), 'dialog-danger.png') });
  await app.getByRole('button', { name: 'Отмена' }).click();
  expect(await danger).toBe(false);
});
