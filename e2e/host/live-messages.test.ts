// Live messages and GPX shares in the real host against a loopback velmora-server, with simulated
// crews that answer messages and send and receive shares.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
// @ts-expect-error plain ES module without types
import { startCrewChat } from '../support/live-crew-chat.mjs';
// @ts-expect-error plain ES module without types
import { geoServerPort, startGeoServer } from '../support/geo-server.mjs';
import { startApp, type RunningApp } from './harness';
import { CREWS, EMAIL, approveDesktop, asPhone, pressBind, startLiveWorld, toastsOf, waitUntil, watchToasts, type LiveWorld } from './live-fixture';

interface Chat {
  received: { shareId: string; name: string; data: string }[];
  answered: { scope: string; text: string }[];
  client: { shareToGroup(groupId: string, name: string, data: string): Promise<{ status: number; body: { shareId: string } }> };
  stop(): Promise<void>;
}
interface MessagesStatus {
  selectedThreadKey: string;
  messages: { messageId: string; thread: string; text: string; incoming: boolean; read: boolean; attachment: { name: string; remoteId: string | null } | null }[];
  bubbles: string[];
  activeShare: { shareId: string; api: string } | null;
  shareDialog: string;
}

const GROUP = 'gonka';
let world: LiveWorld;
let chats: Chat[] = [];
let geo: { close(): Promise<void> };
let app: RunningApp;
/** Kept by the test, so a restart of the host finds what the first run stored. */
const home = mkdtempSync(path.join(tmpdir(), 'velmora-messages-home-'));

const status = () => app.session.run<MessagesStatus>('return app.getLiveMessagesStatus();');
const toasts = () => toastsOf(app);

async function startDesktop(dir: string): Promise<RunningApp> {
  const started = await startApp(dir);
  await watchToasts(started);
  return started;
}

const GPX = `<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="crew"><wpt lat="55.71" lon="37.51"><name>Брод</name></wpt><wpt lat="55.72" lon="37.52"><name>Завал</name></wpt></gpx>`;

beforeAll(async () => {
  world = await startLiveWorld({ crews: 2, speedKmh: 60 });
  geo = await startGeoServer({ port: geoServerPort() });
  chats = ['SIM-001', 'SIM-002'].map((crewId) => startCrewChat({ live: world.services.addresses.live, email: CREWS, key: world.crewKey, crewId }));
  const groups = { schemaVersion: 1, version: 0, activeGroupId: GROUP, groups: [{ id: GROUP, name: 'Гонка', color: '#FF6B00', members: ['SIM-001', 'SIM-002'] }] };
  const saved = await asPhone(world, '/api/live2/favorites', 'PUT', groups);
  expect(saved.status).toBe(200);

  app = await startDesktop(home);
  await pressBind(app);
  await approveDesktop(app, world);
  expect(await pressBind(app)).toMatch(/^✅ Привязан/);
  await app.session.run(`app.closeModal('modal-sync'); app.toggleLive();`);
  await waitUntil('the group', () => app.session.run<boolean>(`return app.getLiveStatus().groups.length === 1;`));
}, 90000);

afterAll(async () => {
  await app?.stop();
  await Promise.all(chats.map((c) => c.stop()));
  await geo?.close();
  await world?.stop();
  rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
});

async function send(text: string): Promise<void> {
  await app.session.run(`document.getElementById('live-message-input').value = ${JSON.stringify(text)}; document.getElementById('live-message-send').click();`);
}

