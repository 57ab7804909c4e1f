// The file open and save flow in the browser: files dropped on the map, the web view's picker
// (including a Windows-1251 waypoint file), downloads with the writers' exact bytes, the
// files window's registry list and the selective export.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';

const richGpx = readFileSync(path.resolve(import.meta.dirname, '../../interface/formats/fixtures/rich.gpx'), 'utf8');
const toast = (page: Page) => page.locator('#toast');
const tracksStatus = (page: Page) => page.evaluate(() => window.app.getTracksStatus());
const wptStatus = (page: Page) => page.evaluate(() => window.app.getWaypointsStatus());

/** Windows-1251 bytes of ASCII and Russian text (the only characters these fixtures use). */
function cp1251(text: string): Buffer {
  const out: number[] = [];
  for (const ch of text) {
    const c = ch.codePointAt(0)!;
    if (c < 0x80) out.push(c);
    else if (c >= 0x410 && c <= 0x44f) out.push(c - 0x410 + 0xc0);
    else if (c === 0x401) out.push(0xa8);
    else if (c === 0x451) out.push(0xb8);
    else throw new Error(`not in the fixture's alphabet: ${ch}`);
  }
  return Buffer.from(out);
}

async function dropFiles(page: Page, files: { name: string; text: string }[]) {
  const transfer = await page.evaluateHandle((list) => {
    const dt = new DataTransfer();
    for (const f of list) dt.items.add(new File([f.text], f.name));
    return dt;
  }, files);
  await page.dispatchEvent('#map', 'dragover', { dataTransfer: transfer });
  await expect(page.locator('#map')).toHaveClass(/vmd-file-drag/);
  await page.dispatchEvent('#map', 'drop', { dataTransfer: transfer });
  await expect(page.locator('#map')).not.toHaveClass(/vmd-file-drag/);
}

async function openThroughPicker(page: Page, button: string, name: string, bytes: Buffer) {
  await page.locator('.tb-btn-files').click();
  const chooser = page.waitForEvent('filechooser');
  await page.locator('#modal-files').getByRole('button', { name: button, exact: true }).click();
  await (await chooser).setFiles({ name, mimeType: 'application/octet-stream', buffer: bytes });
}

async function download(page: Page, click: () => Promise<void>): Promise<{ name: string; bytes: Buffer }> {
  const pending = page.waitForEvent('download');
  await click();
  const d = await pending;
  const file = await d.path();
  return { name: d.suggestedFilename(), bytes: readFileSync(file) };
}

test('a dropped GPX file becomes a set, tracks and routes, with its registry row', async ({ app: page }) => {
  await dropFiles(page, [{ name: 'rich.gpx', text: richGpx }]);
  await expect(toast(page)).toHaveText(/^✓ GPX: 3 точек, \d+ треков, 2 маршрутов — rich\.gpx$/);
  const w = await wptStatus(page);
  expect(w.sets.map((s) => s.name)).toContain('rich');
  expect(w.waypoints.map((p) => p.name)).toEqual(['Старт', 'Брод', 'Finish']);
  const t = await tracksStatus(page);
  expect(t.tracks.length).toBeGreaterThan(0);
  expect(t.tracks.every((x) => x.lineShown)).toBe(true);
  expect(t.routes.map((r) => r.name)).toEqual(['Этап 1', 'Обратно']);
  expect(t.routes.every((r) => r.lineShown)).toBe(true);
  // the route's checkpoints at the file's own waypoints are linked to them
  const ids = w.waypoints.map((p) => p.id);
  expect(t.routes[0].waypointIds.slice(0, 2)).toEqual([ids[0], ids[1]]);

  await page.locator('.tb-btn-files').click();
  const row = page.locator('#loaded-source-files .files-row');
  await expect(row).toHaveCount(1);
  await expect(row.locator('.files-row-name')).toHaveText('rich.gpx');
  await expect(row.locator('.files-row-format')).toHaveText('GPX');
  await expect(row.locator('.files-row-info')).toHaveText(new RegExp(`^3 тчк · ${t.tracks.length} трек · 2 марш$`));

  // the same file dropped again keeps one row; an unknown type only toasts
  await dropFiles(page, [{ name: 'rich.gpx', text: richGpx }]);
  await page.getByRole('button', { name: 'Обновить' }).click();
  await expect(row).toHaveCount(1);
  await dropFiles(page, [{ name: 'data.txt', text: 'hello' }]);
  await expect(toast(page)).toHaveText('Формат не поддерживается: .txt');
});

