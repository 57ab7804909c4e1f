// Two installations of the real host bound to one e-mail against a loopback velmora-server:
// binding (the second device approved by the operator), push, pull, edits on both sides, a
// deletion that the start-up pull must not undo, and the key in the secret service, or without one.
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startSyncServer, type SyncServer } from '../support/sync-server';
import { startApp, type RunningApp } from './harness';
import { startPrivateBus, type PrivateBus } from './private-bus';

const EMAIL = 'crew@raid.test';
const T0 = '2024-05-01T10:00:00.000Z';

let server: SyncServer;
const cleanup: Array<() => Promise<void> | void> = [];

beforeAll(async () => {
  server = await startSyncServer();
});
afterAll(async () => {
  for (const step of cleanup.reverse()) await Promise.resolve().then(step).catch((e) => console.warn('cleanup:', e));
  await server?.stop();
});

async function bus(keyring: boolean): Promise<PrivateBus> {
  const b = await startPrivateBus({ keyring });
  cleanup.push(() => b.stop());
  return b;
}

function home(): string {
  const dir = mkdtempSync(path.join(tmpdir(), 'velmora-sync-home-'));
  cleanup.push(() => rmSync(dir, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 }));
  return dir;
}

/** Starts a profile on its own bus, recording every toast text from the start. */
async function start(profile: string, b: PrivateBus): Promise<RunningApp> {
  // The private bus has no accessibility bus to offer; NO_AT_BRIDGE keeps GTK from asking for one.
  const app = await startApp(profile, { env: { DBUS_SESSION_BUS_ADDRESS: b.address, NO_AT_BRIDGE: '1' } });
  await app.session.run(`
    window.__toasts = [];
    const toast = document.getElementById('toast');
    new MutationObserver(() => window.__toasts.push(toast.textContent)).observe(toast, { childList: true, characterData: true, subtree: true });`);
  return app;
}

async function waitFor<T>(app: RunningApp, expr: string, what: string): Promise<T> {
  return app.session.run<T>(
    `for (let i = 0; i < 300; i++) {
       const v = (() => ${expr})();
       if (v) return v;
       await new Promise((r) => setTimeout(r, 50));
     }
     throw new Error(${JSON.stringify(`timed out waiting for ${what}`)});`,
  );
}

const text = (id: string) => `document.getElementById('${id}').textContent`;

async function click(app: RunningApp, id: string) {
  await app.session.run(`document.getElementById('${id}').click();`);
}

/** Opens the sync window, types the e-mail and presses "Привязать"; answers the registration line. */
async function bind(app: RunningApp): Promise<string> {
  await app.session.run(`app.openSyncModal(); document.getElementById('sync-email').value = '${EMAIL}';`);
  await click(app, 'sync-register-btn');
  return waitFor<string>(app, `(t => t !== 'Регистрация...' && t !== '' ? t : null)(${text('sync-register-status')})`, 'the registration');
}

/** Presses a button and waits for the status line to leave its "…" state. */
async function operate(app: RunningApp, button: string, answerQuestion = false): Promise<string> {
  await app.session.run(`document.getElementById('sync-status-text').textContent = '';`);
  await click(app, button);
  if (answerQuestion) {
    await waitFor(app, `document.getElementById('modal-dialog').classList.contains('open')`, 'the question');
    await click(app, 'modal-dialog-ok');
  }
  return waitFor<string>(app, `(t => t && !t.endsWith('...') ? t : null)(${text('sync-status-text')})`, `the end of ${button}`);
}

const waypointNames = (app: RunningApp) =>
  app.session.run<Record<string, string>>(`return Object.fromEntries(app.collectState().waypoints.map((w) => [w.id, w.name]));`);

/** Renames a waypoint through its properties window, as a user does. */
async function rename(app: RunningApp, id: string, name: string) {
  await app.session.run(
    `const w = app.collectState().waypoints.find((w) => w.id === args[0]);
     app.openWaypointPropsByNum(w.num);
     document.getElementById('wpt-prop-name').value = args[1];
     app.applyWaypointProps();`,
    id,
    name,
  );
}

