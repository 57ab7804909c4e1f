// Race report in the browser: dialog, generation, cards and legs table, tabs, charts, timeline,
// map overlays, zoom to a leg, resize, close and the HTML export.
import type { Page } from '@playwright/test';
import { readFileSync } from 'node:fs';
import { expect, nextFrames, test, trackLineAt } from './fixtures';

const LAT0 = 55.75;
const LNG = 37.6;
const DEG_PER_M = 180 / (Math.PI * 6_371_000);
const T0 = Date.UTC(2024, 5, 1, 8, 0, 0);

/** 3 km north in 100 m steps at 10, 20, 30 km/h, standing 60 s at 500 m. */
function raceTrack() {
  const points: { lat: number; lng: number }[] = [];
  const pointsData: { time: string }[] = [];
  let t = T0;
  const push = (n: number) => {
    points.push({ lat: LAT0 + n * DEG_PER_M, lng: LNG });
    pointsData.push({ time: new Date(t).toISOString() });
  };
  let n = 0;
  for (const kmh of [10, 20, 30]) {
    for (let i = 0; i < 10; i++) {
      push(n);
      if (n === 500) for (let s = 0; s < 6; s++) { t += 10_000; push(n); }
      n += 100;
      t += (100 / (kmh / 3.6)) * 1000;
    }
  }
  push(n);
  return { id: 1, name: 'Этап 1/2', points, pointsData };
}

async function inject(page: Page, labels = ['A', 'B', 'X&', 'C', 'D']) {
  await page.evaluate(
    ([track, lat0, lng, dpm, names]) =>
      window.app.applyState({
        version: 1,
        tracks: [track, { id: 2, name: 'Без времени', points: [{ lat: 1, lng: 1 }, { lat: 1.1, lng: 1.1 }] }],
        routes: [
          {
            id: 1,
            name: 'Этап <1>',
            points: [0, 1000, 1500, 2000, 3000].map((n, i) => ({ lat: lat0 + n * dpm, lng: i === 2 ? lng + 0.05 : lng })),
            labels: names,
          },
        ],
      }),
    [raceTrack(), LAT0, LNG, DEG_PER_M, labels] as const,
  );
}

/** The same race as a GPX file: the timed track and the checkpoint route. */
function raceGpx(): string {
  const track = raceTrack();
  const trkpts = track.points
    .map((p, i) => `<trkpt lat="${p.lat}" lon="${p.lng}"><time>${track.pointsData[i].time}</time></trkpt>`)
    .join('\n');
  const rtepts = [0, 1000, 1500, 2000, 3000]
    .map((n, i) => `<rtept lat="${LAT0 + n * DEG_PER_M}" lon="${i === 2 ? LNG + 0.05 : LNG}"><name>${['A', 'B', 'X&amp;', 'C', 'D'][i]}</name></rtept>`)
    .join('\n');
  return `<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="race test" xmlns="http://www.topografix.com/GPX/1/1">
<rte><name>Этап &lt;1&gt;</name>
${rtepts}
</rte>
<trk><name>Этап 1/2</name><trkseg>
${trkpts}
</trkseg></trk>
</gpx>`;
}

async function dropGpx(page: Page, name: string, text: string) {
  const transfer = await page.evaluateHandle(
    ([fileName, body]) => {
      const dt = new DataTransfer();
      dt.items.add(new File([body], fileName));
      return dt;
    },
    [name, text] as const,
  );
  await page.dispatchEvent('#map', 'dragover', { dataTransfer: transfer });
  await page.dispatchEvent('#map', 'drop', { dataTransfer: transfer });
}

async function generate(page: Page) {
  await page.evaluate(() => window.app.openModal('modal-tracks'));
  await page.locator('#modal-tracks').getByRole('button', { name: 'Race Report', exact: true }).click();
  const dialog = page.locator('#modal-race-report');
  await expect(dialog).toHaveClass(/open/);
  await expect(dialog.locator('#rr-track option')).toHaveText(['Этап 1/2 (3.0 км)']);
  await expect(dialog.locator('#rr-route option')).toHaveText(['Этап <1> (5 КП)']);
  await expect(dialog.locator('#rr-radius')).toHaveValue('30');
  await dialog.getByRole('button', { name: 'Сформировать' }).click();
  await expect(dialog).not.toHaveClass(/open/);
}

