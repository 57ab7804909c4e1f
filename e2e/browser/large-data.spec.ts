// Large data in the document: a long waypoint table holds only the rows in view, yet selection,
// deletion and scrolling act on every row.
import type { Page } from '@playwright/test';
import { expect, hoverUntilShown, showWaypointGrid, test } from './fixtures';

/** 1,000 waypoints Т1…Т1000 in one set, the waypoint window open. */
function openTableOf1000(page: Page): Promise<void> {
  return page.evaluate(() => {
    const waypoints = [];
    for (let i = 0; i < 1000; i++) {
      waypoints.push({ id: `w${i}`, lat: 55 + (i % 40) * 0.01, lng: 37 + Math.floor(i / 40) * 0.01, name: `Т${i + 1}`, icon: '⬤', color: '#df7a4a', radius: 0, num: i + 1, setId: 1 });
    }
    window.app.applyState({ version: 1, waypointSets: [{ id: 1, name: 'Набор', visible: true }], activeSetId: 1, waypoints });
    window.app.openModal('modal-wpts');
  });
}

test('a table of 1,000 waypoints renders a slice; select all deletes all; scrolling reaches the last row', async ({ app: page }) => {
  await openTableOf1000(page);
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

test('a long waypoint table opened again where it was scrolled shows the rows there, with the scroll bar of all rows', async ({ app: page }) => {
  await openTableOf1000(page);
  const rows = page.locator('#wpt-table-body .wpt-row');
  await expect(rows.first()).toContainText('Т1');
  const scroller = page.locator('#modal-wpts .modal-body');
  const height = await scroller.evaluate((el) => el.scrollHeight);
  await scroller.evaluate((el) => (el.scrollTop = el.scrollHeight));
  await expect(rows.last()).toContainText('Т1000');
  await page.evaluate(() => window.app.closeModal('modal-wpts'));
  await page.evaluate(() => window.app.openModal('modal-wpts'));
  await expect(rows.last()).toContainText('Т1000');
  expect(await rows.count()).toBeLessThan(300);
  expect(Math.abs((await scroller.evaluate((el) => el.scrollHeight)) - height)).toBeLessThan(30);
});

test('a 5,000-point track: markers kept across a pan still show their tooltip; the line in pieces reverses and splits as one track', async ({ app: page }) => {
  const id = await page.evaluate(() => {
    const points = [];
    for (let i = 0; i < 5000; i++) points.push({ lat: 55.7 + i * 0.00002, lng: 37.6 + i * 0.00003 });
    return window.app.createTrackFromPoints(points, 'Длинный');
  });
  const track = async () => (await page.evaluate(() => window.app.getTracksStatus())).tracks.find((t) => t.id === id)!;
  await page.evaluate(() => window.app.setMapView(55.725, 37.6375, 17, false));
  const before = (await track()).markers;
  expect(before).toBeGreaterThan(0);
  // a small pan: the point at the centre keeps its marker, which still answers the pointer
  await page.evaluate(() => window.app.setMapView(55.7251, 37.6376, 17, false));
  expect((await track()).markers).toBeGreaterThan(0);
  const box = (await page.locator('#map').boundingBox())!;
  const p = (await page.evaluate((i) => window.app.trackPointPixel(i, 1250), id))!;
  const tip = page.locator('.leaflet-tooltip.track-point-tooltip');
  await hoverUntilShown(page, box.x + p.x, box.y + p.y, tip, 40);
  await expect(tip).toContainText('Точка #1251 из 5000');

  // reversing turns the whole line, across its pieces
  await page.evaluate((i) => window.app.selectTrackById(i), id);
  await page.evaluate(() => window.app.reverseSelectedTrack());
  const first = await page.evaluate((i) => window.app.collectState().tracks.find((t: { id: number }) => t.id === i)!.points[0], id);
  expect(first.lat).toBeCloseTo(55.7 + 4999 * 0.00002, 9);
  expect((await track()).lineShown).toBe(true);

  // splitting in the middle of the second piece gives two tracks that meet there
  await page.evaluate(() => window.app.startTrackEdit());
  await page.evaluate(() => window.app.closeModal('modal-tracks'));
  await page.evaluate(() => window.app.setMapView(55.7 + 2499 * 0.00002, 37.6 + 2499 * 0.00003, 17, false));
  const m = (await page.evaluate((i) => window.app.trackPointPixel(i, 2500), id))!;
  await page.mouse.click(box.x + m.x, box.y + m.y);
  // markers 3 px apart overlap: the one drawn on top (a neighbour) may take the click
  await expect.poll(async () => (await page.evaluate(() => window.app.getTracksStatus())).editSelected).not.toBeNull();
  const at = (await page.evaluate(() => window.app.getTracksStatus())).editSelected!;
  expect(Math.abs(at - 2500)).toBeLessThanOrEqual(3);
  await page.evaluate(() => window.app.splitSelectedTrackPoint());
  const counts = (await page.evaluate(() => window.app.getTracksStatus())).tracks.map((t) => t.points);
  expect(counts).toEqual([at + 1, 5000 - at]);
});

test('400 waypoints drawn on one canvas: the one under the pointer is a real marker with its menu, click, drag and the lock', async ({ app: page }) => {
  // at zoom 14 the dots are about 70 px apart and never overlap
  await showWaypointGrid(page, 14);
  const status = () => page.evaluate(() => window.app.getWaypointsStatus());
  const one = async (num: number) => (await status()).waypoints.find((w) => w.num === num)!;
  const first = await status();
  expect(first.canvas).toMatchObject({ onCanvas: true, lifted: 0 });
  expect(first.canvas.drawn).toBeGreaterThan(50);
  expect(await page.locator('.wpt-marker-icon').count()).toBe(0);
  expect(await one(211)).toMatchObject({ onMap: true, draggable: true, label: 'Т211' });

  const box = (await page.locator('#map').boundingBox())!;
  const at = async (num: number) => {
    const p = (await page.evaluate((n) => window.app.waypointPixel(n), num))!;
    return { x: box.x + p.x, y: box.y + p.y };
  };
  const icon = page.locator('.wpt-marker-icon');

  const hover = (x: number, y: number) => hoverUntilShown(page, x, y, icon);

  // hovering lifts exactly that waypoint off the canvas; its right click is the waypoint menu
  let p = await at(211);
  await hover(p.x + 4, p.y - 3);
  await expect(icon.locator('.wpt-marker-label')).toHaveText('Т211');
  await page.mouse.click(p.x + 4, p.y - 3, { button: 'right' });
  await expect(page.locator('#ctx-menu')).toBeVisible();
  await page.locator('#ctx-menu').getByText('✏️ Свойства').click();
  await expect(page.locator('#wpt-prop-name')).toHaveValue('Т211');
  await page.evaluate(() => window.app.closeAllModals());

  // leaving it puts it back on the canvas; a left click on another opens its quick rename
  await page.mouse.move(box.x + 5, box.y + box.height - 40);
  await expect(icon).toHaveCount(0);
  p = await at(232);
  await hover(p.x, p.y);
  await page.mouse.click(p.x, p.y);
  await expect(page.locator('.wpt-quick input')).toHaveValue('Т232');
  await page.keyboard.press('Escape');

  // a drag moves the waypoint and its circle
  const before = await one(232);
  p = await at(232);
  await hover(p.x, p.y);
  await page.mouse.down();
  await page.mouse.move(p.x + 30, p.y + 20, { steps: 4 });
  await page.mouse.move(p.x + 60, p.y + 40, { steps: 4 });
  await page.mouse.up();
  const moved = await one(232);
  expect(moved.lat).toBeLessThan(before.lat);
  expect(moved.lng).toBeGreaterThan(before.lng);
  expect(moved.circle).toMatchObject({ lat: moved.lat, lng: moved.lng, onMap: true });

  // locked: the lifted marker cannot be dragged, and the canvas waypoints report it too
  await page.keyboard.press('k');
  expect((await status()).waypoints.every((w) => !w.draggable)).toBe(true);
  const fixed = await one(211);
  p = await at(211);
  await hover(p.x, p.y);
  await page.mouse.down();
  await page.mouse.move(p.x + 60, p.y + 40, { steps: 6 });
  await page.mouse.up();
  expect(await one(211)).toMatchObject({ lat: fixed.lat, lng: fixed.lng });
  await page.keyboard.press('k');

  // down to a few: DOM markers again, one per waypoint
  await page.evaluate(() => {
    const state = window.app.collectState();
    window.app.applyState({ ...state, waypoints: state.waypoints.slice(0, 150) });
  });
  await expect.poll(async () => (await status()).canvas.onCanvas).toBe(false);
  await page.evaluate(() => window.app.setMapView(55.72, 37.62, 12, false));
  await expect(icon).toHaveCount(150);
});

test('a 5,000-point track at zoom 17: the drawn point under the pointer has its tooltip and takes the point menu', async ({ app: page }) => {
  const id = await page.evaluate(() => {
    const points = [];
    // about 40 px apart at zoom 17, so the pointer is over one point only
    for (let i = 0; i < 5000; i++) points.push({ lat: 55.7 + i * 0.0002, lng: 37.6 + i * 0.0003 });
    return window.app.createTrackFromPoints(points, 'Длинный');
  });
  await page.evaluate(() => window.app.setMapView(55.7 + 1250 * 0.0002, 37.6 + 1250 * 0.0003, 17, false));
  const status = () => page.evaluate(() => window.app.getTracksStatus());
  expect((await status()).tracks[0].markers).toBeGreaterThan(0);
  const box = (await page.locator('#map').boundingBox())!;
  const p = (await page.evaluate((i) => window.app.trackPointPixel(i, 1251), id))!;
  const tip = page.locator('.leaflet-tooltip.track-point-tooltip');
  await hoverUntilShown(page, box.x + p.x, box.y + p.y, tip);
  await expect(tip).toContainText('Точка #1252 из 5000');
  await page.mouse.click(box.x + p.x, box.y + p.y, { button: 'right' });
  await expect(page.locator('#ctx-menu-track')).toBeVisible();
  expect((await status()).selectedTrackId).toBe(id);
  // the menu holds a point that exists; deleting it wants the edit mode (the track is not under the tool)
  await page.locator('#ctx-menu-track').getByText('🗑 Удалить точку').click();
  await expect(page.locator('#toast')).toHaveText('Включите режим редактирования трека');
  expect((await status()).tracks[0].points).toBe(5000);
});
