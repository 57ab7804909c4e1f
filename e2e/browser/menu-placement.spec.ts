// The three context menus opened by real right-clicks at every edge and corner of the map, in the
// largest and the smallest window: each stays inside the window, pulled back from an edge by its
// measured size but never by less than its reserve. Expectations come from the menu's own rect,
// so the fonts of the machine do not matter.
import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';

type MenuCase = { kind: 'map' | 'waypoint' | 'track'; id: string; reserve: { width: number; height: number } };

const MENUS: MenuCase[] = [
  { kind: 'map', id: 'ctx-menu-map', reserve: { width: 220, height: 340 } },
  { kind: 'waypoint', id: 'ctx-menu', reserve: { width: 220, height: 340 } },
  { kind: 'track', id: 'ctx-menu-track', reserve: { width: 220, height: 260 } },
];

const WINDOWS = [
  { width: 1280, height: 800 },
  { width: 900, height: 600 },
];

/**
 * Page points at the four corners and the middles of the four edges of the map, a few pixels in
 * (on the left far enough to miss the zoom buttons and the scale bar).
 */
async function edgePoints(page: Page): Promise<Array<{ name: string; x: number; y: number }>> {
  const box = (await page.locator('#map').boundingBox())!;
  const left = box.x + 130;
  const right = box.x + box.width - 3;
  const top = box.y + 3;
  const bottom = box.y + box.height - 3;
  const midX = Math.round(box.x + box.width / 2);
  const midY = Math.round(box.y + box.height / 2);
  return [
    { name: 'top-left', x: left, y: top },
    { name: 'top', x: midX, y: top },
    { name: 'top-right', x: right, y: top },
    { name: 'right', x: right, y: midY },
    { name: 'bottom-right', x: right, y: bottom },
    { name: 'bottom', x: midX, y: bottom },
    { name: 'bottom-left', x: left, y: bottom },
    { name: 'left', x: left, y: midY },
  ];
}

/** Right-clicks a point and checks where the menu went. */
async function expectPlaced(page: Page, menu: MenuCase, at: { name: string; x: number; y: number }) {
  await page.evaluate(() => window.app.closeCtxMenu());
  await page.mouse.click(at.x, at.y, { button: 'right' });
  const el = page.locator(`#${menu.id}`);
  await expect(el, at.name).toBeVisible();
  const { width: W, height: H } = page.viewportSize()!;
  const rect = (await el.boundingBox())!;
  const expectedLeft = Math.max(0, Math.floor(Math.min(at.x, W - Math.max(menu.reserve.width, rect.width))));
  const expectedTop = Math.max(0, Math.floor(Math.min(at.y, H - Math.max(menu.reserve.height, rect.height))));
  expect([rect.x, rect.y], at.name).toEqual([expectedLeft, expectedTop]);
  expect(rect.x + rect.width, at.name).toBeLessThanOrEqual(W);
  expect(rect.y + rect.height, at.name).toBeLessThanOrEqual(H);
  // The whole menu is usable: nothing cut off inside it.
  expect(await el.evaluate((m) => m.scrollHeight <= m.clientHeight), at.name).toBe(true);
}

for (const size of WINDOWS) {
  for (const menu of MENUS) {
    test(`${menu.kind} menu stays inside a ${size.width} × ${size.height} window at every edge and corner`, async ({ app }) => {
      await app.setViewportSize(size);
      const points = await edgePoints(app);
      if (menu.kind === 'waypoint') {
        await app.keyboard.press('w');
        for (const [i, p] of points.entries()) {
          await app.mouse.click(p.x, p.y);
          await expect(app.locator('#toast')).toHaveText(`Добавлена точка wp${i + 1}`);
        }
        await app.keyboard.press('Escape');
      } else if (menu.kind === 'track') {
        await app.keyboard.press('t');
        for (const p of points) await app.mouse.click(p.x, p.y);
        await app.evaluate(() => window.app.finishTrackDraw());
        await expect.poll(async () => (await app.evaluate(() => window.app.getTracksStatus())).tracks[0]?.points).toBe(points.length);
        // The track window opened by the finished track covers the left of the map.
        await app.evaluate(() => window.app.closeAllModals());
      }
      for (const p of points) await expectPlaced(app, menu, p);
    });
  }
}
