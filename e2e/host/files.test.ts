// The open and save flow through the host's native dialogs: a Windows-1251 waypoint file opened
// by its path, then saved, and the saved file found on disk with the writer's exact bytes. The
// GTK file chooser is driven by keys (Ctrl+L, a path, Return).
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { visibleWindows, xdo } from './chooser';
import { startApp, type RunningApp } from './harness';

let app: RunningApp;

beforeAll(async () => {
  app = await startApp();
});
afterAll(async () => {
  await app?.stop();
});

async function waitFor<T>(what: string, fn: () => T | undefined | null | false | Promise<T | undefined | null | false>, ms = 15_000): Promise<T> {
  for (const end = Date.now() + ms; Date.now() < end; await new Promise((r) => setTimeout(r, 150))) {
    const v = await fn();
    if (v) return v;
  }
  throw new Error(`timed out waiting for ${what}`);
}

/** Answers the file chooser that `start` opens with a path typed into it. */
async function answerChooser(start: string, answer: string, keys: string[]) {
  const before = visibleWindows();
  await app.session.run(start);
  const id = await waitFor('the file chooser', () => [...visibleWindows()].find((w) => !before.has(w)));
  await new Promise((r) => setTimeout(r, 500));
  xdo('windowfocus', '--sync', id);
  for (const k of keys) xdo('key', '--window', id, k);
  xdo('type', '--window', id, '--delay', '20', answer);
  await new Promise((r) => setTimeout(r, 300));
  xdo('key', '--window', id, 'Return');
}

function cp1251(text: string): Buffer {
  return Buffer.from([...text].map((ch) => {
    const c = ch.codePointAt(0)!;
    if (c < 0x80) return c;
    if (c >= 0x410 && c <= 0x44f) return c - 0x410 + 0xc0;
    if (c === 0x451) return 0xb8;
    throw new Error(ch);
  }));
}

it('opens a waypoint file by its path and saves one that is found on disk byte for byte', async () => {
  const folder = path.join(app.documents, 'raid-in');
  mkdirSync(folder, { recursive: true });
  const source = path.join(folder, 'points.wpt');
  writeFileSync(
    source,
    cp1251(['OziExplorer Waypoint File Version 1.1', 'WGS 84', 'Reserved 2', 'garmin', '1,Лесная,55.750000,37.600000,45444.5,0,1,3,0,65535,Ночёвка,0,0,0,-777,6,0,17'].join('\r\n')),
  );
  await answerChooser(`window.__open = app.openWaypointFile('wpt'); return true;`, source, ['ctrl+l']);
  const names = await waitFor('the opened waypoint', async () => {
    const s = (await app.session.run(`return app.getWaypointsStatus();`)) as { waypoints: { name: string; desc: string }[] };
    return s.waypoints.length > 0 && s.waypoints.map((w) => [w.name, w.desc]);
  });
  expect(names).toEqual([['Лесная', 'Ночёвка']]);
  const after = (await app.session.run(`return { dir: localStorage.getItem('vmd-last-open-dir'), toast: document.getElementById('toast').textContent };`)) as { dir: string; toast: string };
  expect(after).toEqual({ dir: folder, toast: '✓ Загружено 1 точек из points.wpt' });

  const target = path.join(app.documents, 'raid-out.wpt');
  const plan = (await app.session.run(`return app.getExportPlan('waypoints-wpt');`)) as { ok: boolean; text: string; fileName: string };
  expect(plan.fileName).toBe('points.wpt');
  await answerChooser(`window.__save = app.saveWaypointsWPT(); return true;`, target, ['ctrl+a']);
  await waitFor('the saved file', () => existsSync(target));
  await waitFor('the saved toast', async () => (await app.session.run(`return document.getElementById('toast').textContent;`)) === '✓ Сохранено: raid-out.wpt');
  expect(readFileSync(target).equals(Buffer.from(plan.text, 'utf8'))).toBe(true);
  expect(await app.session.run(`return localStorage.getItem('vmd-last-save-dir');`)).toBe(app.documents);
}, 60_000);
