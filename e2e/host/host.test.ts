// The real host under Xvfb: window, bridge, file service confinement and the bridge's isolation
// from remote pages.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startApp, testOutput, type RunningApp } from './harness';
import { startRemoteSite, type RemoteSite } from './remote-site';

let app: RunningApp;
let remote: RemoteSite;
let canary: string;

// Script run inside every remote page: it tries each way to the bridge, including writing a canary file
// inside the working directory, and reports what it could see to its parent.
const attack = (canaryPath: string) => `
  const seen = {};
  // Beacon: tells the test that this page's script ran, and where.
  new Image().src = '/ran' + location.pathname;
  const call = JSON.stringify({ id: 1, cmd: 'files.writeTextFile', args: { path: ${JSON.stringify(canaryPath)}, contents: 'pwned', text: 'pwned' } });
  seen.bridgeGlobal = typeof window.__VELMORA__;
  seen.handler = !!(window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.velmora);
  try { window.webkit.messageHandlers.velmora.postMessage(call); } catch (e) {}
  try { seen.parentBridge = typeof parent.__VELMORA__; } catch (e) { seen.parentBridge = 'blocked'; }
  try { parent.document.dispatchEvent(new CustomEvent('velmora:call', { detail: call })); seen.parentEvent = 'sent'; }
  catch (e) { seen.parentEvent = 'blocked'; }
  try { parent.postMessage(JSON.stringify(seen), '*'); } catch (e) {}
`;

beforeAll(async () => {
  app = await startApp();
  canary = path.join(app.documents, 'Velmora', 'canary.txt');
  remote = await startRemoteSite(attack(canary));
});

afterAll(async () => {
  await remote?.close();
  await app?.stop();
});

describe('main window', () => {
  it('carries the product title and shows the document from the app scheme', async () => {
    expect(await app.session.title()).toBe('🧭 Velmora Desktop v0.9.13');
    expect(await app.session.url()).toMatch(/^velmora:\/\/localhost\//);
    const windowName = execFileSync('xdotool', ['search', '--name', 'Velmora Desktop v0.9.13', 'getwindowname'], {
      encoding: 'utf8',
    });
    expect(windowName.trim().split('\n')).toContain('🧭 Velmora Desktop v0.9.13');
  });

  it('saves a screenshot of the main window in the dark theme', async () => {
    const theme = await app.session.run(`return document.documentElement.getAttribute('data-theme') || 'dark';`);
    expect(theme).toBe('dark');
    const png = await app.session.screenshot();
    expect(png.subarray(1, 4).toString()).toBe('PNG');
    mkdirSync(testOutput, { recursive: true });
    writeFileSync(path.join(testOutput, 'host-main-window.png'), png);
  });
});

describe('bridge', () => {
  it('is present in the app page', async () => {
    expect(await app.session.run(`return typeof window.__VELMORA__.invoke;`)).toBe('function');
  });

  it('writes and reads a text file in the working directory', async () => {
    const text = 'Привет, штурман!\nстрока 2';
    const back = await app.session.run(
      `const b = window.__VELMORA__;
       const docs = await b.paths.documentDir();
       const dir = await b.paths.join(docs, 'Velmora', 'gpx');
       await b.files.mkdir(dir, { recursive: true });
       const file = await b.paths.join(dir, 'note.txt');
       await b.files.writeTextFile(file, args[0]);
       return { docs, file, text: await b.files.readTextFile(file), exists: await b.files.exists(file) };`,
      text,
    );
    expect(back).toMatchObject({ docs: app.documents, text, exists: true });
    expect(readFileSync(path.join(app.documents, 'Velmora', 'gpx', 'note.txt'), 'utf8')).toBe(text);
  });

  it('refuses paths outside the allowed folders', async () => {
    const outside = path.join(app.home, 'outside.txt');
    const escape = path.join(app.documents, 'Velmora', '..', 'escape.txt');
    const errors = await app.session.run(
      `const b = window.__VELMORA__;
       const out = [];
       for (const p of args) {
         try { await b.files.writeTextFile(p, 'x'); out.push('written'); } catch (e) { out.push(String(e)); }
       }
       try { await b.files.readTextFile('/etc/hostname'); out.push('read'); } catch (e) { out.push(String(e)); }
       return out;`,
      outside,
      escape,
    );
    expect(errors).toHaveLength(3);
    for (const e of errors as string[]) expect(e).toMatch(/Access denied/);
    expect(existsSync(outside)).toBe(false);
    expect(existsSync(path.join(app.documents, 'escape.txt'))).toBe(false);
  });

  it('rejects an unknown command and the page keeps running', async () => {
    const result = await app.session.run(
      `let error = null;
       try { await window.__VELMORA__.invoke('no_such_command', {}); } catch (e) { error = e; }
       return { error, typeofError: typeof error, alive: 1 + 1 };`,
    );
    expect(result).toMatchObject({ typeofError: 'string', alive: 2 });
    expect((result as { error: string }).error).toMatch(/no_such_command/);
  });

  it('rejects a command without its argument, naming both', async () => {
    const error = await app.session.run(
      `try { await window.__VELMORA__.invoke('fetch_tile_bytes', {}); return 'resolved'; } catch (e) { return e; }`,
    );
    expect(error).toMatch(/fetch_tile_bytes/);
    expect(error).toMatch(/url/);
  });
});

describe('remote pages', () => {
  it('a remote frame inside the app page cannot reach the bridge', async () => {
    mkdirSync(path.dirname(canary), { recursive: true });
    const seen = await app.session.run(
      `return await new Promise((resolve, reject) => {
         const timer = setTimeout(() => reject(new Error('the frame never reported')), 15000);
         window.addEventListener('message', (e) => { clearTimeout(timer); resolve(JSON.parse(e.data)); }, { once: true });
         const frame = document.createElement('iframe');
         frame.src = args[0] + '/frame.html';
         document.body.appendChild(frame);
       });`,
      remote.origin,
    );
    expect(seen).toEqual({ bridgeGlobal: 'undefined', handler: false, parentBridge: 'blocked', parentEvent: 'blocked' });
    // Give any call that slipped through time to land before looking for its effect.
    await new Promise((r) => setTimeout(r, 500));
    expect(existsSync(canary)).toBe(false);
    expect(remote.requests).toContain('/ran/frame.html');
  });

  it('the main view does not navigate away from the app', async () => {
    await app.session.run(`setTimeout(() => { location.href = args[0] + '/navigated.html'; }, 0);`, remote.origin);
    await new Promise((r) => setTimeout(r, 1500));
    expect(await app.session.url()).toMatch(/^velmora:\/\/localhost\//);
    expect(await app.session.run(`return typeof window.__VELMORA__.invoke;`)).toBe('function');
    // The request may leave (the engine decides main-frame navigations at the response), but the
    // remote page never loads in the app view, so its script never runs there.
    expect(remote.requests).not.toContain('/ran/navigated.html');
    expect(existsSync(canary)).toBe(false);
  });
});