test('the open files window follows the registry when the last track of a file is deleted', async ({ app: page }) => {
  const line = (lat: number) => `${lat},37.1,0,-777,0,,`;
  const plt = ['OziExplorer Track Point File Version 2.1', 'WGS 84', 'Altitude is in Feet', 'Reserved 3', '0,2,255,Один,1,0,2,8421376', '2', line(55.1), line(55.2)].join('\r\n');
  await dropFiles(page, [{ name: 'one.plt', text: plt }]);
  await expect(toast(page)).toHaveText('✓ Загружено 1 треков из one.plt');
  await page.locator('.tb-btn-files').click();
  await expect(page.locator('#loaded-source-files .files-row-name')).toHaveText(['one.plt']);
  const [track] = (await tracksStatus(page)).tracks;
  await page.evaluate((id) => window.app.deleteTrackById(id), track.id);
  await expect(page.locator('#loaded-source-files')).toHaveText('Импортированных файлов пока нет');
});

test('the picker opens a Windows-1251 WPT, a PLT and an RTE', async ({ app: page }) => {
  const wpt = [
    'OziExplorer Waypoint File Version 1.1',
    'WGS 84',
    'Reserved 2',
    'garmin',
    '1,Лесная поляна,55.750000,37.600000,45444.50000,0,1,3,0,65535,Ночёвка у ручья,0,0,0,-777,6,0,17',
    '2,Брод,55.760000,37.610000,45444.50000,0,1,3,0,65535,,0,0,0,-777,6,0,17',
  ].join('\r\n');
  await openThroughPicker(page, '📥 Точки (.wpt)', 'точки.wpt', cp1251(wpt));
  await expect(toast(page)).toHaveText('✓ Загружено 2 точек из точки.wpt');
  const w = await wptStatus(page);
  expect(w.waypoints.map((p) => [p.name, p.desc])).toEqual([
    ['Лесная поляна', 'Ночёвка у ручья'],
    ['Брод', ''],
  ]);
  expect(w.sets.at(-1)?.name).toBe('точки');
  await expect(page.locator('#modal-wpts')).toBeVisible();

  const plt = [
    'OziExplorer Track Point File Version 2.1',
    'WGS 84',
    'Altitude is in Feet',
    'Reserved 3',
    '0,2,255,Подъезд,0,0,2,8421376',
    '3',
    '55.700000,37.600000,0,328.1,45444.5000000,01-Jun-24,12:00:00',
    '55.701000,37.601000,0,330.0,45444.5001157,01-Jun-24,12:00:10',
    '55.702000,37.602000,0,331.0,45444.5002315,01-Jun-24,12:00:20',
  ].join('\r\n');
  await openThroughPicker(page, '📥 Треки (.plt)', 'track.plt', Buffer.from(plt, 'utf8'));
  await expect(toast(page)).toHaveText('✓ Загружено 1 треков из track.plt');
  expect((await tracksStatus(page)).tracks.map((t) => [t.name, t.points])).toEqual([['Подъезд', 3]]);

  const rte = [
    'OziExplorer Route File Version 1.0',
    'WGS 84',
    'Reserved 1',
    'Reserved 2',
    'R,1,Этап,,255',
    'W,1,1,1,КП1,55.750001,37.600001,45444.5,0,1,3,0,65535,,0,0',
    'W,1,2,2,КП2,55.780000,37.650000,45444.5,0,1,3,0,65535,,0,0',
  ].join('\r\n');
  await openThroughPicker(page, '📥 Маршруты (.rte)', 'stage.rte', Buffer.from(rte, 'utf8'));
  await expect(toast(page)).toHaveText('✓ Загружено 1 маршрутов из stage.rte');
  const route = (await tracksStatus(page)).routes[0];
  expect(route.labels).toEqual(['КП1', 'КП2']);
  // КП1 lies beside "Лесная поляна" and links to it; КП2 has no waypoint near it
  expect(route.waypointIds).toEqual([w.waypoints[0].id, null]);

  await page.locator('.tb-btn-files').click();
  await expect(page.locator('#loaded-source-files .files-row-name')).toHaveText(['stage.rte', 'track.plt', 'точки.wpt']);
  await expect(page.locator('#loaded-source-files .files-row-format')).toHaveText(['RTE', 'PLT', 'WPT']);
});

