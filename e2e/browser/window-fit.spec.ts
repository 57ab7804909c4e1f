// The track and route windows at every size step of the main window, with long lists: each window
// stays inside the main window, the lists scroll, and no button is squeezed or cut. Nothing here
// depends on font metrics: every button is compared with its own natural size.
import type { Page } from '@playwright/test';
import { expect, nextFrames, test } from './fixtures';

const SIZES = [
  { width: 1280, height: 800 },
  { width: 1024, height: 700 },
  { width: 950, height: 650 },
  { width: 900, height: 600 },
];

/** Forty tracks and thirty routes of three checkpoints. */
async function manyTracksAndRoutes(page: Page) {
  await page.evaluate(() => {
    const line = (i: number, n: number) => Array.from({ length: n }, (_, k) => ({ lat: 55 + i * 0.01, lng: 37 + k * 0.01 }));
    window.app.applyState({
      version: 1,
      tracks: Array.from({ length: 40 }, (_, i) => ({ id: i + 1, name: `Трек ${i + 1}`, points: line(i, 4) })),
      routes: Array.from({ length: 30 }, (_, i) => ({ id: i + 1, name: `Маршрут ${i + 1}`, points: line(i, 3), labels: ['A', 'B', 'C'] })),
    });
  });
}

/** Buttons of a window that do not keep the size they have outside any layout, or cut their text. */
async function squeezedButtons(page: Page, windowId: string): Promise<string[]> {
  return page.locator(`#${windowId}`).evaluate((win) => {
    const bad: string[] = [];
    for (const button of win.querySelectorAll<HTMLElement>('button')) {
      if (!button.offsetParent) continue;
      const probe = button.cloneNode(true) as HTMLElement;
      probe.style.cssText = 'position: fixed; left: 0; top: 0; width: auto; visibility: hidden';
      win.appendChild(probe);
      const natural = probe.getBoundingClientRect().height;
      probe.remove();
      const rect = button.getBoundingClientRect();
      if (rect.height + 0.5 < natural || button.scrollWidth > button.clientWidth || button.scrollHeight > button.clientHeight) {
        bad.push(`${button.textContent!.trim()}: ${rect.width}×${rect.height}, natural height ${natural}`);
      }
    }
    return bad;
  });
}

async function expectInside(page: Page, windowId: string) {
  const { width, height } = page.viewportSize()!;
  const r = (await page.locator(`#${windowId}`).boundingBox())!;
  expect(r.x, `${windowId} left`).toBeGreaterThanOrEqual(0);
  expect(r.y, `${windowId} top`).toBeGreaterThanOrEqual(0);
  expect(r.x + r.width, `${windowId} right`).toBeLessThanOrEqual(width);
  expect(r.y + r.height, `${windowId} bottom`).toBeLessThanOrEqual(height);
}

const scrolls = (page: Page, listId: string) => page.locator(`#${listId}`).evaluate((el) => {
  // The list itself or the window body around it takes the overflow.
  const body = el.closest('.modal-body')!;
  return el.scrollHeight > el.clientHeight || body.scrollHeight > body.clientHeight;
});

for (const size of SIZES) {
  test(`track and route windows fit a ${size.width} × ${size.height} window with long lists`, async ({ app }) => {
    await app.setViewportSize(size);
    await manyTracksAndRoutes(app);
    await app.evaluate(() => window.app.openModal('modal-tracks'));
    await app.locator('#track-list .trk-row .trk-meta').first().click();
    await expect(app.locator('#track-props')).toBeVisible();
    // A route being built shows the build panel in the route window.
    await app.evaluate(() => window.app.startNewRoute());
    await app.evaluate(() => window.app.openModal('modal-routes'));
    await expect(app.locator('#route-build-panel')).toBeVisible();

    for (const [win, list] of [
      ['modal-tracks-win', 'track-list'],
      ['modal-routes-win', 'route-list'],
    ]) {
      await expectInside(app, win);
      expect(await squeezedButtons(app, win), win).toEqual([]);
      expect(await scrolls(app, list), list).toBe(true);
    }
    for (const name of ['Race Report', '+ Новый трек', '+ Новый маршрут']) await expect(app.getByRole('button', { name, exact: true })).toBeVisible();
  });
}

/** Resizes the page and lets its rendering steps run, which dispatch the resize event the windows follow. */
async function resizeTo(page: Page, size: { width: number; height: number }) {
  await page.setViewportSize(size);
  await nextFrames(page);
}

test('an open window moves back inside when the main window shrinks; one that fits stays where it was put', async ({ app }) => {
  await app.setViewportSize({ width: 1280, height: 800 });
  await app.evaluate(() => window.app.openModal('modal-routes'));
  await expectInside(app, 'modal-routes-win');
  // Within one size step (the panel keeps its size) and across steps.
  for (const size of [{ width: 1100, height: 800 }, { width: 900, height: 600 }]) {
    await resizeTo(app, size);
    await expectInside(app, 'modal-routes-win');
  }
  // Dragged to the left, it is left alone by a resize it still fits in.
  const h = (await app.locator('#modal-routes-win .modal-header').boundingBox())!;
  await app.mouse.move(h.x + 60, h.y + 10);
  await app.mouse.down();
  await app.mouse.move(h.x - 240, h.y + 60, { steps: 4 });
  await app.mouse.up();
  const dragged = (await app.locator('#modal-routes-win').boundingBox())!;
  await resizeTo(app, { width: 950, height: 650 });
  const after = (await app.locator('#modal-routes-win').boundingBox())!;
  expect([after.x, after.y]).toEqual([dragged.x, dragged.y]);
});
