// Tracks in the browser: drawing by clicks and a double click, editing (drag, insert on the line,
// delete through the point menu), split and its undo, reversing, and the large-track marker rule.
import type { Page } from '@playwright/test';
import { expect, test, zoomAfterInput } from './fixtures';

type Status = Awaited<ReturnType<Window['app']['getTracksStatus']>>;

const status = (page: Page): Promise<Status> => page.evaluate(() => window.app.getTracksStatus());
const toast = (page: Page) => page.locator('#toast');

async function mapBox(page: Page) {
  const box = await page.locator('#map').boundingBox();
  if (!box) throw new Error('no map');
  return box;
}

async function clickMap(page: Page, x: number, y: number, button: 'left' | 'right' = 'left') {
  const box = await mapBox(page);
  await page.mouse.click(box.x + x, box.y + y, { button });
}

/** Page coordinates of a track point. */
async function pointAt(page: Page, id: number, index: number) {
  const box = await mapBox(page);
  const p = await page.evaluate(([i, n]) => window.app.trackPointPixel(i, n), [id, index] as const);
  if (!p) throw new Error(`no point ${index} of track ${id}`);
  return { x: box.x + p.x, y: box.y + p.y };
}

async function pointsOf(page: Page, id: number): Promise<{ lat: number; lng: number }[]> {
  return page.evaluate((i) => {
    const state = window.app.collectState() as { tracks: { id: number; points: { lat: number; lng: number }[] }[] };
    return state.tracks.find((t) => t.id === i)?.points ?? [];
  }, id);
}

const mapZoom = (page: Page) => page.evaluate(() => window.app.getMapStatus().zoom);

async function drawFourPointTrack(page: Page, id = 1): Promise<number> {
  await page.locator('#btn-trk').click();
  await expect(toast(page)).toHaveText('✏ Рисование трека — кликайте на карту. Двойной клик — завершить');
  await expect(page.locator('#sb-mode')).toHaveText('Рисовать трек (ESC — отмена)');
  await clickMap(page, 300, 300);
  await clickMap(page, 500, 300);
  await clickMap(page, 600, 420);
  const box = await mapBox(page);
  const zoom = await mapZoom(page);
  // the first click of the double click adds its point; the second adds nothing, and the map
  // does not zoom
  await page.mouse.dblclick(box.x + 700, box.y + 450);
  expect(await zoomAfterInput(page)).toEqual({ zoom, zooming: false });
  await expect(toast(page)).toHaveText(new RegExp(`^✓ Трек сохранён: Трек ${id} · \\d+\\.\\d км$`));
  const s = await status(page);
  expect(s.mode).toBe('hand');
  expect(s.drawing).toBeNull();
  expect(s.tracks).toHaveLength(1);
  expect(s.tracks[0]).toMatchObject({ id, name: `Трек ${id}`, points: 4, lineShown: true, markers: 4, isNew: false });
  await expect(page.locator('#modal-tracks')).toHaveClass(/\bopen\b/);
  return s.tracks[0].id;
}

test('draw a track point by point and finish it with a double click; one point is not enough', async ({ app }) => {
  await app.keyboard.press('t');
  await clickMap(app, 300, 300);
  await expect(app.locator('#track-build-count')).toHaveText('Точек: 1');
  // finishing with a single point keeps drawing
  await app.evaluate(() => window.app.finishTrackDraw());
  await expect(toast(app)).toHaveText('⚠ Нужно минимум 2 точки');
  expect((await status(app)).drawing).toBe(1);
  // Escape cancels the new track: it leaves the list
  await app.keyboard.press('Escape');
  await expect(toast(app)).toHaveText('Рисование трека отменено');
  expect((await status(app)).tracks).toHaveLength(0);
  await app.evaluate(() => window.app.openModal('modal-tracks'));
  await expect(app.locator('#track-list')).toHaveText('Треков нет. Нажмите «+ Новый трек»');
  await app.evaluate(() => window.app.closeModal('modal-tracks'));

  // the cancelled track's id stays used
  const id = await drawFourPointTrack(app, 2);
  const row = app.locator('#track-list .trk-row');
  await expect(row).toHaveCount(1);
  await expect(row.locator('.trk-meta')).toHaveText(/^4 точек · \d+\.\d км$/);

  // the point tooltip, built when it opens
  await app.evaluate(() => window.app.closeModal('modal-tracks'));
  const p = await pointAt(app, id, 1);
  // the canvas checks hovering at most every 32 ms: wiggle over the point as a hand would
  const tip = app.locator('.leaflet-tooltip.track-point-tooltip');
  await expect
    .poll(async () => {
      await app.mouse.move(p.x - 1, p.y);
      await app.waitForTimeout(40);
      await app.mouse.move(p.x, p.y);
      return tip.count();
    })
    .toBe(1);
  await expect(tip).toBeVisible();
  await expect(tip).toContainText('Точка #2 из 4');
  await expect(tip).toContainText(/От старта: \d+\.\d\d км/);
  await expect
    .poll(async () => {
      await app.mouse.move(5, 400 + Math.round(Math.random() * 4));
      await app.waitForTimeout(40);
      return tip.count();
    })
    .toBe(0);

  // with the tool ended, a double click zooms the map again
  const zoom = await mapZoom(app);
  const box = await mapBox(app);
  await app.mouse.dblclick(box.x + 200, box.y + 600);
  await expect.poll(() => mapZoom(app)).toBe(zoom! + 1);
});

