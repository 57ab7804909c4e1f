// Helpers of the map suites: the tile server's request record for one browser context, and the
// tile numbers a position falls in under both projections.
import type { BrowserContext, Page } from '@playwright/test';
// @ts-expect-error plain ES module without type declarations
import { testProfileAddresses } from './map-services.mjs';

export const addresses: { tiles: string; web: string; live: string } = testProfileAddresses();

export interface TileRequest {
  n: number;
  client: string | null;
  path: string;
  search: string;
  role: string;
  tile: { z: number; x: number; y: number; quadkey?: string } | null;
}

let clients = 0;

/**
 * Tags every tile request of the context with a cookie the tile server records. The tile cache is
 * switched off there: it fetches tiles without credentials, so its requests would carry no cookie.
 */
export async function tagTileRequests(context: BrowserContext): Promise<string> {
  const id = `c${process.pid}-${Date.now()}-${++clients}`;
  await context.addCookies([{ name: 'vmd-client', value: id, domain: '127.0.0.1', path: '/' }]);
  await context.addInitScript(() => localStorage.setItem('vmd-cache-settings', JSON.stringify({ enabled: false })));
  return id;
}

export async function tileRequests(client: string | null, since = 0): Promise<TileRequest[]> {
  const query = new URLSearchParams({ since: String(since) });
  if (client) query.set('client', client);
  const res = await fetch(`${addresses.tiles}/__log?${query}`);
  return ((await res.json()) as { entries: TileRequest[] }).entries;
}

export async function tileLogLength(): Promise<number> {
  const res = await fetch(`${addresses.tiles}/__log?client=-`);
  return ((await res.json()) as { total: number }).total;
}

const R = 6378137;
const E = 0.0818191908426;

/** Tile column and row of a position at zoom z: web Mercator, or elliptical Mercator for Yandex. */
export function tileAt(lat: number, lng: number, z: number, projection: 'EPSG3857' | 'EPSG3395' = 'EPSG3857'): { x: number; y: number } {
  const phi = (lat * Math.PI) / 180;
  let northing = R * Math.log(Math.tan(Math.PI / 4 + phi / 2));
  if (projection === 'EPSG3395') {
    const s = E * Math.sin(phi);
    northing = R * Math.log(Math.tan(Math.PI / 4 + phi / 2) * Math.pow((1 - s) / (1 + s), E / 2));
  }
  const n = 2 ** z;
  return {
    x: Math.floor(((lng + 180) / 360) * n),
    y: Math.floor((0.5 - northing / (2 * Math.PI * R)) * n),
  };
}

/**
 * The tile rows Leaflet loads for a view: the pixel centre ± half the map height, in tiles
 * (the pixel centre is floored as Leaflet does).
 */
export function visibleRows(lat: number, z: number, mapHeight: number, projection: 'EPSG3857' | 'EPSG3395'): number[] {
  const phi = (lat * Math.PI) / 180;
  let northing = R * Math.log(Math.tan(Math.PI / 4 + phi / 2));
  if (projection === 'EPSG3395') {
    const s = E * Math.sin(phi);
    northing = R * Math.log(Math.tan(Math.PI / 4 + phi / 2) * Math.pow((1 - s) / (1 + s), E / 2));
  }
  const py = Math.floor((0.5 - northing / (2 * Math.PI * R)) * 256 * 2 ** z);
  const rows: number[] = [];
  for (let y = Math.floor((py - mapHeight / 2) / 256); y <= Math.ceil((py + mapHeight / 2) / 256) - 1; y++) rows.push(y);
  return rows;
}

export function quadKey(x: number, y: number, z: number): string {
  let key = '';
  for (let i = z; i > 0; i--) key += String(((x >> (i - 1)) & 1) + 2 * ((y >> (i - 1)) & 1));
  return key;
}

export interface MapStatus {
  crs: string;
  layer: string;
  center: { lat: number; lng: number } | null;
  zoom: number | null;
  overlaysOnMap: string[];
}

export function mapStatus(page: Page): Promise<MapStatus> {
  return page.evaluate(() => (window.app as unknown as { getMapStatus(): MapStatus }).getMapStatus());
}

export async function setView(page: Page, lat: number, lng: number, zoom: number): Promise<void> {
  await page.evaluate(([a, b, c]) => (window.app as unknown as { setMapView(a: number, b: number, c: number): void }).setMapView(a, b, c), [lat, lng, zoom]);
}

/** Opens the layer window and waits for the catalogue's overlay rows. */
export async function openLayerWindow(page: Page, { catalogue = true } = {}): Promise<void> {
  await page.locator('#btn-map-layer').click();
  await page.locator('#modal-layers.open').waitFor();
  if (catalogue) await page.locator('#overlay-list .overlay-layer').first().waitFor();
}

/** Clicks the base row of a label in the layer window (opening it first). */
export async function chooseLayer(page: Page, label: string): Promise<void> {
  if (!(await page.locator('#modal-layers.open').count())) await openLayerWindow(page);
  await page.locator(`#modal-layers .base-layer[data-layer="${label.replace(/"/g, '\\"')}"] .layer-row-text`).click();
  await page.locator('#modal-layers.open').waitFor({ state: 'detached' });
}
