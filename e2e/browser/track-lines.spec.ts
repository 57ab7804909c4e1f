// Track lines as drawn on their canvas: the pixels where a line is and where it is not, after a
// pan, an edit and hiding, and clicks that find the line in any of its pieces.
import type { Page } from '@playwright/test';
import { expect, nextFrames, test, trackLineAt as lineAt } from './fixtures';


async function mapBox(page: Page) {
  const box = await page.locator('#map').boundingBox();
  if (!box) throw new Error('no map');
  return box;
}

/** Page position of a track point. */
async function pointAt(page: Page, id: number, index: number) {
  const box = await mapBox(page);
  const p = await page.evaluate(([i, n]) => window.app.trackPointPixel(i, n), [id, index] as const);
  if (!p) throw new Error(`no point ${index} of track ${id}`);
  return { x: box.x + p.x, y: box.y + p.y };
}

/** Darkest-covered pixel near a position (the line is 3 px wide; a rounded point may sit a pixel off). */
async function lineNear(page: Page, at: { x: number; y: number }): Promise<number[]> {
  let best = [0, 0, 0, 0];
  for (const [dx, dy] of [[0, 0], [1, 0], [-1, 0], [0, 1], [0, -1]]) {
    const px = await lineAt(page, { x: at.x + dx, y: at.y + dy });
    if (px[3] > best[3]) best = px;
  }
  return best;
}

/** The track's colour as RGB. */
async function colorOf(page: Page, id: number): Promise<number[]> {
  const hex = await page.evaluate((i) => (window.app.collectState() as { tracks: { id: number; color: string }[] }).tracks.find((t) => t.id === i)!.color, id);
  return [1, 3, 5].map((k) => parseInt(hex.slice(k, k + 2), 16));
}

test('a long line is drawn where its points are in every piece, nowhere beside it, and is clicked as one track', async ({ app: page }) => {
  const id = await page.evaluate(() => {
    const points = [];
    // three pieces of the line, bending so that no simplification drops them
    for (let i = 0; i < 5000; i++) points.push({ lat: 55.7 + i * 0.00002, lng: 37.6 + i * 0.00003 + 0.002 * Math.sin(i / 400) });
    return window.app.createTrackFromPoints(points, 'Длинный', { pointSize: 0 });
  });
  await page.evaluate(() => window.app.setMapView(55.75, 37.675, 12, false));
  const color = await colorOf(page, id);
  for (const index of [500, 3000, 4500]) {
    const on = await pointAt(page, id, index);
    const px = await lineNear(page, on);
    expect(px[3]).toBeGreaterThan(150);
    px.slice(0, 3).forEach((c, k) => expect(Math.abs(c - color[k])).toBeLessThanOrEqual(12));
    expect((await lineAt(page, { x: on.x + 12, y: on.y }))[3]).toBe(0);
  }

  // a click beside the line reaches the map; one on the last piece selects the track
  const last = await pointAt(page, id, 4500);
  await page.mouse.click(last.x + 12, last.y);
  expect((await page.evaluate(() => window.app.getTracksStatus())).selectedTrackId).toBeNull();
  await page.mouse.click(last.x, last.y);
  await expect(page.locator('#modal-tracks')).toHaveClass(/\bopen\b/);
  expect((await page.evaluate(() => window.app.getTracksStatus())).selectedTrackId).toBe(id);
  await page.evaluate(() => window.app.closeModal('modal-tracks'));

  // away and back: the line is where it was
  await page.evaluate(() => window.app.setMapView(56.5, 38.5, 12, false));
  expect((await lineAt(page, last))[3]).toBe(0);
  await page.evaluate(() => window.app.setMapView(55.75, 37.675, 12, false));
  expect((await lineNear(page, await pointAt(page, id, 4500)))[3]).toBeGreaterThan(150);

  // an animated zoom in: drawn again where the points are once it ends
  await page.evaluate(() => window.app.setMapView(55.75, 37.675, 13, true));
  await expect.poll(() => page.evaluate(() => window.app.getMapStatus().zoom)).toBe(13);
  await expect.poll(() => page.evaluate(() => document.getElementById('map')!.classList.contains('leaflet-zoom-anim'))).toBe(false);
  for (const index of [2600, 3400]) {
    const on = await pointAt(page, id, index);
    expect((await lineNear(page, on))[3]).toBeGreaterThan(150);
    expect((await lineAt(page, { x: on.x + 12, y: on.y }))[3]).toBe(0);
  }
  await page.evaluate(() => window.app.setMapView(55.75, 37.675, 12, false));

  // hidden: gone, while another line in view stays
  const other = await page.evaluate(() => window.app.createTrackFromPoints([{ lat: 55.74, lng: 37.55 }, { lat: 55.76, lng: 37.56 }, { lat: 55.74, lng: 37.57 }], 'Рядом'));
  await page.evaluate((i) => window.app.toggleTrackVisible(i), id);
  expect((await lineNear(page, await pointAt(page, id, 4500)))[3]).toBe(0);
  expect((await lineNear(page, await pointAt(page, id, 500)))[3]).toBe(0);
  expect((await lineNear(page, await pointAt(page, other, 1)))[3]).toBeGreaterThan(150);
});