test('downloads carry the writers exact bytes and name; the selective export saves what is ticked', async ({ app: page }) => {
  await dropFiles(page, [{ name: 'Точки 1.gpx', text: richGpx }]);
  await expect(toast(page)).toHaveText(/^✓ GPX: /);

  for (const [button, kind] of [
    ['💾 Точки (.gpx)', 'waypoints-gpx'],
    ['💾 Точки (.wpt)', 'waypoints-wpt'],
    ['💾 Треки (.plt)', 'tracks-plt'],
  ] as const) {
    const plan = await page.evaluate((k) => window.app.getExportPlan(k), kind);
    if (!plan || !plan.ok) throw new Error(`no plan for ${kind}`);
    await page.locator('.tb-btn-files').click();
    const got = await download(page, () => page.locator('#modal-files').getByRole('button', { name: button, exact: true }).click());
    expect(got.name).toBe(plan.fileName);
    expect(got.bytes.equals(Buffer.from(plan.text, 'utf8'))).toBe(true);
    await expect(toast(page)).toHaveText(`✓ Сохранено: ${plan.fileName}`);
  }
  // the set is named after the file; its name is made safe for the file system
  expect((await page.evaluate((k) => window.app.getExportPlan(k), 'waypoints-wpt'))).toMatchObject({ fileName: 'Точки_1.wpt' });

  // Ctrl+S opens the selective export; unticking the tracks leaves them out
  await page.keyboard.press('Escape');
  await page.locator('#map').click({ position: { x: 10, y: 10 } });
  await page.keyboard.press('Control+s');
  await expect(page.locator('#modal-save-gpx')).toBeVisible();
  await expect(page.locator('#save-gpx-groups')).toContainText('📍 Наборы точек');
  await expect(page.locator('#save-gpx-groups')).toContainText('Точки 1 (3)');
  for (const box of await page.locator('#save-gpx-groups input[data-group="track"]').all()) await box.uncheck();
  const got = await download(page, () => page.getByRole('button', { name: '💾 Сохранить', exact: true }).click());
  expect(got.name).toBe('vmd-export.gpx');
  const text = got.bytes.toString('utf8');
  expect((text.match(/<wpt /g) ?? []).length).toBe(3);
  expect((text.match(/<rte>/g) ?? []).length).toBe(2);
  expect(text).not.toContain('<trk>');
  await expect(page.locator('#modal-save-gpx')).toBeHidden();

  // with every box unticked nothing is written
  await page.keyboard.press('Control+s');
  for (const box of await page.locator('#save-gpx-groups input:not([disabled])').all()) await box.uncheck();
  await page.getByRole('button', { name: '💾 Сохранить', exact: true }).click();
  await expect(toast(page)).toHaveText('Выберите хотя бы один объект');
});