test('generate a report: cards, legs table, tabs, overlays, zoom, resize, export, close', async ({ app: page }) => {
  await inject(page);
  await generate(page);
  const panel = page.locator('#race-report-panel');
  await expect(panel).toBeVisible();
  await expect(panel.locator('#rr-info')).toHaveText('Этап 1/2 × Этап <1> · 4/5 КП');
  expect(Math.round((await panel.boundingBox())!.height)).toBe(280);
  // Docked: the map ends where the panel starts and the panel ends where the status bar starts.
  const edges = await page.evaluate(() => {
    const box = (selector: string) => document.querySelector(selector)!.getBoundingClientRect();
    return { mapBottom: box('#map').bottom, panelTop: box('#race-report-panel').top, panelBottom: box('#race-report-panel').bottom, barTop: box('.statusbar').top };
  });
  expect(edges.panelTop).toBeCloseTo(edges.mapBottom, 0);
  expect(edges.panelBottom).toBeCloseTo(edges.barTop, 0);

  const cards = await panel.locator('.rr-card').evaluateAll((els) =>
    els.map((e) => [e.querySelector('.rr-card-label')!.textContent, e.querySelector('.rr-card-val')!.textContent]),
  );
  expect(cards).toEqual([
    ['Дистанция', '3.00 км'],
    ['Время гонки', '12:00'],
    ['В движении', '11:00'],
    ['Стоянки', '1:00'],
    ['Ср. скорость', '15.0 км/ч'],
    ['Ср. в движении', '16.4 км/ч'],
    ['Макс. скорость', '30.0 км/ч'],
    ['Набор ↑', '0 м'],
    ['Сброс ↓', '0 м'],
    ['Пропущено КП', 'X&'],
  ]);

  const header = await panel.locator('.rr-table th').allTextContents();
  expect(header).toEqual(['#', 'Участок', 'Расст.', 'Время', 'Ср.V', 'Стоянки', 'Набор↑', 'Эфф.']);
  const rows = panel.locator('.rr-table tbody tr');
  expect(await rows.evaluateAll((trs) => trs.map((tr) => [...tr.children].map((td) => td.textContent)))).toEqual([
    ['1', 'A → B', '1.00 км', '7:00', '8.6', '1:00', '+0м', '100%'],
    ['2', 'B → C', '1.00 км', '3:00', '20.0', '—', '+0м', '100%'],
    ['3', 'C → D', '1.00 км', '2:00', '30.0', '—', '+0м', '100%'],
  ]);
  expect(await rows.evaluateAll((trs) => trs.map((tr) => tr.className))).toEqual(['rr-row rr-slow', 'rr-row', 'rr-row rr-fast']);
  await expect(rows.first()).toHaveAttribute('title', 'Клик — показать на карте');

  // overlays: 8 path chunks (36 steps of 5), one stop, four passage badges, one missed badge
  expect(await page.evaluate(() => window.app.getRaceReportStatus())).toMatchObject({ open: true, overlays: 8 + 1 + 4 + 1 });
  await expect(page.locator('.rr-badge-missed')).toHaveText('✕ X&');
  await expect(page.locator('.rr-badge:not(.rr-badge-missed)')).toHaveCount(4);

  // zoom to the last leg: the map centre moves into it
  await rows.nth(2).click();
  await expect
    .poll(async () => (await page.evaluate(() => window.app.getMapStatus())).center?.lat)
    .toBeCloseTo(LAT0 + 2500 * DEG_PER_M, 3);

  // tabs and the charts
  await panel.getByRole('button', { name: 'Графики', exact: true }).click();
  await expect(panel.locator('#rr-charts')).toBeVisible();
  await expect(panel.locator('#rr-segments')).toBeHidden();
  await expect.poll(() => page.evaluate(() => window.app.getRaceReportStatus().charts)).toBe(2);
  // the checkpoint lines come from the annotation plugin
  expect(await page.evaluate(() => window.app.getRaceReportStatus().annotations)).toBe(4);
  // distance runs linearly: the 60 s stop at 0.5 km (points 5…11) takes no width, and the axis ends at 3 km
  const axis = await page.evaluate(() => {
    const chart = (window as unknown as { Chart: { getChart(c: Element): { scales: { x: { type: string; max: number } }; getDatasetMeta(i: number): { data: { x: number }[] } } } }).Chart.getChart(
      document.getElementById('rr-chart-speed')!,
    )!;
    const px = chart.getDatasetMeta(0).data.map((e) => e.x);
    return { type: chart.scales.x.type, max: chart.scales.x.max, stop: px[11] - px[5], legs: [px[5] - px[0], px[16] - px[11]] };
  });
  expect(axis).toMatchObject({ type: 'linear', stop: 0 });
  expect(axis.max).toBeCloseTo(3, 6);
  // 500 m before the stop and 500 m after it are equally wide
  expect(Math.abs(axis.legs[0] - axis.legs[1])).toBeLessThan(1);
  const canvas = panel.locator('#rr-chart-speed');
  // the charts are re-created 50 ms after the switch: keep moving (over the canvas where it is now)
  // until the new one answers
  let x = 0.5;
  await expect
    .poll(
      async () => {
        x = x > 0.8 ? 0.5 : x + 0.05;
        const box = (await canvas.boundingBox())!;
        await page.mouse.move(box.x + box.width * x, box.y + box.height / 2, { steps: 3 });
        return page.evaluate(() => window.app.getRaceReportStatus().cursor);
      },
      { timeout: 15_000 },
    )
    .toBe(true);

  await panel.getByRole('button', { name: 'Timeline', exact: true }).click();
  await expect(panel.locator('#rr-charts')).toBeHidden();
  const blocks = panel.locator('.rr-tl-block');
  expect(await blocks.evaluateAll((bs) => bs.map((b) => b.className.replace('rr-tl-block rr-tl-', '')))).toEqual(['move', 'stop', 'move', 'move', 'move']);
  await expect(panel.locator('.rr-tl-label')).toHaveText(['A', 'B', 'C', 'D']);
  // passages at 0, 7, 10 and 12 minutes of 12
  expect(await panel.locator('.rr-tl-label').evaluateAll((ls) => ls.map((l) => (l as HTMLElement).style.left))).toEqual(['0%', '58.33%', '83.33%', '100%']);
  await expect(panel.locator('.rr-tl-stop .rr-tl-tip')).toHaveText('Стоянка 1:00');

  // resize by the top edge, kept within 150 px … 70 % of the window
  const edge = (await panel.locator('#rr-resize').boundingBox())!;
  await page.mouse.move(edge.x + 200, edge.y + 2);
  await page.mouse.down();
  await page.mouse.move(edge.x + 200, edge.y - 98, { steps: 4 });
  await page.mouse.up();
  expect(Math.round((await panel.boundingBox())!.height)).toBe(380);
  const edge2 = (await panel.locator('#rr-resize').boundingBox())!;
  await page.mouse.move(edge2.x + 200, edge2.y + 2);
  await page.mouse.down();
  await page.mouse.move(edge2.x + 200, edge2.y - 2000, { steps: 4 });
  await page.mouse.up();
  expect(Math.round((await panel.boundingBox())!.height)).toBe(Math.round(page.viewportSize()!.height * 0.7));
  await page.mouse.move(edge.x + 200, (await panel.locator('#rr-resize').boundingBox())!.y + 2);
  await page.mouse.down();
  await page.mouse.move(edge.x + 200, 5000, { steps: 4 });
  await page.mouse.up();
  expect(Math.round((await panel.boundingBox())!.height)).toBe(150);

  // export through the save flow (a download in the browser)
  const pending = page.waitForEvent('download');
  await panel.getByRole('button', { name: 'Экспорт', exact: true }).click();
  const d = await pending;
  expect(d.suggestedFilename()).toBe('report_Этап_1_2.html');
  const html = readFileSync((await d.path())!, 'utf8');
  expect(html).toContain('<title>Race Report: Этап 1/2</title>');
  expect(html).toContain('<h2>Этап 1/2 × Этап &lt;1&gt;</h2>');
  expect(html).toContain('<p>Пропущенные КП: X&amp;</p>');
  expect(html.match(/<tr class="(fast|slow)">/g)).toEqual(['<tr class="slow">', '<tr class="fast">']);
  await expect(page.locator('#toast')).toHaveText('✓ Отчёт сохранён');

  await panel.getByTitle('Закрыть отчёт').click();
  await expect(panel).toBeHidden();
  expect(await page.evaluate(() => window.app.getRaceReportStatus())).toEqual({ open: false, overlays: 0, cursor: false, charts: 0, annotations: 0 });
  await expect(page.locator('.rr-badge')).toHaveCount(0);
});