test('Escape cancels a drawing, and Ctrl+Z brings it back to be drawn on and finished', async ({ app }) => {
  await app.keyboard.press('t');
  await clickMap(app, 300, 300);
  await clickMap(app, 500, 300);
  await clickMap(app, 600, 420);
  await app.keyboard.press('Escape');
  await expect(toast(app)).toHaveText('Рисование трека отменено');
  expect((await status(app)).tracks).toHaveLength(0);

  await app.keyboard.press('Control+z');
  await expect(toast(app)).toHaveText('↩ Рисование трека восстановлено');
  let s = await status(app);
  expect(s).toMatchObject({ mode: 'track', drawing: 1, selectedTrackId: 1 });
  expect(s.tracks).toEqual([expect.objectContaining({ id: 1, points: 3, markers: 3, lineShown: true, isNew: true })]);
  await expect(app.locator('#sb-mode')).toHaveText('Рисовать трек (ESC — отмена)');
  await expect(app.locator('#track-build-count')).toHaveText('Точек: 3');

  await clickMap(app, 200, 500);
  const box = await mapBox(app);
  await app.mouse.dblclick(box.x + 150, box.y + 600);
  await expect(toast(app)).toHaveText(/^✓ Трек сохранён: Трек 1 · \d+\.\d км$/);
  s = await status(app);
  expect(s.tracks).toEqual([expect.objectContaining({ id: 1, points: 5, isNew: false })]);
});

test('edit a track: drag a point, insert on the line, delete a point from its menu, split and undo, reverse', async ({ app }) => {
  const id = await drawFourPointTrack(app);
  await app.locator('#track-list .trk-row').first().click();
  await expect(app.locator('#track-props')).toBeVisible();
  await app.getByRole('button', { name: '✏ Редактировать' }).click();
  await expect(toast(app)).toHaveText('Режим редактирования трека включён');
  // the window opens with the edit; move it off the points
  await app.locator('#modal-tracks .modal-close').click();
  let s = await status(app);
  expect(s.mode).toBe('trackedit');
  expect(s.tracks[0].dashArray).toBe('10 6');
  await expect(app.locator('#track-build-title')).toHaveText('✏ Редактирование трека');

  // drag point 1 down by 80 px
  const before = await pointsOf(app, id);
  const from = await pointAt(app, id, 1);
  await app.mouse.move(from.x, from.y);
  await app.mouse.down();
  await app.mouse.move(from.x + 10, from.y + 40, { steps: 4 });
  await app.mouse.move(from.x + 20, from.y + 80, { steps: 4 });
  await app.mouse.up();
  const dragged = await pointsOf(app, id);
  expect(dragged[1].lat).toBeLessThan(before[1].lat - 0.001);
  expect(dragged[0]).toEqual(before[0]);
  expect((await status(app)).editSelected).toBe(1);

  // insert on the middle of the first segment: the new point comes at index 1
  const a = await pointAt(app, id, 0);
  const b = await pointAt(app, id, 1);
  await app.mouse.click((a.x + b.x) / 2, (a.y + b.y) / 2);
  await expect(toast(app)).toHaveText('Точка вставлена в трек');
  s = await status(app);
  expect(s.tracks[0].points).toBe(5);
  expect(s.editSelected).toBe(1);
  await expect(app.locator('#track-build-delete')).toHaveText('🗑 Удалить точку #2');
  await expect(app.locator('#track-build-split')).toHaveText('✂ Разбить по #2');

  // delete point 3 through its menu
  const p3 = await pointAt(app, id, 3);
  await app.mouse.click(p3.x, p3.y, { button: 'right' });
  await expect(app.locator('#ctx-menu-track')).toBeVisible();
  await expect(app.locator('#ctx-menu-map')).toBeHidden();
  await app.locator('#ctx-menu-track').getByText('🗑 Удалить точку').click();
  await expect(toast(app)).toHaveText('Точка трека удалена');
  expect((await status(app)).tracks[0].points).toBe(4);

  // split at point 2 from the menu: two tracks sharing that point
  const p2 = await pointAt(app, id, 2);
  await app.mouse.click(p2.x, p2.y, { button: 'right' });
  await app.locator('#ctx-menu-track').getByText('✂️ Разбить трек здесь').click();
  await expect(toast(app)).toHaveText('Трек разбит на "Трек 1 (1)" и "Трек 1 (2)"');
  s = await status(app);
  expect(s.mode).toBe('hand');
  expect(s.editing).toBeNull();
  expect(s.tracks.map((t) => [t.name, t.points])).toEqual([
    ['Трек 1 (1)', 3],
    ['Трек 1 (2)', 2],
  ]);
  await app.locator('.tb-label[title="Список треков"]').click();
  await expect(app.locator('#track-list .trk-row')).toHaveCount(2);
  await expect(app.locator('#track-list .trk-row.selected .trk-name')).toHaveValue('Трек 1 (1)');
  await app.locator('#modal-tracks .modal-close').click();

  // undo brings back the one track, in its list position, drawn again
  await app.keyboard.press('Control+z');
  s = await status(app);
  expect(s.tracks.map((t) => [t.id, t.name, t.points, t.lineShown])).toEqual([[id, 'Трек 1', 4, true]]);
  await app.locator('.tb-label[title="Список треков"]').click();
  await expect(app.locator('#track-list .trk-row')).toHaveCount(1);
  await expect(app.locator('#track-list .trk-name')).toHaveValue('Трек 1');

  // reverse: first and last swap
  const beforeReverse = await pointsOf(app, id);
  await app.locator('#track-list .trk-row').first().click();
  await app.getByRole('button', { name: '⇄ Развернуть' }).click();
  await expect(toast(app)).toHaveText('Трек развёрнут');
  expect(await pointsOf(app, id)).toEqual([...beforeReverse].reverse());
});