test('the track and route windows open only their kind from a GPX file', async ({ app: page }) => {
  await page.evaluate(() => window.app.openModal('modal-tracks'));
  let chooser = page.waitForEvent('filechooser');
  await page.locator('#modal-tracks').getByRole('button', { name: '📥 .gpx', exact: true }).click();
  await (await chooser).setFiles({ name: 'rich.gpx', mimeType: 'application/gpx+xml', buffer: Buffer.from(richGpx) });
  await expect(toast(page)).toHaveText(/^✓ Загружено \d+ треков из rich\.gpx$/);
  const tracks = (await tracksStatus(page)).tracks.length;
  expect(tracks).toBeGreaterThan(0);
  expect((await wptStatus(page)).waypoints).toEqual([]);
  expect((await tracksStatus(page)).routes).toEqual([]);

  await page.evaluate(() => window.app.openModal('modal-routes'));
  chooser = page.waitForEvent('filechooser');
  await page.locator('#modal-routes').getByRole('button', { name: '📥 .gpx', exact: true }).click();
  await (await chooser).setFiles({ name: 'rich.gpx', mimeType: 'application/gpx+xml', buffer: Buffer.from(richGpx) });
  await expect(toast(page)).toHaveText('✓ Загружено 2 маршрутов из rich.gpx');
  // the picker gives the name as the path: both loads share one row, with the last load's counts
  await page.locator('.tb-btn-files').click();
  await expect(page.locator('#loaded-source-files .files-row-info')).toHaveText(['2 марш · rich.gpx']);
});

test('a GPX of 5,000 waypoints dropped with a small file: read in turn, each into its own set, linked, registered and saved once', async ({ app: page }) => {
  const wpt = (i: number) => ({ lat: (55 + (i % 100) * 0.01).toFixed(6), lon: (37 + Math.floor(i / 100) * 0.01).toFixed(6), name: `А${i + 1}` });
  const parts = ['<?xml version="1.0" encoding="UTF-8"?>\n<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">\n'];
  for (let i = 0; i < 5000; i++) {
    const p = wpt(i);
    parts.push(`<wpt lat="${p.lat}" lon="${p.lon}"><name>${p.name}</name></wpt>\n`);
  }
  // a route through the first and the last waypoint: linked only after all of them were added
  const [first, last] = [wpt(0), wpt(4999)];
  parts.push(`<rte><name>Через всё</name><rtept lat="${first.lat}" lon="${first.lon}"><name>${first.name}</name></rtept><rtept lat="${last.lat}" lon="${last.lon}"><name>${last.name}</name></rtept></rte>\n</gpx>\n`);
  await page.evaluate(() => {
    const w = window as unknown as { stateWrites: number };
    w.stateWrites = 0;
    const set = Storage.prototype.setItem;
    Storage.prototype.setItem = function (key: string, value: string) {
      if (key === 'vmd-state') w.stateWrites++;
      return set.call(this, key, value);
    };
  });
  await dropFiles(page, [
    { name: 'many.gpx', text: parts.join('') },
    { name: 'rich.gpx', text: richGpx },
  ]);
  await page.locator('.tb-btn-files').click();
  await expect(page.locator('#loaded-source-files .files-row')).toHaveCount(2);
  await expect(page.locator('#loaded-source-files .files-row', { hasText: 'many.gpx' }).locator('.files-row-info')).toHaveText('5000 тчк · 1 марш');

  const w = await wptStatus(page);
  const many = w.sets.find((s) => s.name === 'many')!;
  const rich = w.sets.find((s) => s.name === 'rich')!;
  expect(many.nums).toHaveLength(5000);
  expect(rich.nums).toHaveLength(3);
  const byNum = new Map(w.waypoints.map((p) => [p.num, p]));
  expect(many.nums.every((n) => byNum.get(n)!.name.startsWith('А'))).toBe(true);
  expect(rich.nums.map((n) => byNum.get(n)!.name)).toEqual(['Старт', 'Брод', 'Finish']);
  const route = (await tracksStatus(page)).routes.find((r) => r.name === 'Через всё')!;
  expect(route.waypointIds).toEqual([byNum.get(many.nums[0])!.id, byNum.get(many.nums[4999])!.id]);

  // saved once the files are in (at most once per file, never per slice), with all of both
  await expect.poll(() => page.evaluate(() => JSON.parse(localStorage.getItem('vmd-state') ?? '{}').waypoints?.length)).toBe(5003);
  expect(await page.evaluate(() => (window as unknown as { stateWrites: number }).stateWrites)).toBeLessThanOrEqual(2);
});