test('a report made over an open one shows its own timeline', async ({ app: page }) => {
  await inject(page);
  await generate(page);
  const panel = page.locator('#race-report-panel');
  await panel.getByRole('button', { name: 'Timeline', exact: true }).click();
  await expect(panel.locator('.rr-tl-label')).toHaveText(['A', 'B', 'C', 'D']);
  // a radius that takes the checkpoint 3 km east of the track too
  await page.evaluate(() => window.app.openRaceReport());
  await page.locator('#rr-radius').fill('5000');
  await page.locator('#rr-generate').click();
  await expect(panel.locator('#rr-info')).toHaveText('Этап 1/2 × Этап <1> · 5/5 КП');
  await panel.getByRole('button', { name: 'Timeline', exact: true }).click();
  await expect(panel.locator('.rr-tl-label')).toHaveText(['A', 'B', 'X&', 'C', 'D']);
});

test('the track line stays drawn where it is when the report takes the map\'s room, and after a zoom', async ({ app: page }) => {
  await inject(page);
  const centre = [LAT0 + 1500 * DEG_PER_M, LNG] as const;
  await page.evaluate(([lat, lng]) => window.app.setMapView(lat, lng, 15), centre);
  const frames = () => nextFrames(page);
  await frames();
  /** Whether the track line is drawn at the map's centre, 30 px east of it (the line runs north–south there) and 20 px above the map's bottom edge. */
  const line = async () => {
    const map = (await page.locator('#map').boundingBox())!;
    const middle = map.y + map.height / 2;
    const at = [
      { x: map.x + map.width / 2, y: middle },
      { x: map.x + map.width / 2 + 30, y: middle },
      { x: map.x + map.width / 2, y: map.y + map.height - 20 },
    ];
    const drawn = [];
    for (const p of at) drawn.push((await trackLineAt(page, p))[3] > 0);
    return drawn;
  };
  expect(await line()).toEqual([true, false, true]);
  await generate(page);
  await frames();
  // the map is smaller, its centre the same place
  expect(await line()).toEqual([true, false, true]);
  await page.evaluate(([lat, lng]) => window.app.setMapView(lat, lng, 16, true), centre);
  // the animation has ended when the lines' tiles are no longer scaled
  await expect.poll(() => page.evaluate(() => window.app.getMapStatus().zoom)).toBe(16);
  await expect.poll(() => page.evaluate(() => document.querySelector<HTMLElement>('.track-line-tiles')!.style.transform)).not.toContain('scale');
  await frames();
  expect(await line()).toEqual([true, false, true]);
  // the map gets its room back: the line is drawn down to its new bottom edge
  await page.locator('#race-report-panel').getByTitle('Закрыть отчёт').click();
  await frames();
  expect(await line()).toEqual([true, false, true]);
});

