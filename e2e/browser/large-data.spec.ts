// Large data in the document: a long waypoint table holds only the rows in view, yet selection,
// deletion and scrolling act on every row.
import { expect, test } from './fixtures';

test('a table of 1,000 waypoints renders a slice; select all deletes all; scrolling reaches the last row', async ({ app: page }) => {
  await page.evaluate(() => {
    const waypoints = [];
    for (let i = 0; i < 1000; i++) {
      waypoints.push({ id: `w${i}`, lat: 55 + (i % 40) * 0.01, lng: 37 + Math.floor(i / 40) * 0.01, name: `Т${i + 1}`, icon: '⬤', color: '#df7a4a', radius: 0, num: i + 1, setId: 1 });
    }
    window.app.applyState({ version: 1, waypointSets: [{ id: 1, name: 'Набор', visible: true }], activeSetId: 1, waypoints });
    window.app.openModal('modal-wpts');
  });
  const rows = page.locator('#wpt-table-body .wpt-row');
  await expect(rows.first()).toContainText('Т1');
  expect(await rows.count()).toBeLessThan(300);

  // a tick on a rendered row survives scrolling it out of the document and back
  await rows.nth(2).locator('.wpt-row-check').check();
  const scroller = page.locator('#modal-wpts .modal-body');
  await scroller.evaluate((el) => (el.scrollTop = el.scrollHeight));
  await expect(page.locator('#wpt-table-body .wpt-row').last()).toContainText('Т1000');
  await scroller.evaluate((el) => (el.scrollTop = 0));
  await expect(rows.nth(2).locator('.wpt-row-check')).toBeChecked();

  // the bulk edit takes the one ticked row, rendered or not
  await scroller.evaluate((el) => (el.scrollTop = el.scrollHeight));
  await page.evaluate(() => window.app.toggleBulkEditPanel(true));
  await page.fill('#wpt-bulk-radius', '77');
  await page.evaluate(() => window.app.applyBulkEdit());
  await expect(page.locator('#toast')).toHaveText('Изменено 1 точек');

  await page.evaluate(() => window.app.selectAllWaypoints(true));
  await page.evaluate(() => window.app.deleteSelectedWaypoints());
  await expect(page.locator('#toast')).toHaveText('Удалено 1000 точек');
  expect((await page.evaluate(() => window.app.getWaypointsStatus())).waypoints).toHaveLength(0);
});
