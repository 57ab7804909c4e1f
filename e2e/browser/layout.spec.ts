import path from 'node:path';
import { expect, openApp, test, testOutputDir } from './fixtures';

test('the main window: toolbar controls, status bar, libraries, and a screenshot', async ({ app }) => {
  const toolbar = app.locator('#toolbar');
  const controls: Array<[string, string, string]> = [
    ['#btn-wpt', '+', 'Добавить точку кликом на карту'],
    ['#btn-trk', '〜', 'Рисовать трек (ESC — завершить)'],
    ['#btn-rte', '⚑', 'Создать маршрут'],
    ['#btn-lock', '🔓', 'Заблокировать/разблокировать перемещение объектов (K)'],
    ['#btn-hand', '🧭', 'Навигация (H)'],
    ['#btn-ruler', '📐', 'Линейка (M)'],
    ['#btn-routing', '🛣', 'Маршрут по дорогам'],
    ['#btn-live', '📡Live', 'Мониторинг участников'],
    ['#btn-map-layer', '🗺OpenStreetMap▾', 'Выбор карты и слоёв'],
  ];
  for (const [selector, text, title] of controls) {
    await expect(toolbar.locator(selector)).toHaveText(text);
    await expect(toolbar.locator(selector)).toHaveAttribute('title', title);
  }
  await expect(app.locator('#btn-hand')).toHaveClass(/active/);
  await expect(app.locator('#current-layer-name')).toHaveText('OpenStreetMap');
  await expect(app.locator('#search-input')).toHaveAttribute('placeholder', 'Поиск...');
  await expect(app.locator('#search-clear')).toBeHidden();
  await app.locator('#search-input').fill('Москва');
  await expect(app.locator('#search-clear')).toBeVisible();
  await app.locator('#search-clear').click();
  await expect(app.locator('#search-input')).toHaveValue('');
  await expect(app.locator('#search-clear')).toBeHidden();

  await expect(app.locator('#sb-coords')).toHaveText('—');
  await expect(app.locator('#sb-mode')).toHaveText('Навигация');
  await expect(app.locator('#sb-layer')).toHaveText('OpenStreetMap');
  await expect(app.locator('#statusbar')).toContainText('Velmora · v0.9.13');
  await expect(app).toHaveTitle('🧭 Velmora Desktop v0.9.13');
  for (const id of ['race-report-panel', 'ruler-panel', 'ctx-menu', 'ctx-menu-track', 'ctx-menu-map', 'live-sidebar', 'live-message-preview', 'polygon-toolbar', 'toast']) {
    await expect(app.locator(`#${id}`)).toBeHidden();
  }
  expect(await app.evaluate(() => performance.getEntriesByName('vmd-ready').length)).toBe(1);
  // Every pinned library passed its integrity check and ran.
  await app.waitForFunction(() => 'L' in window && 'initSqlJs' in window && 'Chart' in window);

  // The toolbar fits in one row and the page never scrolls sideways.
  const fits = await app.evaluate(() => {
    const tb = document.getElementById('toolbar')!;
    return tb.scrollWidth <= tb.clientWidth && document.documentElement.scrollWidth <= window.innerWidth;
  });
  expect(fits).toBe(true);
  await app.screenshot({ path: path.join(testOutputDir(), 'main-window.png') });
});

test('size steps: 1000 px hides the sync button and the offline text; 900 px also ruler and routing', async ({ app }) => {
  const sync = app.locator('button[title="Облачная синхронизация"]');
  const offline = app.locator('button[title="Офлайн карты — скачать и загрузить (D)"]');
  const ruler = app.locator('#btn-ruler');
  const routing = app.locator('#btn-routing');

  await app.setViewportSize({ width: 1700, height: 900 });
  await expect(sync).toBeVisible();
  await expect(offline.locator('.tb-text')).toBeVisible();

  await app.setViewportSize({ width: 1000, height: 700 });
  await expect(sync).toBeHidden();
  await expect(offline).toBeVisible();
  await expect(offline.locator('.tb-text')).toBeHidden();
  await expect(app.locator('#btn-live .tb-text')).toBeHidden();
  await expect(ruler).toBeVisible();
  await expect(routing).toBeVisible();
  await expect(app.locator('#toolbar')).toHaveCSS('height', '42px');

  await app.setViewportSize({ width: 900, height: 600 });
  await expect(ruler).toBeHidden();
  await expect(routing).toBeHidden();
  await expect(sync).toBeHidden();
  await expect(app.locator('#btn-map-layer')).toBeVisible();
  const right = await app.locator('#btn-map-layer').evaluate((el) => el.getBoundingClientRect().right);
  expect(right).toBeLessThanOrEqual(900);
  await app.screenshot({ path: path.join(testOutputDir(), 'main-window-900.png') });
});

test('a stored light theme is on the first paint, before any body script', async ({ page }) => {
  await openApp(page);
  await page.evaluate(() => localStorage.setItem('vmd-theme', 'light'));
  await page.addInitScript(() => {
    // Read the page as soon as the body exists; the parser runs no body script before this.
    new MutationObserver((_, observer) => {
      if (!document.body) return;
      observer.disconnect();
      (window as unknown as { __firstPaint: unknown }).__firstPaint = {
        theme: document.documentElement.getAttribute('data-theme'),
        token: getComputedStyle(document.documentElement).getPropertyValue('--bg-base').trim(),
        body: getComputedStyle(document.body).backgroundColor,
        bodyScriptsRan: 'app' in window || performance.getEntriesByName('vmd-ready').length > 0,
      };
    }).observe(document, { childList: true, subtree: true });
  });
  await page.reload();
  await expect.poll(() => page.evaluate(() => typeof window.app)).toBe('object');
  const first = await page.evaluate(() => (window as unknown as { __firstPaint: unknown }).__firstPaint);
  expect(first).toEqual({ theme: 'light', token: '#f0f2f5', body: 'rgb(240, 242, 245)', bodyScriptsRan: false });
  await expect(page.locator('#toolbar')).toHaveCSS('background-color', 'rgb(255, 255, 255)');
});