test('the race path shows its speed colours on the map, the stops above it answer clicks', async ({ app: page }) => {
  await inject(page);
  await generate(page);
  const box = (await page.locator('#map').boundingBox())!;
  /** The path canvas's colour and opacity under the map's centre, once the view at `n` m north (`e` east) is drawn. */
  const centre = async (n: number, e = 0) => {
    await page.evaluate(([lat, lng]) => window.app.setMapView(lat, lng, 16), [LAT0 + n * DEG_PER_M, LNG + e] as const);
    await nextFrames(page);
    return page.evaluate((mapBox) => {
      const canvas = document.querySelector<HTMLCanvasElement>('.rr-path-canvas')!;
      const r = canvas.getBoundingClientRect();
      const scale = canvas.width / r.width;
      const x = Math.round((mapBox.x + mapBox.width / 2 - r.left) * scale);
      const y = Math.round((mapBox.y + mapBox.height / 2 - r.top) * scale);
      return [...canvas.getContext('2d')!.getImageData(x, y, 1, 1).data];
    }, box);
  };
  const near = (got: number[], want: number[]) => got.every((v, i) => Math.abs(v - want[i]) <= 3);
  // top speed (the chunk of the last leg at 30 km/h): green; the first chunk (mean 8.3 of 30 km/h): red-grey
  for (const [n, rgb] of [
    [2650, [74, 223, 122]],
    [250, [182, 143, 115]],
  ] as const) {
    const px = await centre(n);
    expect(near(px, [...rgb, Math.round(0.85 * 255)]), `${n} m: ${px}`).toBe(true);
  }
  // off the path: nothing drawn
  expect((await centre(1000, 0.01))[3]).toBe(0);

  // the stop at 500 m: its popup opens from a click on the path (with the tracks window out of the way)
  await page.evaluate(() => window.app.closeModal('modal-tracks'));
  await centre(500);
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await expect(page.locator('.leaflet-popup-content')).toHaveText(/Стоянка\s*1:00/);
});

