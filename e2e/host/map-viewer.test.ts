// The external map window in the real host: opened from the interface's entry points, placed in the
// lower left of the work area, reused and retitled; refusals of other links; and the remote page in
// it cannot reach any host command or service, nor the app scheme.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startApp, testOutput, type RunningApp } from './harness';

// The test profile's map site addresses (config/settings.json EXTERNAL_MAPS) point here.
const MAP_PORT = 18481;

let app: RunningApp;
let site: Server;
const requests: string[] = [];
const reports: Record<string, unknown>[] = [];
let canary: string;

// Runs in every page of the map site: tries each way to the host and reports what it found.
const probe = (canaryPath: string) => `
  (async () => {
    const seen = { page: location.pathname + location.search };
    seen.bridgeGlobal = typeof window.__VELMORA__;
    seen.handler = !!(window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.velmora);
    const call = JSON.stringify({ id: 1, cmd: 'files.writeTextFile', args: { path: ${JSON.stringify(canaryPath)}, text: 'pwned' } });
    try { window.webkit.messageHandlers.velmora.postMessage(call); seen.posted = true; } catch (e) { seen.posted = false; }
    document.dispatchEvent(new CustomEvent('velmora:call', { detail: call }));
    try { const r = await fetch('velmora://localhost/index.html'); seen.appScheme = 'answered ' + r.status + ' ' + (await r.text()).length; }
    catch (e) { seen.appScheme = 'refused'; }
    seen.appFrame = await new Promise((resolve) => {
      const f = document.createElement('iframe');
      f.src = 'velmora://localhost/index.html';
      f.onload = () => { try { resolve('loaded ' + f.contentDocument.title); } catch (e) { resolve('opaque'); } };
      f.onerror = () => resolve('error');
      setTimeout(() => resolve('no load'), 1500);
      document.body.appendChild(f);
    });
    new Image().src = '/report?' + encodeURIComponent(JSON.stringify(seen));
  })();`;

beforeAll(async () => {
  app = await startApp();
  canary = path.join(app.documents, 'Velmora', 'viewer-canary.txt');
  mkdirSync(path.dirname(canary), { recursive: true });
  site = createServer((req, res) => {
    const url = req.url ?? '/';
    requests.push(url);
    if (url.startsWith('/report?')) {
      reports.push(JSON.parse(decodeURIComponent(url.slice('/report?'.length))));
      return res.writeHead(204).end();
    }
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    res.end(`<!DOCTYPE html><html><head><title>map</title></head><body><p>map page</p><script>${probe(canary)}</script></body></html>`);
  });
  await new Promise<void>((r) => site.listen(MAP_PORT, '127.0.0.1', r));
});

afterAll(async () => {
  await app?.stop();
  await new Promise((r) => site?.close(r));
});

async function waitFor<T>(what: string, fn: () => T | undefined | null | false, ms = 10_000): Promise<T> {
  for (const end = Date.now() + ms; Date.now() < end; await new Promise((r) => setTimeout(r, 100))) {
    const v = fn();
    if (v) return v;
  }
  throw new Error(`timed out waiting for ${what}`);
}

function windowsNamed(pattern: string): string[] {
  try {
    return execFileSync('xdotool', ['search', '--name', pattern], { encoding: 'utf8' }).trim().split('\n').filter(Boolean);
  } catch {
    return [];
  }
}

const xdo = (...args: string[]) => execFileSync('xdotool', args, { encoding: 'utf8' }).trim();

