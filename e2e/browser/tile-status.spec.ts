// With the tile server unreachable the status bar says why the map is empty: once, quietly, and
// only until tiles load again or another base layer is chosen.
import type { Page, Route } from '@playwright/test';
import { expect, openApp, test } from './fixtures';
import { addresses } from '../support/map-helpers';

const NOTICE = '⚠ Нет связи с сервером карты — тайлы не загружаются';

interface TileRules {
  refuse: RegExp;
  hold?: RegExp;
}

/**
 * Routes every tile request by its role (the first path segment): roles matching `refuse` get
 * "connection refused", those matching `hold` are never answered, the rest reach the loopback tile
 * server. The rules may be changed while the page runs.
 */
async function routeTiles(page: Page, rules: TileRules) {
  await page.route(`${addresses.tiles}/**`, (route: Route) => {
    const role = new URL(route.request().url()).pathname.split('/')[1] ?? '';
    if (rules.refuse.test(role)) return route.abort('connectionrefused');
    if (rules.hold?.test(role)) return; // left pending
    return route.continue();
  });
}

/** Counts the image load failures in the page from now on (capture phase: before the map hears of them). */
async function countImageErrors(page: Page): Promise<() => Promise<number>> {
  await page.evaluate(() => {
    const w = window as unknown as { __imageErrors: number };
    w.__imageErrors = 0;
    document.addEventListener('error', (e) => e.target instanceof HTMLImageElement && w.__imageErrors++, true);
  });
  return () => page.evaluate(() => (window as unknown as { __imageErrors: number }).__imageErrors);
}

async function start(page: Page) {
  await page.addInitScript(() => localStorage.setItem('vmd-onboarding-done', '1'));
  await openApp(page);
}

/** Counts the writes to the notice field from now on. */
async function countNoticeWrites(page: Page): Promise<() => Promise<number>> {
  await page.evaluate(() => {
    const w = window as unknown as { __noticeWrites: number };
    w.__noticeWrites = 0;
    new MutationObserver((records) => (w.__noticeWrites += records.length)).observe(document.getElementById('sb-tiles')!, {
      childList: true,
      attributes: true,
      characterData: true,
      subtree: true,
    });
  });
  return () => page.evaluate(() => (window as unknown as { __noticeWrites: number }).__noticeWrites);
}

test('no connection to the tile server: the status bar says so once and clears when tiles load', async ({ page }) => {
  const rules: TileRules = { refuse: /./ };
  await routeTiles(page, rules);
  await start(page);
  const notice = page.locator('#sb-tiles');
  await expect(notice).toHaveText(NOTICE);
  await expect(notice).toBeVisible();
  // Quietly: no toast about it.
  await expect(page.locator('#toast')).not.toContainText('Нет связи');

  // More failing tiles elsewhere do not write it again.
  const writes = await countNoticeWrites(page);
  const errors = await countImageErrors(page);
  await page.evaluate(() => window.app.setMapView(56.3, 38.5, 11));
  await expect.poll(errors).toBeGreaterThanOrEqual(8);
  expect(await writes()).toBe(0);
  await expect(notice).toBeVisible();

  // The connection is back: the next tile that loads clears the notice.
  rules.refuse = /^$/;
  await page.evaluate(() => window.app.setMapView(55.75, 37.62, 12));
  await expect(page.locator('#map .leaflet-tile-loaded').first()).toBeAttached();
  await expect(notice).toBeHidden();
});

test('the notice belongs to the base layer: a switch clears it, and the new layer counts afresh', async ({ page }) => {
  // OpenStreetMap's tiles are refused; OpenTopoMap's stay unanswered, so only the switch can clear.
  await routeTiles(page, { refuse: /^(osm-[abc]|cat-osm)$/, hold: /^(openTopoMap-[abc]|cat-topo)$/ });
  await start(page);
  const notice = page.locator('#sb-tiles');
  await expect(notice).toHaveText(NOTICE);
  await page.evaluate(() => window.app.setLayer('OpenTopoMap'));
  await expect(page.locator('#sb-layer')).toHaveText('OpenTopoMap');
  await expect(notice).toBeHidden();
  // Back on the refused layer it comes again.
  await page.evaluate(() => window.app.setLayer('OpenStreetMap'));
  await expect(notice).toHaveText(NOTICE);
});