test('after an edit moves a point the line is drawn at its new place only, also after a pan back', async ({ app: page }) => {
  const id = await page.evaluate(() =>
    window.app.createTrackFromPoints([{ lat: 55.7, lng: 37.5 }, { lat: 55.72, lng: 37.52 }, { lat: 55.7, lng: 37.54 }], 'Угол'),
  );
  await page.evaluate(() => window.app.setMapView(55.71, 37.52, 13, false));
  const a = await pointAt(page, id, 0);
  const b = await pointAt(page, id, 1);
  // on the first segment, four fifths of the way to the middle point
  const along = (p: { x: number; y: number }, q: { x: number; y: number }) => ({ x: p.x + 0.8 * (q.x - p.x), y: p.y + 0.8 * (q.y - p.y) });
  const before = along(a, b);
  expect((await lineNear(page, before))[3]).toBeGreaterThan(150);

  await page.evaluate((i) => window.app.selectTrackById(i), id);
  await page.evaluate(() => window.app.startTrackEdit());
  await page.evaluate(() => window.app.closeModal('modal-tracks'));
  await page.mouse.move(b.x, b.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y + 40, { steps: 4 });
  await page.mouse.move(b.x, b.y + 80, { steps: 4 });
  await page.mouse.up();
  await page.evaluate(() => window.app.finishTrackEdit());
  expect((await page.evaluate(() => window.app.getTracksStatus())).tracks[0].dashArray).toBeNull();

  const moved = await pointAt(page, id, 1);
  expect(moved.y).toBeGreaterThan(b.y + 60);
  expect((await lineNear(page, along(a, moved)))[3]).toBeGreaterThan(150);
  expect((await lineAt(page, before))[3]).toBe(0);
  await page.evaluate(() => window.app.setMapView(55.9, 37.9, 13, false));
  await page.evaluate(() => window.app.setMapView(55.71, 37.52, 13, false));
  expect((await lineAt(page, before))[3]).toBe(0);
  expect((await lineNear(page, along(a, moved)))[3]).toBeGreaterThan(150);
});

/** Alpha of the drawn track points under a page position, once the frames after the last change are drawn. */
async function pointsAt(page: Page, at: { x: number; y: number }): Promise<number> {
  await nextFrames(page);
  return page.evaluate(([x, y]) => {
    let best = 0;
    for (const c of document.querySelectorAll<HTMLCanvasElement>('.leaflet-vmdTrackPointCanvas-pane canvas')) {
      const r = c.getBoundingClientRect();
      if (getComputedStyle(c).visibility === 'hidden' || !c.isConnected) continue;
      if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) continue;
      const s = c.width / r.width;
      best = Math.max(best, c.getContext('2d')!.getImageData(Math.floor((x - r.left) * s), Math.floor((y - r.top) * s), 1, 1).data[3]);
    }
    return best;
  }, [at.x, at.y] as const);
}

test('the viewport points of a long track are drawn where they are after pans away and back, and not once hidden', async ({ app: page }) => {
  const id = await page.evaluate(() => {
    const points = [];
    // about 30 px apart at zoom 16, going north-east
    for (let i = 0; i < 2000; i++) points.push({ lat: 55.7 + i * 0.0002, lng: 37.6 + i * 0.0003 });
    return window.app.createTrackFromPoints(points, 'Точки', { pointSize: 3 });
  });
  const view = (lat: number, lng: number) => page.evaluate(([a, b]) => window.app.setMapView(a, b, 16, false), [lat, lng] as const);
  const seen = async (index: number) => {
    const on = await pointAt(page, id, index);
    // beside the point, across the track's direction, is neither this point nor a neighbour
    return { on: await pointsAt(page, on), beside: await pointsAt(page, { x: on.x + 10, y: on.y + 10 }) };
  };
  const drawn = async (indices: number[]) => {
    for (const index of indices) {
      const { on, beside } = await seen(index);
      expect(on, `point ${index}`).toBeGreaterThan(150);
      expect(beside, `beside point ${index}`).toBe(0);
    }
  };
  await view(55.7 + 100 * 0.0002, 37.6 + 100 * 0.0003);
  await drawn([95, 100, 104]);
  // half a view along the track, then off it (nothing drawn where the points were), another place on it and back
  await view(55.7 + 115 * 0.0002, 37.6 + 115 * 0.0003);
  await drawn([110, 120]);
  const where = await pointAt(page, id, 120);
  await view(56.5, 38.5);
  expect(await pointsAt(page, where)).toBe(0);
  await view(55.7 + 1500 * 0.0002, 37.6 + 1500 * 0.0003);
  await drawn([1495, 1505]);
  await view(55.7 + 100 * 0.0002, 37.6 + 100 * 0.0003);
  await drawn([95, 100, 104]);

  await page.evaluate((i) => window.app.toggleTrackVisible(i), id);
  for (const index of [95, 100]) expect((await seen(index)).on).toBe(0);
});
