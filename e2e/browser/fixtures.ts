// Shared fixtures: one loopback static server per worker, serving the built test document.
import { test as base, expect, type Locator, type Page } from '@playwright/test';
import { existsSync, mkdirSync } from 'node:fs';
import path from 'node:path';
// @ts-expect-error plain ES module without type declarations
import { defaultRoot, startStaticServer } from '../support/static-server.mjs';

interface Served {
  url: string;
  close(): Promise<void>;
}

export const test = base.extend<{ app: Page }, { served: Served }>({
  served: [
    async ({}, use) => {
      const root: string = defaultRoot();
      if (!existsSync(path.join(root, 'index.html'))) {
        throw new Error(`${root}/index.html is missing: run "npm run build -- --profile test --out build/test/interface" first`);
      }
      const served: Served = await startStaticServer(root);
      await use(served);
      await served.close();
    },
    { scope: 'worker' },
  ],
  baseURL: async ({ served }, use) => use(served.url),
  /** The loaded document of a returning user (the first-run guide already dismissed). */
  app: async ({ page }, use) => {
    await page.addInitScript(() => localStorage.setItem('vmd-onboarding-done', '1'));
    await openApp(page);
    await use(page);
  },
});

export { expect };

/**
 * Loads the document; the main script has run by its load event. (Polled from here, not with page
 * timers or performance marks: a test may have installed a fake page clock.)
 */
export async function openApp(page: Page): Promise<void> {
  await page.goto('/');
  await expect.poll(() => page.evaluate(() => typeof window.app)).toBe('object');
}

export function testOutputDir(): string {
  const repo = path.resolve(import.meta.dirname, '../..');
  const dir = process.env.VELMORA_TEST_OUTPUT ?? path.join(repo, 'build/test/test-output');
  mkdirSync(dir, { recursive: true });
  return dir;
}

/**
 * A pointer coming to rest over a page point, as a real one does: a move from a pixel to its left
 * and onto it, again until exactly one `shown` is there (a canvas layer lifts its marker or shows
 * its tooltip on a move that reaches the point).
 */
export async function hoverUntilShown(page: Page, x: number, y: number, shown: Locator, pauseMs = 0): Promise<void> {
  await expect
    .poll(async () => {
      await page.mouse.move(x - 1, y);
      if (pauseMs > 0) await page.waitForTimeout(pauseMs);
      await page.mouse.move(x, y);
      return shown.count();
    })
    .toBe(1);
}

/** Counts how often the toast's text is written from now on. */
export async function countToasts(page: Page): Promise<() => Promise<number>> {
  await page.evaluate(() => {
    const w = window as unknown as { __toastWrites: number };
    w.__toastWrites = 0;
    new MutationObserver((records) => (w.__toastWrites += records.length)).observe(document.getElementById('toast')!, { childList: true });
  });
  return () => page.evaluate(() => (window as unknown as { __toastWrites: number }).__toastWrites);
}

/**
 * The map zoom right after an input, and whether a zoom started: a double-click zoom asks for an
 * animation frame while the event is handled, so a frame requested afterwards runs after it.
 */
export async function zoomAfterInput(page: Page): Promise<{ zoom: number | null; zooming: boolean }> {
  return page.evaluate(
    () =>
      new Promise((resolve) =>
        requestAnimationFrame(() =>
          resolve({
            zoom: window.app.getMapStatus().zoom,
            zooming: document.querySelector('.leaflet-map-pane')?.classList.contains('leaflet-zoom-anim') ?? false,
          }),
        ),
      ),
  );
}

/** RGBA of the drawn lines under a page position (their tiles and the canvas over them), once the frames after the last change are drawn. */
export async function trackLineAt(page: Page, at: { x: number; y: number }): Promise<number[]> {
  await nextFrames(page);
  return page.evaluate(([x, y]) => {
    let best = [0, 0, 0, 0];
    for (const c of document.querySelectorAll<HTMLCanvasElement>('canvas.track-line-tile, canvas.track-line-canvas')) {
      const r = c.getBoundingClientRect();
      if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) continue;
      const s = c.width / r.width;
      const px = [...c.getContext('2d')!.getImageData(Math.floor((x - r.left) * s), Math.floor((y - r.top) * s), 1, 1).data];
      if (px[3] > best[3]) best = px;
    }
    return best;
  }, [at.x, at.y] as const);
}

/** Resolves once two frames are drawn: the frame after a change has run its draws and been painted. */
export function nextFrames(page: Page): Promise<unknown> {
  return page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

/**
 * 400 waypoints with 30 m capture circles in a grid 0.004° apart (20 × 20 from 55.7, 37.6),
 * numbered 1…400 and named "Т<n>", in one set; the view at its centre at `zoom`. At zoom 14 the dots
 * are about 70 px apart, at zoom 17 about 370 px east-west.
 */
export function showWaypointGrid(page: Page, zoom: number): Promise<void> {
  return page.evaluate((z) => {
    const waypoints = [];
    for (let i = 0; i < 400; i++) {
      waypoints.push({ id: `w${i}`, lat: 55.7 + (i % 20) * 0.004, lng: 37.6 + Math.floor(i / 20) * 0.004, name: `Т${i + 1}`, icon: '⬤', color: '#df7a4a', radius: 30, num: i + 1, setId: 1 });
    }
    window.app.applyState({ version: 1, waypointSets: [{ id: 1, name: 'Набор', visible: true }], activeSetId: 1, waypoints });
    window.app.setMapView(55.74, 37.64, z, false);
  }, zoom);
}
