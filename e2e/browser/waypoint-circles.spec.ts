// Capture circles of many waypoints, read as pixels from the map's canvases (whichever draws them):
// the circle shows around its marker, follows a drag, goes with a hidden set and comes back with it,
// and is still there once the waypoints are few enough to be DOM markers again.
import type { Page } from '@playwright/test';
import { expect, hoverUntilShown, nextFrames, showWaypointGrid, test } from './fixtures';

/** What the map's canvases hold at a page point: [class, r, g, b, a] of each one not blank there. */
function canvasPixels(page: Page, x: number, y: number): Promise<[string, number, number, number, number][]> {
  return page.evaluate(([px, py]) => {
    const out: [string, number, number, number, number][] = [];
    for (const canvas of document.querySelectorAll<HTMLCanvasElement>('#map canvas')) {
      const r = canvas.getBoundingClientRect();
      if (canvas.style.visibility === 'hidden' || px < r.left || px >= r.right || py < r.top || py >= r.bottom) continue;
      const scale = canvas.width / r.width;
      const d = canvas.getContext('2d')!.getImageData(Math.floor((px - r.left) * scale), Math.floor((py - r.top) * scale), 1, 1).data;
      if (d[3] > 0) out.push([canvas.className, d[0], d[1], d[2], d[3]]);
    }
    return out;
  }, [x, y] as const);
}


/** The settings' circle fill (#4a8adf) at 15 %, as a canvas holds it. */
function isCircleFill(pixels: [string, number, number, number, number][]): boolean {
  return pixels.some(([, r, g, b, a]) => Math.abs(r - 74) <= 4 && Math.abs(g - 138) <= 4 && Math.abs(b - 223) <= 4 && Math.abs(a - 38) <= 4);
}

test('400 waypoints: a capture circle shows around its marker, follows a drag, hides and comes back with its set', async ({ app: page }) => {
  // at zoom 17 the dots are about 370 px apart east-west, a 30 m circle about 45 px in radius
  await showWaypointGrid(page, 17);
  await nextFrames(page);
  const status = () => page.evaluate(() => window.app.getWaypointsStatus());
  expect((await status()).canvas.onCanvas).toBe(true);
  const box = (await page.locator('#map').boundingBox())!;
  const at = async (num: number) => {
    const p = (await page.evaluate((n) => window.app.waypointPixel(n), num))!;
    return { x: box.x + p.x, y: box.y + p.y };
  };

  // inside the circle below the dot: the fill; beyond the radius: nothing
  let p = await at(211);
  expect(isCircleFill(await canvasPixels(page, p.x, p.y + 30))).toBe(true);
  expect(await canvasPixels(page, p.x, p.y + 60)).toEqual([]);

  // dragged 60 px right and 40 px down: the circle goes with it
  await hoverUntilShown(page, p.x, p.y, page.locator('.wpt-marker-icon'));
  await page.mouse.down();
  await page.mouse.move(p.x + 30, p.y + 20, { steps: 4 });
  await page.mouse.move(p.x + 60, p.y + 40, { steps: 4 });
  await page.mouse.up();
  await page.mouse.move(box.x + 5, box.y + box.height - 40);
  await nextFrames(page);
  const moved = await at(211);
  expect(Math.abs(moved.x - (p.x + 60)) + Math.abs(moved.y - (p.y + 40))).toBeLessThan(4);
  expect(isCircleFill(await canvasPixels(page, moved.x, moved.y + 30))).toBe(true);
  expect(await canvasPixels(page, p.x, p.y + 30)).toEqual([]);
  expect((await status()).waypoints.find((w) => w.num === 211)!.circle).toMatchObject({ lat: expect.any(Number), onMap: true, radius: 30 });

  // the set hidden: marker and circle gone; shown again: both back
  await page.evaluate(() => window.app.toggleSetVisibility(1));
  await nextFrames(page);
  expect(await canvasPixels(page, moved.x, moved.y + 30)).toEqual([]);
  expect((await status()).waypoints.find((w) => w.num === 211)!.circle).toBeNull();
  await page.evaluate(() => window.app.toggleSetVisibility(1));
  await nextFrames(page);
  expect(isCircleFill(await canvasPixels(page, moved.x, moved.y + 30))).toBe(true);

  // down to a few, DOM markers again: the circle is still drawn, now by the map's own circle
  await page.evaluate(() => {
    const state = window.app.collectState();
    window.app.applyState({ ...state, waypoints: state.waypoints.slice(0, 150).concat(state.waypoints.filter((w: { num: number }) => w.num === 211)) });
  });
  await expect.poll(async () => (await status()).canvas.onCanvas).toBe(false);
  await nextFrames(page);
  p = await at(211);
  expect(isCircleFill(await canvasPixels(page, p.x, p.y + 30))).toBe(true);
  expect((await status()).waypoints.find((w) => w.num === 211)!.circle).toMatchObject({ onMap: true, radius: 30 });
});
