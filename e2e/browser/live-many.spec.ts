// The live panel with hundreds of devices: they are drawn on one canvas with the looks of their
// DOM markers, the one under the pointer is its real marker with the popup, the list holds the
// rows in view and its rows still lead to their devices, failed polls dim the drawing, and few
// devices are DOM markers again.
import path from 'node:path';
import { expect, hoverUntilShown, test, testOutputDir } from './fixtures';

const COUNT = 400;
let served = COUNT;
const id = (i: number) => `SIM-${String(i + 1).padStart(3, '0')}`;

/** A 20 × 20 grid 0.004° apart; every fifth is SOS, every seventh races, every ninth is 10 min silent. */
function deviceList(now: number) {
  return Array.from({ length: served }, (_, i) => {
    const silent = i % 9 === 4;
    return {
      uniqueId: id(i),
      name: `Экипаж ${i + 1}`,
      lat: 55.7 + (i % 20) * 0.004,
      lon: 37.6 + Math.floor(i / 20) * 0.004,
      lastUpdate: new Date(now - (silent ? 600000 : 1000)).toISOString(),
      status: silent ? 'offline' : 'online',
      speed: 40,
      battery: 80,
      monitorStatusCode: i % 5 === 0 ? 'SOS' : i % 7 === 0 ? 'race' : 'none',
    };
  });
}

test('400 devices on one canvas keep their looks, popups and list links', async ({ page }) => {
  let failing = false;
  await page.route('**/api/live2/**', (route) => {
    const url = route.request().url();
    if (url.includes('/api/live2/devices')) {
      if (failing) return route.fulfill({ status: 502, body: '<html>502</html>' });
      return route.fulfill({ json: { ok: true, devices: deviceList(Date.now()) } });
    }
    return route.fulfill({ json: { ok: true, favorites: null, devices: [], messages: [], shares: [] } });
  });
  await page.addInitScript(() => {
    localStorage.setItem('vmd-onboarding-done', '1');
    localStorage.setItem('vmd-sync-config', JSON.stringify({ email: 'navigator@raid.test', syncKey: 'KEY' }));
  });
  await page.goto('/');
  await expect.poll(() => page.evaluate(() => typeof window.app)).toBe('object');
  await page.evaluate(() => window.app.toggleLive());

  type Status = ReturnType<typeof window.app.getLiveStatus>;
  const status = () => page.evaluate(() => window.app.getLiveStatus()) as Promise<Status>;
  await expect.poll(async () => (await status()).markers.length).toBe(COUNT);
  // the first poll's fit to all may still be under way: the view is set once it is over
  await expect
    .poll(async () => {
      await page.evaluate(() => window.app.setMapView(55.738, 37.638, 15, false));
      await page.waitForTimeout(300);
      return (await page.evaluate(() => window.app.getMapStatus())).zoom;
    })
    .toBe(15);
  await expect.poll(async () => (await status()).canvas.drawn).toBeGreaterThan(50);
  const first = await status();
  await page.screenshot({ path: path.join(testOutputDir(), 'live-many-canvas.png') });
  expect(first.canvas).toMatchObject({ onCanvas: true, lifted: null });
  expect(await page.locator('.live-icon').count()).toBe(0);
  const byId = Object.fromEntries(first.markers.map((m) => [m.id, m]));
  // SOS in capitals: its glyph over the age colour; race its own colour; silent for 10 min orange
  expect(byId[id(0)]).toMatchObject({ drawn: 'canvas', glyph: 'SOS', fill: 'rgb(34, 197, 94)', label: 'Экипаж 1', opacity: 1 });
  expect(byId[id(7)]).toMatchObject({ glyph: '🏁', fill: 'rgb(171, 71, 188)' });
  expect(byId[id(4)]).toMatchObject({ glyph: '✴', fill: 'rgb(255, 152, 0)' });

  // the canvas holds that colour where the race device's diamond is (left of its glyph)
  const box = (await page.locator('#map').boundingBox())!;
  const pixel = async (i: number) => (await page.evaluate((d) => window.app.liveMarkerPixel(d), id(i)))!;
  const drawn = async (i: number) =>
    page.evaluate(({ p, mapBox }) => {
      const canvas = document.querySelector<HTMLCanvasElement>('.live-marker-canvas')!;
      const r = canvas.getBoundingClientRect();
      const scale = canvas.width / r.width;
      const x = Math.round((mapBox.x + p.x - 6 - r.left) * scale);
      const y = Math.round((mapBox.y + p.y - r.top) * scale);
      return [...canvas.getContext('2d')!.getImageData(x, y, 1, 1).data.slice(0, 3)];
    }, { p: await pixel(i), mapBox: box });
  const [r, g, b] = await drawn(189);
  expect([Math.abs(r - 171), Math.abs(g - 71), Math.abs(b - 188)].every((d) => d <= 6)).toBe(true);

  // the device under the pointer is its real marker: its click opens the popup with "write"
  const icon = page.locator('.live-icon');
  const p = await pixel(189);
  await hoverUntilShown(page, box.x + p.x, box.y + p.y, icon);
  expect((await status()).canvas.lifted).toBe(id(189));
  await expect(icon.locator('.live-label')).toHaveText('Экипаж 190');
  await page.mouse.click(box.x + p.x, box.y + p.y);
  await expect(page.locator('.live-popup-name')).toHaveText('Экипаж 190');
  await expect(page.locator('.live-popup-write')).toHaveAttribute('data-device', id(189));
  await page.mouse.move(box.x + 5, box.y + box.height - 40);
  await expect(icon).toHaveCount(0);

  // the list holds the rows in view of all 400; its last row, scrolled to, centres its device
  const list = page.locator('#live-devices-list');
  expect((await status()).listed).toBe(COUNT);
  expect(await list.locator('.live-row').count()).toBeLessThan(100);
  await list.evaluate((el) => (el.scrollTop = el.scrollHeight));
  // silent devices come last, by name: "Экипаж 95" (index 94) ends the list
  const last = list.locator('.live-row').last();
  await expect(last.locator('.live-row-name')).toHaveText('Экипаж 95');
  await expect(last).toHaveClass(/dim/);
  await last.click();
  await expect
    .poll(async () => {
      const c = (await page.evaluate(() => window.app.getMapStatus())).center!;
      return [c.lat.toFixed(4), c.lng.toFixed(4)];
    })
    .toEqual([(55.7 + 14 * 0.004).toFixed(4), (37.6 + 4 * 0.004).toFixed(4)]);

  // three failed polls: the error dot, and every drawn device at the dimmed opacity
  failing = true;
  await expect.poll(async () => (await status()).dot, { timeout: 20000 }).toContain('error');
  const dimmed = await status();
  expect(dimmed.markers.every((m) => m.opacity === 0.3)).toBe(true);
  failing = false;
  await expect.poll(async () => (await status()).dot, { timeout: 10000 }).toContain('ok');
  expect((await status()).markers.every((m) => m.opacity === 1)).toBe(true);

  // down to a few: DOM markers again, one per device
  served = 150;
  await expect.poll(async () => (await status()).canvas.onCanvas, { timeout: 10000 }).toBe(false);
  await expect(icon).toHaveCount(150);
  expect((await status()).markers.every((m) => m.drawn === 'marker')).toBe(true);
});
