// Live monitoring in the real host against a loopback velmora-server: simulated crews move on
// the map, SOS and race show their looks, a group filters the panel, and a groups save that
// another device overtook gets the conflict and is repeated on fresh data.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
// @ts-expect-error plain ES module without types
import { startMapServices } from '../support/map-services.mjs';
// @ts-expect-error plain ES module without types
import { registerAccount, startLiveSimulator } from '../support/live-simulator.mjs';
import { startApp, testOutput, type RunningApp } from './harness';

interface Services {
  addresses: { web: string; live: string };
  binary: string;
  dataDir: string;
  stop(): Promise<void>;
}
interface LiveStatus {
  dot: string;
  header: string;
  activeGroupId: string;
  favoritesVersion: number;
  groups: { id: string; name: string; members: string[] }[];
  markers: { id: string; lat: number; lng: number; fill: string; glyph: string; label: string; opacity: number }[];
  rows: { name: string; sub: string; dim: boolean }[];
}

const EMAIL = 'navigator@raid.test';
let services: Services;
let simulator: { stop(): Promise<void>; firstTick: Promise<void> };
let app: RunningApp;
let otherKey: string;

const status = () => app.session.run<LiveStatus>('return app.getLiveStatus();');

async function waitUntil<T>(what: string, probe: () => Promise<T | null | undefined | false>, timeoutMs = 20000): Promise<T> {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

const toasts = () => app.session.run<string[]>('return window.__toasts;');

/** Another device of the account (the test itself) saves the groups document. */
async function saveAsOtherDevice(doc: unknown): Promise<number> {
  const res = await fetch(`${services.addresses.live}/api/live2/favorites`, {
    method: 'PUT',
    headers: { 'Content-Type': 'application/json', 'X-Sync-Email': EMAIL, 'X-Sync-Key': otherKey },
    body: JSON.stringify(doc),
  });
  return res.status;
}

beforeAll(async () => {
  services = await startMapServices({ quiet: true });
  const { web, live } = services.addresses;
  const crewKey = await registerAccount(web, 'crews@raid.test', 'CREW-PHONES');
  simulator = startLiveSimulator({ live, email: 'crews@raid.test', key: crewKey, crews: 3, speedKmh: 90, intervalMs: 1000, statuses: ['race', 'none', 'sos'] });
  await simulator.firstTick;
  // The account's first device is a phone held by the test; the desktop joins it as the second.
  otherKey = await registerAccount(web, EMAIL, 'PHONE-A');
  const own = await fetch(`${live}/api/live2/report`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Sync-Email': EMAIL, 'X-Sync-Key': otherKey },
    body: JSON.stringify({ deviceId: 'PHONE-A', name: 'Мой телефон', lat: 55.7, lon: 37.5 }),
  });
  expect(own.status).toBe(200);

  app = await startApp();
  await app.session.run(`
    window.__toasts = [];
    const toast = document.getElementById('toast');
    new MutationObserver(() => window.__toasts.push(toast.textContent)).observe(toast, { childList: true, characterData: true, subtree: true });`);
}, 60000);

afterAll(async () => {
  await app?.stop();
  await simulator?.stop();
  await services?.stop();
});

async function pressBind(): Promise<string> {
  await app.session.run(`app.openSyncModal(); document.getElementById('sync-email').value = '${EMAIL}'; document.getElementById('sync-register-status').textContent = '';`);
  await app.session.run(`document.getElementById('sync-register-btn').click();`);
  return waitUntil('the registration line', () =>
    app.session.run<string>(`const t = document.getElementById('sync-register-status').textContent; return t && t !== 'Регистрация...' ? t : null;`),
  );
}

