// Address search and road routing in the real host, against the loopback search and routing
// services: the page's requests leave the app's origin (the services answer any origin) and name
// the program and its version; a road route saved as a track is there after a restart.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { startApp, type RunningApp } from './harness';
// @ts-expect-error plain ES module without type declarations
import { geoServerPort, startGeoServer } from '../support/geo-server.mjs';

interface Logged {
  path: string;
  query: Record<string, string>;
  userAgent: string;
  origin: string;
}

const { product, version } = JSON.parse(readFileSync(path.resolve('config/settings.json'), 'utf8'));
let geo: { log: Logged[]; close(): Promise<void> };
let app: RunningApp | null = null;
const home = mkdtempSync(path.join(tmpdir(), 'velmora-home-'));

beforeAll(async () => {
  geo = await startGeoServer({ port: geoServerPort() });
});
afterAll(async () => {
  await app?.stop();
  await geo?.close();
  rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
});

it('search → A, typed B → three routes; the requests carry the product and version; the saved track survives a restart', async () => {
  app = await startApp(home);
  const rows = await app.session.run<number>(`
    const box = document.getElementById('search-input');
    box.value = 'Тула';
    box.dispatchEvent(new Event('input', { bubbles: true }));
    for (let i = 0; i < 100; i++) {
      const n = document.querySelectorAll('#search-results .search-row').length;
      if (n) return n;
      await new Promise((r) => setTimeout(r, 50));
    }
    return 0;`);
  expect(rows).toBe(1);
  const routes = await app.session.run<Array<{ name: string; points: number }>>(`
    document.querySelector('#search-results .search-row button[title="Маршрут отсюда"]').click();
    document.getElementById('route-to-input').value = '54.1, 37.5';
    await app.calculateOsrmRoute();
    return app.getRoutingStatus().routes;`);
  expect(routes.map((r) => r.name)).toEqual(['Тула → 54.1 · вариант 1', 'Тула → 54.1 · вариант 2', 'Тула → 54.1 · вариант 3']);

  const asked = geo.log.filter((l) => l.path === '/nominatim/search' || l.path.startsWith('/osrm/'));
  expect(asked.map((l) => l.path)).toEqual(['/nominatim/search', '/osrm/route/v1/driving/37.6173089,54.1930321;37.5,54.1']);
  for (const l of asked) {
    expect(l.userAgent).toContain(`${product.replaceAll(' ', '-')}/${version}`);
    expect(l.origin).toBe('velmora://localhost');
  }

  await app.session.run(`app.saveOsrmRouteAsTrack(app.getRoutingStatus().routes[2].id);`);
  await app.stop();
  app = await startApp(home);
  const tracks = await app.session.run<Array<{ name: string; color: string; width: number; points: number }>>(`
    for (let i = 0; i < 100 && !app.isStateRestored(); i++) await new Promise((r) => setTimeout(r, 50));
    return app.collectState().tracks.map((t) => ({ name: t.name, color: t.color, width: t.width, points: t.points.length }));`);
  expect(tracks).toEqual([{ name: 'Тула → 54.1 · вариант 3', color: '#df7a4a', width: 4, points: 21 }]);
});
