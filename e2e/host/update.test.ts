// Self-update in the real host against a loopback HTTPS update server: the about window's check,
// an offered AppImage downloaded with progress and put in place, and every bad input refused with a
// status text while the installed file stays as it was.
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { fakeAppImage, startUpdateServer, type UpdateServer } from '../support/update-server';
import { buildDir, startApp, testOutput, type RunningApp } from './harness';
import { checkForUpdate, installOffered } from './update-flow';

// The test profile's endpoint, authority file and install target (config/settings.json, relative to
// the CMake build folder).
const UPDATE_PORT = 18480;
const stateDir = path.join(buildDir, 'cmake', 'update-test');
const installed = path.join(stateDir, 'installed', 'velmora-desktop.AppImage');
const ORIGINAL = Buffer.from('the installed program, version 0.9.13\n');

let app: RunningApp;
let server: UpdateServer;

function manifest(version: string, pkg: { url: string; signature: string }, extra: Record<string, unknown> = {}) {
  return {
    version,
    notes: 'Исправления и ускорение',
    pub_date: '2026-05-01T10:00:00Z',
    platforms: {
      'linux-x86_64': { url: `${server.origin}/packages/not-for-appimage`, signature: 'x' },
      'linux-x86_64-appimage': { url: pkg.url, signature: pkg.signature },
    },
    ...extra,
  };
}

const check = () => checkForUpdate(app);
const install = () => installOffered(app);

beforeAll(async () => {
  server = await startUpdateServer({ stateDir, port: UPDATE_PORT });
  app = await startApp();
  // The first-run guide shows 0.5 s after start; out of the way, the about window is what a user sees.
  await app.session.run(`await new Promise((r) => setTimeout(r, 700)); app.dismissOnboarding(); app.openModal('modal-about');`);
});

afterAll(async () => {
  await app?.stop();
  await server?.close();
});

beforeEach(() => {
  mkdirSync(path.dirname(installed), { recursive: true });
  writeFileSync(installed, ORIGINAL);
});

describe('update check', () => {
  it('a 204 answer: the running version is current', async () => {
    server.answer = { status: 204 };
    const { status, button } = await check();
    expect(status).toBe('✓ У вас актуальная версия 0.9.13');
    expect(button).toBe('🔄 Проверить обновление');
    const request = server.requests.at(-1)!;
    expect(request.url).toBe('/api/updates/latest.json');
    expect(request.headers.accept).toBe('application/json');
    expect(request.headers['user-agent']).toBe('Velmora-Updater/0.9.13');
  });

  it('the same version with a leading v and an older one are not offered', async () => {
    const pkg = server.addPackage('same.AppImage', fakeAppImage(1000));
    for (const version of ['v0.9.13', '0.9.12', '0.8.99']) {
      server.answer = { status: 200, json: manifest(version, pkg) };
      expect((await check()).status).toBe('✓ У вас актуальная версия 0.9.13');
    }
  });
});

describe('an offered update', () => {
  it('downloads with progress and replaces the AppImage', async () => {
    const bytes = fakeAppImage(3 * 1024 * 1024, 0x62);
    const pkg = server.addPackage('velmora-0.9.14.AppImage', bytes);
    server.answer = { status: 200, json: manifest('v0.9.14', pkg) };
    const offered = await check();
    expect(offered.status).toBe('⬆ Доступна версия 0.9.14 от 01.05.2026. Исправления и ускорение');
    expect(offered.button).toBe('⬇ Установить 0.9.14');
    mkdirSync(testOutput, { recursive: true });
    writeFileSync(path.join(testOutput, 'host-update-offered.png'), await app.session.screenshot());

    const done = await install();
    expect(done).toMatchObject({ question: 'Установить обновление 0.9.14?' });
    expect(done.status).toBe('✓ Обновление установлено. Если приложение не перезапустилось само, запустите его снова.');
    expect(done.button).toBe('🔄 Проверить обновление');
    expect(readFileSync(installed).equals(bytes)).toBe(true);
    // One event per chunk, counting up to the whole package, with the announced length.
    expect(done.events.length).toBeGreaterThan(1);
    expect(done.events.at(-1)).toEqual({ downloaded: bytes.length, total: bytes.length });
    for (let i = 1; i < done.events.length; i++) expect(done.events[i].downloaded).toBeGreaterThan(done.events[i - 1].downloaded);
    const download = server.requests.find((r) => r.url === '/packages/velmora-0.9.14.AppImage')!;
    expect(download.headers.accept).toBe('application/octet-stream');
    // Nothing is left behind beside the program.
    expect(readdirSync(path.dirname(installed))).toEqual(['velmora-desktop.AppImage']);
  });

  it('without a length the progress shows megabytes only', async () => {
    const bytes = fakeAppImage(2 * 1024 * 1024, 0x63);
    const pkg = server.addPackage('chunked.AppImage', bytes, { chunked: true });
    server.answer = { status: 200, json: manifest('0.9.15', pkg) };
    await check();
    const seen = await app.session.run<string[]>(`
      const texts = [];
      const off = await window.__VELMORA__.listen('update-progress', () => setTimeout(() => {
        const bar = document.getElementById('update-progress-bar');
        const text = document.getElementById('update-progress-text');
        if (bar && text) texts.push(bar.style.width + ' ' + text.textContent);
      }, 0));
      document.getElementById('btn-check-update').click();
      for (let i = 0; i < 100 && !document.getElementById('modal-dialog').classList.contains('open'); i++)
        await new Promise((r) => setTimeout(r, 20));
      app.dialogOk();
      await new Promise((r) => setTimeout(r, 50));
      for (let i = 0; i < 600 && app.getUpdateState().busy; i++) await new Promise((r) => setTimeout(r, 50));
      await off();
      return texts;`);
    expect(seen.length).toBeGreaterThan(0);
    for (const t of seen) expect(t).toMatch(/^50% \d+\.\d МБ$/);
    expect(readFileSync(installed).equals(bytes)).toBe(true);
  });
});