/** Ticks one waypoint in the waypoint table and deletes it. */
async function deleteWaypoint(app: RunningApp, id: string) {
  await app.session.run(`
    app.openModal('modal-wpts');
    app.updateWptTable();
    const index = app.collectState().waypoints.findIndex((w) => w.id === ${JSON.stringify(id)});
    document.querySelector('#wpt-table-body .wpt-row-check[value="' + index + '"]').click();
    app.deleteSelectedWaypoints();`);
}

const FIXTURE = {
  version: 1,
  counters: { wpCounter: 4, trackIdCounter: 2, routeIdCounter: 1, waypointSetIdCounter: 2 },
  waypointSets: [{ id: 1, name: 'День 1', visible: true }],
  activeSetId: 1,
  waypoints: ['Старт', 'Брод', 'Финиш'].map((name, i) => ({ id: `wp-${i + 1}`, lat: 55 + i / 100, lng: 37, name, desc: '', icon: '⬤', color: '#df7a4a', radius: 0, num: i + 1, setId: 1, createdAt: T0, updatedAt: T0, source: 'desktop', syncedAt: null })),
  tracks: [{ id: 1, name: 'Север', color: '#4a8adf', width: 3, pointSize: 3, points: [{ lat: 55, lng: 37 }, { lat: 55.1, lng: 37.1 }], pointsData: [], visible: true, createdAt: T0, updatedAt: T0, source: 'desktop', syncedAt: null }],
  routes: [],
  gpxFiles: [{ id: 'gpx-1', name: 'raid.gpx', content: '<gpx version="1.1"></gpx>', importedAt: T0, createdAt: T0, updatedAt: T0, source: 'desktop', syncedAt: null }],
  loadedSourceFiles: [],
  settings: {},
};