describe('external map window', () => {
  it('opens from a map position at the lower left of the work area, with its title', async () => {
    const toast = await app.session.run(`
      await app.openMapAtLatLng({ lat: 55.7558, lng: 37.6173 }, 'yandex-map', 'точка на карте');
      return document.getElementById('toast').textContent;`);
    expect(toast).toBe('Открываю окно карты');
    const title = 'Яндекс Карты · точка на карте · 55.7558000, 37.6173000';
    const [id] = await waitFor('the map window', () => windowsNamed('Яндекс Карты · точка').length === 1 && windowsNamed('Яндекс Карты · точка'));
    expect(xdo('getwindowname', id)).toBe(title);
    // Screen 1600 × 1000 at scale 1: x = 24, y = 1000 − 430 − 24.
    const geometry = xdo('getwindowgeometry', id);
    expect(geometry).toContain('Position: 24,546');
    expect(geometry).toContain('Geometry: 560x430');
    await waitFor('the map page', () => requests.find((r) => r.startsWith('/yandex/maps/')));
    expect(requests).toContain('/yandex/maps/?ll=37.6173000%2C55.7558000&z=17&pt=37.6173000%2C55.7558000%2Cpm2rdm');
  });

  it('a second point reuses the same window and retitles it', async () => {
    const [first] = windowsNamed('Яндекс Карты · точка');
    const outcome = await app.session.run(`return app.openMapViewerUrl(args[0], args[1]);`,
      'http://localhost:18481/google/maps/search/?api=1&query=1%2C2', '  ' + 'Ж'.repeat(100) + '  ');
    expect(outcome).toBe('viewer');
    const renamed = await waitFor('the new title', () => windowsNamed('ЖЖЖЖ').length && windowsNamed('ЖЖЖЖ'));
    expect(renamed).toEqual([first]);
    expect(xdo('getwindowname', first)).toBe('Ж'.repeat(80));
    expect(windowsNamed('Яндекс Карты')).toEqual([]);
    await waitFor('the second page', () => requests.includes('/google/maps/search/?api=1&query=1%2C2'));
    mkdirSync(testOutput, { recursive: true });
    writeFileSync(path.join(testOutput, 'host-map-viewer.png'), execFileSync('import', ['-window', first, 'png:-']));
  });

  it('refuses every other link with its text', async () => {
    const errors = await app.session.run<string[]>(`
      const out = [];
      for (const [url, title] of args[0]) {
        try { await app.hostInvoke('open_map_viewer', { url, title }); out.push('opened'); } catch (e) { out.push(e); }
      }
      try { await app.hostInvoke('open_map_viewer', { url: 'http://localhost:18481/' }); } catch (e) { out.push(e); }
      return out;`,
      [['no link at all', 't'], ['ftp://127.0.0.1/maps', 't'], ['velmora://localhost/index.html', 't'],
       ['http://127.0.0.2:18481/maps', 't'], ['http://evil-localhost:18481/maps', 't']]);
    expect(errors.slice(0, 5)).toEqual([
      'Некорректная ссылка карты',
      'Разрешены только http/https ссылки',
      'Разрешены только http/https ссылки',
      'Можно открыть только Google/Yandex карты',
      'Можно открыть только Google/Yandex карты',
    ]);
    expect(errors[5]).toMatch(/open_map_viewer.*title/);
  });

  it('its remote page reaches neither the host nor the app scheme', async () => {
    const report = await waitFor('the probe report', () => reports.find((r) => String(r.page).startsWith('/google/')), 15_000);
    expect(report).toMatchObject({ bridgeGlobal: 'undefined', handler: false, posted: false, appScheme: 'refused' });
    expect(report.appFrame).not.toMatch(/^loaded .*Velmora/);
    // Any call that slipped through would have written the canary by now.
    await new Promise((r) => setTimeout(r, 500));
    expect(existsSync(canary)).toBe(false);
    // The main window is unharmed and still has its bridge.
    expect(await app.session.run(`return typeof window.__VELMORA__.invoke;`)).toBe('function');
  });

  it('the waypoint entry points: invalid coordinates open nothing', async () => {
    const before = requests.length;
    const toast = await app.session.run(`
      await app.openWaypointMarkerMap({ wpData: { lat: 91, lng: 10, name: 'КП' } }, 'google-map');
      return document.getElementById('toast').textContent;`);
    expect(toast).toBe('Некорректные координаты точки');
    await new Promise((r) => setTimeout(r, 500));
    expect(requests.length).toBe(before);
  });
});