describe('bad input is refused and nothing is installed', () => {
  const offeredThenInstalled = async (pkgName: string, options: Parameters<UpdateServer['addPackage']>[2], bytes = fakeAppImage(512 * 1024)) => {
    const pkg = server.addPackage(pkgName, bytes, options);
    server.answer = { status: 200, json: manifest('0.9.20', pkg) };
    expect((await check()).button).toBe('⬇ Установить 0.9.20');
    return install();
  };

  it.each([
    ['a package signed by another key', 'other-key.AppImage', { key: 'other' as const }, /^✗ The update is signed with another key/],
    ['a tampered package', 'tampered.AppImage', { tamper: true }, /^✗ The update package does not match its signature$/],
    ['a truncated download', 'truncated.AppImage', { truncate: true }, /^✗ Downloading the update failed: /],
    ['an AppImage for another processor', 'arm.AppImage', {}, /^✗ The downloaded AppImage is a program for another processor, not x86_64$/, fakeAppImage(4096, 0x61, { machine: 183 })],
    ['an AppImage that is no executable', 'object.AppImage', {}, /^✗ The downloaded AppImage is not an executable program$/, fakeAppImage(4096, 0x61, { type: 1 })],
  ])('%s', async (_name, pkgName, options, want, bytes?: Buffer) => {
    const failed = await offeredThenInstalled(pkgName, options, bytes);
    expect(failed.status).toMatch(want);
    // The pending update stays: the button still offers it.
    expect(failed.button).toBe('⬇ Установить 0.9.20');
    expect(readFileSync(installed).equals(ORIGINAL)).toBe(true);
    expect(readdirSync(path.dirname(installed))).toEqual(['velmora-desktop.AppImage']);
  });

  it.each([
    ['a body that is not JSON', { status: 200, text: '<html>oops</html>' }, '✗ The update manifest is not a JSON object'],
    ['a manifest without signature', { status: 200, json: { version: '0.9.20', platforms: { 'linux-x86_64-appimage': { url: 'https://127.0.0.1:18480/packages/x' } } } }, '✗ The update package for linux-x86_64-appimage is not signed'],
    ['a manifest without this platform', { status: 200, json: { version: '0.9.20', platforms: { 'windows-x86_64': { url: 'https://x/y', signature: 's' } } } }, '✗ The update manifest has no package for linux-x86_64-appimage'],
    ['a version with garbage', { status: 200, json: { version: '0.9.20-beta!', url: 'https://127.0.0.1:18480/p', signature: 's' } }, '✗ The update manifest\'s version "0.9.20-beta!" is not a version'],
    ['a server error', { status: 500, text: 'down' }, '✗ Update check failed with status: 500'],
  ])('%s', async (_name, answer, want) => {
    server.answer = answer;
    const { status, button } = await check();
    expect(status).toBe(want);
    expect(button).toBe('🔄 Проверить обновление');
    expect(readFileSync(installed).equals(ORIGINAL)).toBe(true);
  });

  it('an unknown resource id is refused by the host', async () => {
    const error = await app.session.run(`try { await app.hostInvoke('install_app_update', { rid: 987654 }); return 'installed'; } catch (e) { return e; }`);
    expect(error).toBe('No pending update with id 987654');
    expect(readFileSync(installed).equals(ORIGINAL)).toBe(true);
  });
});