test('the report stays with its track: deleting another track keeps it, deleting its own closes it', async ({ app: page }) => {
  await inject(page);
  await generate(page);
  await expect(page.locator('#race-report-panel')).toBeVisible();
  await page.evaluate(() => window.app.deleteTrackById(2));
  expect(await page.evaluate(() => window.app.getRaceReportStatus().open)).toBe(true);
  await page.evaluate(() => window.app.deleteTrackById(1));
  await expect(page.locator('#race-report-panel')).toBeHidden();
  expect(await page.evaluate(() => window.app.getRaceReportStatus())).toEqual({ open: false, overlays: 0, cursor: false, charts: 0, annotations: 0 });
});

test('a failed generation keeps the dialog open and shows the reason', async ({ app: page }) => {
  await page.evaluate(() => window.app.openRaceReport());
  await expect(page.locator('#rr-track option')).toHaveText(['Нет треков с таймштампами']);
  await expect(page.locator('#rr-route option')).toHaveText(['Нет маршрутов']);
  await page.locator('#rr-generate').click();
  await expect(page.locator('#toast')).not.toBeEmpty();
  await expect(page.locator('#modal-race-report')).toHaveClass(/open/);
  await expect(page.locator('#race-report-panel')).toBeHidden();
});

test('without the chart library everything but the two charts works', async ({ page }) => {
  await page.route('**/chart.umd.js', (r) => r.abort());
  await page.route('**/chartjs-plugin-annotation.min.js', (r) => r.abort());
  await page.addInitScript(() => localStorage.setItem('vmd-onboarding-done', '1'));
  await page.goto('/');
  await expect.poll(() => page.evaluate(() => typeof window.app)).toBe('object');
  expect(await page.evaluate(() => typeof (window as { Chart?: unknown }).Chart)).toBe('undefined');
  await inject(page);
  await generate(page);
  const panel = page.locator('#race-report-panel');
  await expect(panel.locator('.rr-table tbody tr')).toHaveCount(3);
  await panel.getByRole('button', { name: 'Графики', exact: true }).click();
  await expect(panel.locator('#rr-chart-missing')).toBeVisible();
  await panel.getByRole('button', { name: 'Timeline', exact: true }).click();
  await expect(panel.locator('.rr-tl-block')).toHaveCount(5);
  expect(await page.evaluate(() => window.app.getRaceReportStatus())).toMatchObject({ open: true, overlays: 14, charts: 0 });
});

