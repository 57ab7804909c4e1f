// Live monitoring in the real host against a loopback velmora-server: simulated crews move on
// the map, SOS and race show their looks, a group filters the panel, and a groups save that
// another device overtook gets the conflict and is repeated on fresh data.
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startApp, testOutput, type RunningApp } from './harness';
import { approveDesktop, asPhone, pressBind as pressBindOf, startLiveWorld, toastsOf, waitUntil, watchToasts, type LiveWorld } from './live-fixture';

interface LiveStatus {
  dot: string;
  header: string;
  activeGroupId: string;
  favoritesVersion: number;
  groups: { id: string; name: string; members: string[] }[];
  markers: { id: string; lat: number; lng: number; fill: string; glyph: string; label: string; opacity: number }[];
  rows: { name: string; sub: string; dim: boolean }[];
}

let world: LiveWorld;
let app: RunningApp;

const status = () => app.session.run<LiveStatus>('return app.getLiveStatus();');
const toasts = () => toastsOf(app);
const pressBind = () => pressBindOf(app);

/** Another device of the account (the test itself) saves the groups document. */
async function saveAsOtherDevice(doc: unknown): Promise<number> {
  return (await asPhone(world, '/api/live2/favorites', 'PUT', doc)).status;
}

beforeAll(async () => {
  world = await startLiveWorld({ crews: 3, speedKmh: 90, statuses: ['race', 'none', 'sos'] });
  // The account's first device is a phone held by the test; the desktop joins it as the second.
  const own = await asPhone(world, '/api/live2/report', 'POST', { deviceId: 'PHONE-A', name: 'Мой телефон', lat: 55.7, lon: 37.5 });
  expect(own.status).toBe(200);

  app = await startApp();
  await watchToasts(app);
}, 60000);

afterAll(async () => {
  await app?.stop();
  await world?.stop();
});

describe('live monitoring in the host', () => {
  it('refuses to open without a bound account, then shows the moving crews after binding', async () => {
    await app.session.run('app.toggleLive();');
    await waitUntil('the refusal', async () => (await toasts()).includes('Сначала привяжите email и синхронизацию'));
    expect((await status() as LiveStatus & { isOpen: boolean }).isOpen).toBe(false);

    expect(await pressBind()).not.toMatch(/^✅/); // held for the operator
    await approveDesktop(app, world);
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
