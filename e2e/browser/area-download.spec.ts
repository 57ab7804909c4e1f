// The area download outside the host: the tiles are fetched by the page and built into an in-memory
// database, offered as a browser download at the end.
import { execFileSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { expect, test } from './fixtures';
import { setView } from '../support/map-helpers';

const sqlite = (file: string, sql: string) => execFileSync('sqlite3', [file, sql], { encoding: 'utf8' }).trim();

test('an area picked on the map downloads as a sqlitedb file of the catalogue layer', async ({ app }) => {
  await expect.poll(() => app.evaluate(() => (window.app.getMapStatus() as { layer: string }).layer)).toBe('OpenStreetMap');
  await setView(app, 55.75, 37.62, 10);
  await app.keyboard.press('d');
  await expect(app.locator('#polygon-toolbar')).toBeVisible();
  const box = (await app.locator('#map').boundingBox())!;
  const cx = box.x + box.width * 0.7;
  const cy = box.y + box.height / 2;
  for (const [dx, dy] of [[-200, -150], [200, -150], [200, 150], [-200, 150]]) await app.mouse.click(cx + dx, cy + dy);
  await expect(app.locator('#pt-count')).toHaveText('4 / 8 точек');
  await app.locator('#btn-polygon-done').click();
  await expect(app.locator('#dl-area-label')).toHaveText('Полигон (4 точек)');
  // The catalogue's base layers are offered, the current one chosen.
  await expect(app.locator('#dl-layer-radios input:checked')).toHaveValue('OpenStreetMap');
  await app.evaluate(() => {
    const set = (id: string, value: string, kind: string) => {
      const e = document.getElementById(id) as HTMLInputElement;
      e.value = value;
      e.dispatchEvent(new Event(kind, { bubbles: true }));
    };
    set('dl-zoom-max', '11', 'input');
    set('dl-zoom-min', '10', 'input');
    set('dl-format', 'osmand', 'change');
  });
  await expect(app.locator('#dl-filename')).toHaveValue('OpenStreetMap_z10-11.sqlitedb');
  const total = Number((await app.locator('#dl-est-tiles').textContent())!.replace(/\D/g, ''));
  expect(total).toBeGreaterThan(3);

  const download = app.waitForEvent('download');
  await app.locator('#dl-start').click();
  const file = path.join(mkdtempSync(path.join(tmpdir(), 'velmora-dl-')), 'out.sqlitedb');
  const got = await download;
  expect(got.suggestedFilename()).toBe('OpenStreetMap_z10-11.sqlitedb');
  await got.saveAs(file);
  await expect(app.locator('#toast')).toHaveText(`✅ Скачано: OpenStreetMap_z10-11.sqlitedb (${total} тайлов)`);
  expect(sqlite(file, 'SELECT count(*), min(z), max(z), max(s) FROM tiles')).toBe(`${total}|10|11|0`);
  expect(sqlite(file, 'SELECT minzoom, maxzoom FROM info')).toBe('10|11');
  expect(sqlite(file, "SELECT count(*) FROM tiles WHERE hex(substr(image, 1, 4)) <> '89504E47'")).toBe('0');
});