test('charts re-created on the tab take the resized panel', async ({ app: page }) => {
  await inject(page);
  await generate(page);
  const panel = page.locator('#race-report-panel');
  await panel.getByRole('button', { name: 'Графики', exact: true }).click();
  await expect.poll(async () => (await panel.locator('#rr-chart-speed').boundingBox())?.height ?? 0).toBeGreaterThan(50);
  const before = (await panel.locator('#rr-chart-speed').boundingBox())!.height;
  await panel.getByRole('button', { name: 'Сегменты', exact: true }).click();
  const edge = (await panel.locator('#rr-resize').boundingBox())!;
  await page.mouse.move(edge.x + 200, edge.y + 2);
  await page.mouse.down();
  await page.mouse.move(edge.x + 200, edge.y - 118, { steps: 4 });
  await page.mouse.up();
  await panel.getByRole('button', { name: 'Графики', exact: true }).click();
  await expect.poll(async () => Math.round((await panel.locator('#rr-chart-speed').boundingBox())!.height - before)).toBe(120);
});

test('a track with one readable time gives "—" figures and no timeline, never NaN', async ({ app: page }) => {
  const track = raceTrack();
  track.pointsData = track.pointsData.map((d, i) => (i === 0 ? d : { time: i % 2 ? 'вчера' : '2024-02-30T08:00:00Z' }));
  await page.evaluate(
    ([t, lat0, lng, dpm]) =>
      window.app.applyState({
        version: 1,
        tracks: [t],
        routes: [{ id: 1, name: 'R', points: [0, 1000, 3000].map((n) => ({ lat: lat0 + n * dpm, lng })), labels: ['A', 'B', 'C'] }],
      }),
    [track, LAT0, LNG, DEG_PER_M] as const,
  );
  await page.evaluate(() => window.app.openRaceReport());
  await page.locator('#rr-generate').click();
  const panel = page.locator('#race-report-panel');
  await expect(panel).toBeVisible();
  const text = (await panel.textContent()) ?? '';
  expect(text).not.toMatch(/NaN|undefined|Infinity/);
  await expect(panel.locator('.rr-card-val').nth(1)).toHaveText('—');
  await expect(panel.locator('.rr-table tbody tr')).toHaveCount(2);
  await panel.getByRole('button', { name: 'Timeline', exact: true }).click();
  await expect(panel.locator('#rr-timeline')).toHaveText('Недостаточно данных');
  await panel.getByRole('button', { name: 'Графики', exact: true }).click();
  await expect.poll(() => page.evaluate(() => window.app.getRaceReportStatus().charts)).toBe(2);
});

test('a timed track and a route imported from a GPX file give the same report', async ({ app: page }) => {
  await dropGpx(page, 'race.gpx', raceGpx());
  await expect(page.locator('#toast')).toHaveText(/^✓/);
  await generate(page);
  const panel = page.locator('#race-report-panel');
  await expect(panel).toBeVisible();
  await expect(panel.locator('#rr-info')).toHaveText('Этап 1/2 × Этап <1> · 4/5 КП');
  const rows = panel.locator('.rr-table tbody tr');
  expect(await rows.evaluateAll((trs) => trs.map((tr) => [...tr.children].slice(1, 5).map((td) => td.textContent)))).toEqual([
    ['A → B', '1.00 км', '7:00', '8.6'],
    ['B → C', '1.00 км', '3:00', '20.0'],
    ['C → D', '1.00 км', '2:00', '30.0'],
  ]);
});