describe('live monitoring in the host', () => {
  it('refuses to open without a bound account, then shows the moving crews after binding', async () => {
    await app.session.run('app.toggleLive();');
    await waitUntil('the refusal', async () => (await toasts()).includes('Сначала привяжите email и синхронизацию'));
    expect((await status() as LiveStatus & { isOpen: boolean }).isOpen).toBe(false);

    expect(await pressBind()).not.toMatch(/^✅/); // held for the operator
    const deviceId = await app.session.run<string>(`return localStorage.getItem('vmd-device-id');`);
    execFileSync(services.binary, ['approve', EMAIL, deviceId, '--data-dir', services.dataDir]);
    expect(await pressBind()).toMatch(/^✅ Привязан/);
    await app.session.run(`app.closeModal('modal-sync'); app.toggleLive();`);

    const first = await waitUntil('four markers', async () => ((s) => (s.markers.length === 4 ? s : null))(await status()));
    expect(first.dot).toContain('ok');
    expect(first.header).toBe('Участники (4/4)');
    const byId = Object.fromEntries(first.markers.map((m) => [m.id, m]));
    expect(byId['SIM-001'].label).toBe('Экипаж 1');
    // race fills the diamond with its own colour; SOS shows its glyph over the age colour
    expect(byId['SIM-001'].fill).toBe('rgb(171, 71, 188)');
    expect(byId['SIM-003'].glyph).toBe('SOS');
    expect(byId['SIM-003'].fill).toBe('rgb(34, 197, 94)');
    expect(byId['SIM-002'].glyph).toBe('✴');

    const moved = await waitUntil('the crews to move', async () => {
      const s = await status();
      const m = s.markers.find((x) => x.id === 'SIM-001');
      return m && (m.lat !== byId['SIM-001'].lat || m.lng !== byId['SIM-001'].lng) ? m : null;
    });
    expect(moved.label).toBe('Экипаж 1');
    mkdirSync(testOutput, { recursive: true });
    writeFileSync(path.join(testOutput, 'host-live-panel.png'), await app.session.screenshot());
  }, 60000);

  it('filters by the own devices and by a group made in the manager', async () => {
    await app.session.run(`document.getElementById('live-group-select').value = 'self'; document.getElementById('live-group-select').dispatchEvent(new Event('change'));`);
    const self = await waitUntil('own devices only', async () => ((s) => (s.markers.length === 1 ? s : null))(await status()));
    expect(self.markers[0].id).toBe('PHONE-A');
    expect(self.header).toMatch(/^Мои устройства \(\d\/1\)$/);

    await app.session.run('await app.openLiveGroupsManager();');
    expect(await app.session.run<string>(`return document.getElementById('live-group-select').value;`)).toBe('self');
    await app.session.run(`
      document.getElementById('live-group-name').value = 'Гонщики';
      for (const box of document.querySelectorAll('#live-group-members input')) box.checked = box.value === 'SIM-001' || box.value === 'SIM-003';
      await app.liveSaveGroup();`);
    expect(await toasts()).toContain('Группа создана');
    const saved = await status();
    expect(saved.groups).toEqual([expect.objectContaining({ name: 'Гонщики', members: ['SIM-001', 'SIM-003'] })]);
    expect(saved.favoritesVersion).toBe(1);

    await app.session.run(`app.liveHandleGroupChange(${JSON.stringify(saved.groups[0].id)});`);
    const group = await status();
    expect(group.markers.map((m) => m.id).sort()).toEqual(['SIM-001', 'SIM-003']);
    expect(group.rows.map((r) => r.name).sort()).toEqual(['Экипаж 1', 'Экипаж 3']);
  }, 60000);

  it('shows the conflict of a stale save, reloads, and saves on the fresh document', async () => {
    const held = await status();
    // Another device of the account saves first.
    expect(
      await saveAsOtherDevice({ schemaVersion: 1, version: held.favoritesVersion, activeGroupId: 'all', groups: [
        ...held.groups.map((g) => ({ ...g, color: '#FF6B00' })),
        { id: 'convoy-1', name: 'Колонна', color: '#2196F3', members: ['SIM-002'] },
      ] }),
    ).toBe(200);

    await app.session.run(`
      app.liveStartGroupEdit(null);
      document.getElementById('live-group-name').value = 'Ночные';
      for (const box of document.querySelectorAll('#live-group-members input')) box.checked = box.value === 'SIM-002';
      await app.liveSaveGroup();`);
    expect(await toasts()).toContain('Группы изменились на сервере. Повторите действие.');
    const reloaded = await status();
    expect(reloaded.groups.map((g) => g.name)).toEqual(['Гонщики', 'Колонна']);
    expect(reloaded.favoritesVersion).toBe(held.favoritesVersion + 1);
    // The form keeps what was typed, so the change is repeated on the fresh document.
    expect(await app.session.run<string>(`return document.getElementById('live-group-name').value;`)).toBe('Ночные');
    const listed = await app.session.run<string[]>(`return [...document.querySelectorAll('#live-groups-list .live-group-name')].map((e) => e.textContent);`);
    expect(listed).toEqual(['Гонщики', 'Колонна']);

    await app.session.run('await app.liveSaveGroup();');
    const after = await status();
    expect(after.groups.map((g) => g.name)).toEqual(['Гонщики', 'Колонна', 'Ночные']);
    expect(after.favoritesVersion).toBe(held.favoritesVersion + 2);
  }, 60000);

  it('closing the panel stops polling and removes the markers', async () => {
    await app.session.run('app.toggleLive();');
    const closed = await status();
    expect(closed.markers).toEqual([]);
    expect(closed.dot).toContain('off');
    expect(await app.session.run<boolean>(`return document.getElementById('live-sidebar').hidden;`)).toBe(true);
  });
});
