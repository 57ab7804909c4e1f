// The offline maps window in a plain browser: its layout, and every way of adding or listing maps
// refused with its message (there is no host to hold the maps folder).
import { expect, test } from './fixtures';

async function dropOn(page: import('@playwright/test').Page, selector: string, name: string) {
  await page.evaluate(
    ([target, fileName]) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array([1, 2, 3])], fileName));
      const el = document.querySelector(target)!;
      el.dispatchEvent(new DragEvent('dragover', { bubbles: true, cancelable: true, dataTransfer: transfer }));
      el.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: transfer }));
    },
    [selector, name] as const,
  );
}

test('the window: three tabs, the empty list, the drop zone and the format lines', async ({ app }) => {
  await app.locator('.tb-btn-offline').click();
  const win = app.locator('#modal-offline-win');
  await expect(win).toBeVisible();
  await expect(win.locator('.modal-title')).toHaveText('📦 Офлайн карты');
  await expect(win.locator('.tab-btn')).toHaveText(['Мои карты', 'Скачать', 'Загрузить файл']);
  await expect(app.locator('#toast')).toHaveText('Рабочая папка недоступна');
  await expect(app.locator('#offline-maps-empty')).toBeVisible();
  await expect(app.locator('#offline-maps-empty')).toHaveText(/Офлайн карты не найдены\s*Скачайте карту через «⬇ Скачать» или загрузите \.sqlitedb файл/);
  await expect(win.getByRole('button', { name: '🔄 Обновить список' })).toBeVisible();

  await win.locator('.tab-btn', { hasText: 'Загрузить файл' }).click();
  const zone = app.locator('#offline-map-dropzone');
  await expect(zone).toBeVisible();
  await expect(zone).toHaveText(/📂\s*Нажмите, выберите файл или перетащите сюда\s*\.sqlitedb · \.mbtiles · \.rmap/);
  await expect(win.locator('.offline-formats > div')).toHaveText([
    'Поддерживаемые форматы:',
    '.sqlitedb — RMaps / Locus Maps',
    '.mbtiles — стандарт MBTiles',
    '.rmap — OziExplorer растровые карты',
    'После загрузки карта появится в списке "Мои карты" и будет доступна в переключателе слоёв',
  ]);
  await zone.click();
  await expect(app.locator('#toast')).toHaveText('Выбор файлов карт доступен только в desktop-приложении');
});

test('dropped map files are refused without the host; other files keep their own flow', async ({ app }) => {
  await app.locator('.tb-btn-offline').click();
  await app.locator('#modal-offline .tab-btn', { hasText: 'Загрузить файл' }).click();
  await dropOn(app, '#offline-map-dropzone', 'area.mbtiles');
  await expect(app.locator('#toast')).toHaveText('Перетаскивание карт доступно только в desktop-приложении');
  await dropOn(app, '#offline-map-dropzone', 'notes.txt');
  await expect(app.locator('#toast')).toHaveText('Перетащите .sqlitedb, .mbtiles или .rmap');
  await app.evaluate(() => window.app.closeModal('modal-offline'));
  await dropOn(app, '#map', 'Карта.SQLITEDB');
  await expect(app.locator('#toast')).toHaveText('Перетаскивание карт доступно только в desktop-приложении');
  await dropOn(app, '#map', 'data.txt');
  await expect(app.locator('#toast')).toHaveText('Формат не поддерживается: .txt');
});
