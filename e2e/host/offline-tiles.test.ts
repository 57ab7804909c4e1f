// Offline maps in the real host: a map of the maps folder is switched on through the bridge and its
// tiles load from the app scheme like any image; the page never reads the file.
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startApp, type RunningApp } from './harness';
import { solidPng } from '../support/png';

// RMaps stores 17 − zoom in `z`: zoom 10 is stored as 7, and its columns (619, 620) do not fit zoom 7.
const NAME = 'Карта 1.sqlitedb';
const RED = solidPng(4, 3, [255, 0, 0]);
const BLUE = solidPng(2, 2, [0, 0, 255]);

let app: RunningApp;
let template = '';

const tileUrl = (z: number | string, x: number | string, y: number | string) =>
  template.replace('{z}', String(z)).replace('{x}', String(x)).replace('{y}', String(y));

beforeAll(async () => {
  app = await startApp();
  const maps = path.join(app.documents, 'Velmora', 'maps');
  mkdirSync(maps, { recursive: true });
  execFileSync('sqlite3', [path.join(maps, NAME)], {
    input: [
      'CREATE TABLE tiles (x int, y int, z int, s int, image blob, PRIMARY KEY (x,y,z,s));',
      'CREATE TABLE info (maxzoom Int, minzoom Int);',
      'INSERT INTO info VALUES (7, 7);',
      `INSERT INTO tiles VALUES (619, 320, 7, 0, X'${RED.toString('hex')}');`,
      `INSERT INTO tiles VALUES (620, 320, 7, 0, X'${BLUE.toString('hex')}');`,
    ].join('\n'),
  });
}, 120_000);
afterAll(async () => {
  await app?.stop();
});

/** What the page gets for an address: status and the two headers, or the fetch's failure. */
async function fetchInPage(url: string) {
  return app.session.run<{ status: number; type: string | null; cache: string | null } | string>(
    `try {
       const r = await fetch(args[0]);
       return { status: r.status, type: r.headers.get('content-type'), cache: r.headers.get('cache-control') };
     } catch (e) { return 'failed: ' + e; }`,
    url,
  );
}

describe('offline map tiles', () => {
  it('switches a map on and loads its tiles as images of the stored size and colour', async () => {
    const info = await app.session.run<Record<string, unknown>>(
      `return await app.hostInvoke('activate_offline_map', { name: args[0] });`,
      NAME,
    );
    const id = encodeURIComponent(NAME);
    expect(info).toEqual({
      name: NAME,
      id,
      layout: 'sqlitedb',
      minZoom: 10,
      maxZoom: 10,
      format: 'image/png',
      url: `velmora://localhost/offline/${id}/{z}/{x}/{y}`,
    });
    template = String(info.url);

    const images = await app.session.run(
      `const load = (src) => new Promise((resolve) => {
         const img = new Image();
         img.onload = () => {
           const canvas = document.createElement('canvas');
           canvas.width = img.naturalWidth;
           canvas.height = img.naturalHeight;
           const g = canvas.getContext('2d');
           g.drawImage(img, 0, 0);
           resolve({ width: img.naturalWidth, height: img.naturalHeight, pixel: Array.from(g.getImageData(1, 1, 1, 1).data) });
         };
         img.onerror = () => resolve('error');
         img.src = src;
       });
       return [await load(args[0]), await load(args[1])];`,
      tileUrl(10, 619, 320),
      tileUrl(10, 620, 320),
    );
    expect(images).toEqual([
      { width: 4, height: 3, pixel: [255, 0, 0, 255] },
      { width: 2, height: 2, pixel: [0, 0, 255, 255] },
    ]);
    expect(await fetchInPage(tileUrl(10, 619, 320))).toEqual({ status: 200, type: 'image/png', cache: 'no-cache' });
  });

  it('answers many tile requests made at once, each with its own tile', async () => {
    const sizes = await app.session.run<string[]>(
      `const load = (src) => new Promise((resolve) => {
         const img = new Image();
         img.onload = () => resolve(img.naturalWidth + 'x' + img.naturalHeight);
         img.onerror = () => resolve('error');
         img.src = src;
       });
       // Distinct addresses, so the engine cannot answer one request for several.
       return Promise.all(Array.from({ length: 60 }, (_, i) => load(args[i % 2] + '?n=' + i)));`,
      tileUrl(10, 619, 320),
      tileUrl(10, 620, 320),
    );
    expect(sizes).toEqual(Array.from({ length: 60 }, (_, i) => (i % 2 ? '2x2' : '4x3')));
  });

  it('answers 404 for a missing tile and for addresses that are not whole tile positions', async () => {
    for (const url of [
      tileUrl(10, 621, 320), // no such tile
      tileUrl(9, 619, 320), // outside the stored zoom
      tileUrl(10, 619, '320.0'),
      tileUrl(10, 619, '-1'),
      tileUrl(10, '0x26b', 320),
      tileUrl(31, 0, 0),
      tileUrl(10, 619, '320/1'),
      `velmora://localhost/offline/${encodeURIComponent('other.sqlitedb')}/10/619/320`, // never switched on
      `velmora://localhost/offline/%2E%2E/10/619/320`,
    ]) {
      expect(await fetchInPage(url), url).toMatchObject({ status: 404, cache: 'no-cache' });
    }
  });

  it('refuses a map outside the maps folder, and a switched-off map no longer answers', async () => {
    const outside = await app.session.run(
      `try { await app.hostInvoke('activate_offline_map', { name: '../x.sqlitedb' }); return 'activated'; }
       catch (e) { return String(e); }`,
    );
    expect(outside).toContain('Карта вне папки карт: ../x.sqlitedb');
    expect(await fetchInPage('velmora://localhost/offline/../x')).toMatchObject({ status: 404 });

    expect(await app.session.run(`return await app.hostInvoke('deactivate_offline_map', { name: args[0] });`, NAME)).toBe(true);
    expect(await fetchInPage(tileUrl(10, 619, 320))).toMatchObject({ status: 404 });
    const img = await app.session.run(
      `return await new Promise((resolve) => {
         const img = new Image();
         img.onload = () => resolve('loaded');
         img.onerror = () => resolve('error');
         img.src = args[0];
       });`,
      tileUrl(10, 619, 320),
    );
    expect(img).toBe('error');
  });
});