describe('live messages in the host', () => {
  it('a group message reaches the crews and both answers come back into the group thread', async () => {
    await app.session.run(`await app.openLiveMessagesModal('group:${GROUP}');`);
    await send('Старт в 10:00 <b>без</b> опозданий');
    const answered = await waitUntil('both answers', async () => {
      const s = await status();
      const replies = s.messages.filter((m) => m.incoming && m.thread === `group:${GROUP}`);
      return replies.length === 2 ? s : null;
    });
    expect(answered.messages.map((m) => m.text).sort()).toEqual([
      'Принято: Старт в 10:00 <b>без</b> опозданий',
      'Принято: Старт в 10:00 <b>без</b> опозданий',
      'Старт в 10:00 <b>без</b> опозданий',
    ]);
    expect(answered.messages.filter((m) => m.incoming).every((m) => m.read)).toBe(true);
    expect(answered.bubbles.some((b) => b.includes('Экипаж 1') && b.includes('Принято: Старт'))).toBe(true);
    expect(await app.session.run<number>(`return document.querySelectorAll('#live-messages-list b').length;`)).toBe(0);
  }, 40000);

  it('a direct message to one crew is answered in its own thread only', async () => {
    await app.session.run(`app.liveOpenDeviceThread('sim-002');`);
    await waitUntil('the direct thread', async () => (await status()).selectedThreadKey === 'direct:SIM-002');
    await send('Где вы?');
    const s = await waitUntil('the direct answer', async () => ((x) => (x.messages.some((m) => m.thread === 'direct:SIM-002' && m.incoming) ? x : null))(await status()));
    expect(s.messages.filter((m) => m.thread === 'direct:SIM-002').map((m) => [m.text, m.incoming])).toEqual([
      ['Где вы?', false],
      ['Принято: Где вы?', true],
    ]);
    expect(chats[0].answered.filter((a) => a.scope === 'direct')).toEqual([]);
  }, 40000);

  it('a share from a crew is accepted and its waypoints appear on the map', async () => {
    const sent = await chats[0].client.shareToGroup(GROUP, 'Препятствия', GPX);
    expect(sent.status).toBe(200);
    await app.session.run('await app.liveFetchShareInbox(false);');
    const offered = await waitUntil('the share dialog', async () => ((s) => (s.activeShare ? s : null))(await status()));
    expect(offered.shareDialog).toContain('Поделился GPX-пакетом: «Препятствия»');
    await app.session.run('await app.liveAcceptIncomingShare();');
    const wpts = await app.session.run<{ name: string; onMap: boolean }[]>('return app.getWaypointsStatus().waypoints;');
    expect(wpts.map((w) => [w.name, w.onMap])).toEqual([
      ['Брод', true],
      ['Завал', true],
    ]);
    expect(await toasts()).toContain('✓ GPX загружен: Препятствия');
    const s = await status();
    expect(s.activeShare).toBeNull();
    expect(s.messages.find((m) => m.messageId === sent.body.shareId)).toMatchObject({ thread: `group:${GROUP}`, attachment: { name: 'Препятствия' } });
  }, 40000);

  it('a share sent from the desktop arrives at the crews with the same waypoints', async () => {
    await app.session.run(`app.liveSelectThread('group:${GROUP}'); await app.liveOpenShareModal();`);
    await app.session.run(`
      const preset = document.getElementById('live-share-preset'); preset.value = 'all'; preset.dispatchEvent(new Event('change'));
      document.getElementById('live-share-name').value = 'Карта штаба';
      await app.liveSendShare();`);
    expect(await toasts()).toContain('Отправлено в «Гонка» (2)');
    const got = await waitUntil('the share at both crews', async () => (chats.every((c) => c.received.some((r) => r.name === 'Карта штаба')) ? chats : null));
    const data = got[1].received.find((r) => r.name === 'Карта штаба')!.data;
    expect([...data.matchAll(/<name>([^<]*)<\/name>/g)].map((m) => m[1])).toEqual(['Брод', 'Завал']);
    expect((await status()).messages.some((m) => !m.incoming && m.attachment?.name === 'Карта штаба')).toBe(true);
  }, 40000);

  it('the active road route goes out as one GPX track with its geometry', async () => {
    const route = await app.session.run<{ name: string; points: number }>(`
      document.getElementById('route-from-input').value = '54.19, 37.61';
      document.getElementById('route-to-input').value = '54.1, 37.5';
      await app.calculateOsrmRoute();
      app.closeModal('modal-routing');
      const s = app.getRoutingStatus();
      return s.routes.find((r) => r.id === s.activeId);`);
    await app.session.run(`app.liveSelectThread('group:${GROUP}'); await app.liveOpenShareModal();`);
    const offered = await app.session.run<string[]>(`return [...document.querySelectorAll('#live-share-preset option')].map((o) => o.textContent);`);
    expect(offered).toContain(`GPX: дорожный маршрут ${route.name}`);
    const summary = await app.session.run<[string, string]>(`
      const preset = document.getElementById('live-share-preset'); preset.value = 'osrm-active'; preset.dispatchEvent(new Event('change'));
      const name = document.getElementById('live-share-name').value;
      await app.liveSendShare();
      return [name, document.getElementById('live-share-summary').textContent];`);
    expect(summary).toEqual(['54_19_54_1_вариант_1', expect.stringMatching(/^GPX-пакет · \d+\.\d км · \d+ мин · /)]);
    const got = await waitUntil('the road route at a crew', async () => chats[0].received.find((r) => r.name === summary[0]));
    expect([...got.data.matchAll(/<trk><name>([^<]*)<\/name>/g)].map((m) => m[1])).toEqual([route.name]);
    expect(got.data.match(/<trkpt /g)).toHaveLength(route.points);
    expect(got.data).not.toContain('<wpt');
  }, 40000);

  it('a declined share leaves the inbox and nothing is added to the map', async () => {
    const sent = await chats[1].client.shareToGroup(GROUP, 'Лишнее', GPX);
    expect(sent.status).toBe(200);
    await app.session.run('await app.liveFetchShareInbox(false);');
    await waitUntil('the share dialog', async () => (await status()).activeShare?.shareId === sent.body.shareId);
    await app.session.run(`document.getElementById('live-share-decline').click();`);
    const inbox = await waitUntil('the empty inbox', async () => {
      const res = await fetch(`${world.services.addresses.live}/api/live2/group-share/inbox`, { headers: { 'X-Sync-Email': EMAIL, 'X-Sync-Key': world.ownKey } });
      const body = (await res.json()) as { shares: unknown[] };
      return body.shares.length === 0 ? body : null;
    });
    expect(inbox.shares).toEqual([]);
    expect((await app.session.run<unknown[]>('return app.getWaypointsStatus().waypoints;')).length).toBe(2);
  }, 40000);

  it('a restart keeps the message history', async () => {
    const before = (await status()).messages.map((m) => m.messageId);
    expect(before.length).toBeGreaterThanOrEqual(6);
    await app.stop();
    app = await startDesktop(home);
    const after = await status();
    expect(after.messages.map((m) => m.messageId)).toEqual(before);
    expect(after.messages.find((m) => m.text === 'Где вы?')).toMatchObject({ thread: 'direct:SIM-002', incoming: false });
  }, 60000);
});