test('a menu on a point that was removed meanwhile answers that it is gone; the lock refuses deletion', async ({ app }) => {
  const id = await drawFourPointTrack(app);
  await app.locator('#track-list .trk-row').first().click();
  await app.getByRole('button', { name: '✏ Редактировать' }).click();
  await app.locator('#modal-tracks .modal-close').click();
  const p3 = await pointAt(app, id, 3);
  await app.mouse.click(p3.x, p3.y, { button: 'right' });
  await app.evaluate(() => window.app.toggleLock());
  await app.locator('#ctx-menu-track').getByText('🗑 Удалить точку').click();
  await expect(toast(app)).toHaveText('Включите режим редактирования трека');
  expect((await status(app)).tracks[0].points).toBe(4);
  await app.evaluate(() => window.app.toggleLock());
  // the menu's point is gone after the track was deleted
  await app.mouse.click(p3.x, p3.y, { button: 'right' });
  await app.evaluate((i) => window.app.deleteTrackById(i), id);
  await app.locator('#ctx-menu-track').evaluate((m) => ((m as HTMLElement).hidden = false));
  await app.locator('#ctx-menu-track').getByText('✂️ Разбить трек здесь').click();
  await expect(toast(app)).toHaveText('Точка трека уже недоступна');
});

test('a 601-point track shows markers only from zoom 15, and only around the viewport; 600 points show all', async ({ app }) => {
  const ids = await app.evaluate(() => {
    const line = (n: number, lat0: number) => Array.from({ length: n }, (_, i) => ({ lat: lat0, lng: 37 + i * 0.001 }));
    return [window.app.createTrackFromPoints(line(600, 55.7), 'Шестьсот'), window.app.createTrackFromPoints(line(601, 55.701), 'Большой')];
  });
  await app.evaluate(() => window.app.setMapView(55.7005, 37.3, 12, false));
  let s = await status(app);
  expect(s.tracks.map((t) => [t.id, t.points, t.markers])).toEqual([
    [ids[0], 600, 600],
    [ids[1], 601, 0],
  ]);
  await app.evaluate(() => window.app.openModal('modal-tracks'));
  await expect(app.locator('#track-list .trk-row').nth(1).locator('.trk-tag')).toHaveText('точки с z15');
  // a name from a file is plain text in the list
  await app.evaluate(() => window.app.createTrackFromPoints([{ lat: 55, lng: 37 }, { lat: 55.1, lng: 37 }], '<img src=x onerror="window.__hit=1">'));
  await app.evaluate(() => window.app.openModal('modal-tracks'));
  await expect(app.locator('#track-list .trk-name').nth(2)).toHaveValue('<img src=x onerror="window.__hit=1">');
  await expect(app.locator('#track-list img')).toHaveCount(0);

  await app.evaluate(() => window.app.setMapView(55.7005, 37.3, 15, false));
  await expect.poll(async () => (await status(app)).tracks[1].markers).toBeGreaterThan(0);
  s = await status(app);
  expect(s.tracks[0].markers).toBe(600);
  // at zoom 15 the padded view spans far fewer than 601 points of 0.001° spacing
  expect(s.tracks[1].markers).toBeLessThan(200);
  await expect(app.locator('#track-list .trk-row').nth(1).locator('.trk-tag')).toHaveText('точки по экрану');

  // moving along the line brings other markers
  await app.evaluate(() => window.app.setMapView(55.7005, 37.55, 15, false));
  await expect.poll(async () => (await status(app)).tracks[1].markers).toBeGreaterThan(0);
  await app.evaluate(() => window.app.setMapView(55.7005, 37.3, 14, false));
  await expect.poll(async () => (await status(app)).tracks[1].markers).toBe(0);
});