test('windows the import opened get out of the way of the report: it is readable and usable at once', async ({ app: page }) => {
  await dropGpx(page, 'race.gpx', raceGpx());
  await expect(page.locator('#modal-tracks')).toHaveClass(/\bopen\b/);
  await expect(page.locator('#modal-routes')).toHaveClass(/\bopen\b/);
  // the track selected (its properties make the window tall), the route window dragged low
  await page.locator('#track-list .trk-row .trk-meta').click();
  await expect(page.locator('#track-props')).toBeVisible();
  const header = (await page.locator('#modal-routes-win .modal-header').boundingBox())!;
  // (its right part: the track window lies over its left end)
  await page.mouse.move(header.x + header.width - 120, header.y + header.height / 2);
  await page.mouse.down();
  await page.mouse.move(header.x + header.width - 120, header.y + 480, { steps: 5 });
  await page.mouse.up();
  expect((await page.locator('#modal-routes-win').boundingBox())!.y).toBeGreaterThan(500);
  await generate(page);

  const panel = page.locator('#race-report-panel');
  const box = (await panel.boundingBox())!;
  // whatever stayed open ends above the panel; the tall track window could not and closed
  await expect(page.locator('#modal-tracks')).not.toHaveClass(/\bopen\b/);
  await expect(page.locator('#modal-routes')).toHaveClass(/\bopen\b/);
  const routes = (await page.locator('#modal-routes-win').boundingBox())!;
  expect(routes.y + routes.height).toBeLessThanOrEqual(box.y);
  expect(routes.y).toBeGreaterThanOrEqual((await page.locator('#map').boundingBox())!.y);

  // every control and card of the panel is what a click at its centre reaches
  const covered = await page.evaluate(() =>
    [...document.querySelectorAll<HTMLElement>('#race-report-panel .rr-tab, #race-report-panel .rr-card, #race-report-panel .rr-export, #race-report-panel .rr-close, #race-report-panel tbody tr')]
      .filter((el) => {
        const r = el.getBoundingClientRect();
        const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        return !hit || !el.contains(hit);
      })
      .map((el) => el.textContent),
  );
  expect(covered).toEqual([]);
  await panel.getByRole('button', { name: 'Timeline', exact: true }).click();
  await expect(panel.locator('.rr-tl-block').first()).toBeVisible();
});

test('timeline labels stay inside the bar at its ends; the manual start fields show two digits unclipped', async ({ app: page }) => {
  await inject(page, ['СТАРТ', 'КП 2', 'Брод', 'КП 4', 'ФИНИШ']);
  await page.evaluate(() => window.app.openModal('modal-tracks'));
  await page.locator('#modal-tracks').getByRole('button', { name: 'Race Report', exact: true }).click();
  const fields = page.locator('#rr-start-h, #rr-start-m, #rr-start-s');
  expect(await fields.evaluateAll((els) => els.map((e) => (e as HTMLInputElement).value))).toEqual(['10', '00', '00']);
  expect(await fields.evaluateAll((els) => els.filter((e) => e.scrollWidth > e.clientWidth || e.clientWidth === 0).map((e) => e.id))).toEqual([]);
  // typed and stepped values keep two digits within their range
  const minutes = page.locator('#rr-start-m');
  await minutes.fill('7');
  await minutes.press('Tab');
  await expect(minutes).toHaveValue('07');
  await minutes.press('ArrowUp');
  await expect(minutes).toHaveValue('08');
  await page.locator('#rr-start-h').fill('31');
  await page.locator('#rr-start-h').press('Tab');
  await expect(page.locator('#rr-start-h')).toHaveValue('23');
  await page.locator('#rr-generate').click();

  const panel = page.locator('#race-report-panel');
  await panel.getByRole('button', { name: 'Timeline', exact: true }).click();
  const labels = panel.locator('.rr-tl-label');
  await expect(labels).toHaveText(['СТАРТ', 'КП 2', 'КП 4', 'ФИНИШ']);
  const place = await page.evaluate(() => {
    const box = (e: Element) => e.getBoundingClientRect();
    const bar = box(document.querySelector('#race-report-panel .rr-tl-labels')!);
    const shown = box(document.getElementById('race-report-panel')!);
    return [...document.querySelectorAll('#race-report-panel .rr-tl-label')].map((l) => {
      const r = box(l);
      const at = bar.left + (parseFloat((l as HTMLElement).style.left) / 100) * bar.width;
      return { inBar: r.left >= bar.left - 0.5 && r.right <= bar.right + 0.5, inPanel: r.left >= shown.left && r.right <= shown.right, offCentre: Math.abs((r.left + r.right) / 2 - at) };
    });
  });
  expect(place.map((p) => [p.inBar, p.inPanel])).toEqual(Array(4).fill([true, true]));
  // the ones in the middle stay centred on their time
  expect(place[1].offCentre).toBeLessThan(1);
  expect(place[2].offCentre).toBeLessThan(1);
});