describe('sync between two installations', () => {
  it('binds, pushes, pulls, merges edits of both sides and keeps a deletion through the start-up pull', async () => {
    const busA = await bus(true);
    const busB = await bus(true);
    const homeA = home();
    const homeB = home();

    const a = await start(homeA, busA);
    cleanup.push(() => a.stop());
    await a.session.run(`app.applyState(${JSON.stringify(FIXTURE)});`);
    expect(await bind(a)).toBe('✅ Привязан · 1 устройств');
    const keyA = busA.lookup('sync');
    expect(keyA).toMatch(/.+/);
    const storedA = await a.session.run<string>(`return JSON.stringify(Object.entries(localStorage));`);
    expect(storedA).not.toContain(keyA!);
    expect(await operate(a, 'sync-push-btn')).toBe('Подключено');
    expect(await a.session.run(`return window.__toasts;`)).toContain('Данные отправлены на 127.0.0.1');

    // The second installation waits for the operator, then receives the key.
    let b = await start(homeB, busB);
    cleanup.push(() => b.stop());
    expect(await bind(b)).toMatch(/^Ошибка: .+/);
    const deviceB = await b.session.run<string>(`return localStorage.getItem('vmd-device-id');`);
    server.approve(EMAIL, deviceB);
    expect(await bind(b)).toBe('✅ Привязан · 2 устройств');
    expect(await operate(b, 'sync-pull-btn', true)).toBe('Подключено');
    expect(await waypointNames(b)).toEqual({ 'wp-1': 'Старт', 'wp-2': 'Брод', 'wp-3': 'Финиш' });
    expect(await b.session.run(`return app.collectState().gpxFiles.map((g) => g.content);`)).toEqual(['<gpx version="1.1"></gpx>']);
    const workdirB = path.join(b.documents, 'Velmora');
    for (const file of ['waypoints/День 1.gpx', 'tracks/Север.gpx', 'gpx/raid.gpx']) {
      for (let i = 0; i < 100 && !existsSync(path.join(workdirB, file)); i++) await new Promise((r) => setTimeout(r, 50));
      expect(existsSync(path.join(workdirB, file)), file).toBe(true);
    }
    expect(readFileSync(path.join(workdirB, 'waypoints/День 1.gpx'), 'utf8')).toContain('<name>Брод</name>');

    // Both sides edit; A pushes; B pulls: the newer copy of each waypoint wins.
    await rename(b, 'wp-2', 'Брод Б');
    await rename(a, 'wp-1', 'Старт А');
    expect(await operate(a, 'sync-push-btn')).toBe('Подключено');
    await deleteWaypoint(b, 'wp-3');
    expect(await operate(b, 'sync-pull-btn', true)).toBe('Подключено');
    expect(await waypointNames(b)).toEqual({ 'wp-1': 'Старт А', 'wp-2': 'Брод Б' });

    // The start-up pull of the next start keeps the deletion too; the key comes from the secret service.
    await b.stop();
    b = await start(homeB, busB);
    expect(await waitFor(b, `(t => t === 'Подключено' ? t : null)(${text('sync-status-text')})`, 'the start-up pull')).toBe('Подключено');
    expect(await waypointNames(b)).toEqual({ 'wp-1': 'Старт А', 'wp-2': 'Брод Б' });

    // B's push carries the deletion; A's pull then has both edits and no deleted waypoint.
    expect(await operate(b, 'sync-push-btn')).toBe('Подключено');
    expect(await b.session.run(`return app.getSyncDeletions();`)).toEqual([]);
    await a.session.run(`app.openSyncModal();`);
    expect(await operate(a, 'sync-pull-btn', true)).toBe('Подключено');
    // The protocol carries no deletions: A still holds its own copy of the waypoint B deleted.
    expect(await waypointNames(a)).toEqual({ 'wp-1': 'Старт А', 'wp-2': 'Брод Б', 'wp-3': 'Финиш' });
    expect(await a.session.run(`return app.collectState().counters.wpCounter;`)).toBeGreaterThanOrEqual(4);
  });

  it('moves a key found in local storage into the secret service', async () => {
    const b = await bus(true);
    const profile = home();
    let app = await start(profile, b);
    cleanup.push(() => app.stop());
    const key = await (await fetch(`${server.base}/api/email/register`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ email: 'old@raid.test', deviceId: 'legacy', deviceType: 'desktop' }),
    }).then((r) => r.json())).syncKey as string;
    await app.session.run(`localStorage.setItem('vmd-sync-config', JSON.stringify({ email: 'old@raid.test', apiKey: ${JSON.stringify(key)} }));`);
    await app.stop();
    app = await start(profile, b);
    await waitFor(app, `(t => t === 'Подключено' ? t : null)(${text('sync-status-text')})`, 'the start-up pull with the moved key');
    expect(b.lookup('sync')).toBe(key);
    expect(await app.session.run(`return localStorage.getItem('vmd-sync-config');`)).toBe(JSON.stringify({ email: 'old@raid.test' }));
  });

  it('without a keyring keeps the key for the run only, says so once, and stores it nowhere', async () => {
    const b = await bus(false);
    const profile = home();
    let app = await start(profile, b);
    cleanup.push(() => app.stop());
    await app.session.run(`app.applyState(${JSON.stringify(FIXTURE)});`);
    await app.session.run(`
      const plain = window.fetch;
      window.fetch = async (...call) => {
        const answer = await plain(...call);
        if (String(call[0]).endsWith('/api/email/register')) window.__issued = (await answer.clone().json()).syncKey;
        return answer;
      };
      app.openSyncModal();
      document.getElementById('sync-email').value = 'solo@raid.test';`);
    await click(app, 'sync-register-btn');
    await waitFor(app, `(t => t.startsWith('✅') ? t : null)(${text('sync-register-status')})`, 'the binding');
    expect(await operate(app, 'sync-push-btn')).toBe('Подключено');
    const toasts = await waitFor<string[]>(app, `window.__toasts.some((t) => t.includes('Хранилище паролей')) && window.__toasts`, 'the keyring notice');
    expect(toasts.filter((t) => t.includes('Хранилище паролей'))).toHaveLength(1);
    const issued = await app.session.run<string>(`return window.__issued;`);
    expect(issued).toMatch(/.+/);
    expect(await app.session.run<string>(`return JSON.stringify(Object.entries(localStorage));`)).not.toContain(issued);
    await app.stop();

    app = await start(profile, b);
    await app.session.run(`app.openSyncModal();`);
    await click(app, 'sync-test-btn');
    await waitFor(app, `window.__toasts.includes('Введите email и привяжите аккаунт')`, 'the request to bind again');
    expect(await app.session.run(`return ${text('sync-status-text')};`)).toBe('Не подключено');
  });
});
