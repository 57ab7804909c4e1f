// The messages and shares flow against a fake live server: unread counts and the preview, bad
// answers that stay plain and never shrink the history, failed sends, restarts, and the share
// dialog offering one share at a time.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// Loading the document's modules takes seconds on a busy machine.
vi.setConfig({ testTimeout: 30_000 });

type Handler = (url: string, init: RequestInit) => Response | Promise<Response>;
let handler: Handler;
const requests: { url: string; init: RequestInit }[] = [];

const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });
const GPX = '<?xml version="1.0"?><gpx version="1.1"><wpt lat="55.5" lon="37.5"><name>КП из группы</name></wpt></gpx>';
const GROUPS = { ok: true, favorites: { version: 1, activeGroupId: 'g1', groups: [{ id: 'g1', name: 'Крю', color: '#FF6B00', members: ['CREW-1'] }] } };

let inbox: unknown[] = [];
let shares: { group: unknown[]; self: unknown[] } = { group: [], self: [] };

function defaultHandler(url: string): Response {
  if (url.includes('/favorites')) return json(GROUPS);
  if (url.includes('/my-devices')) return json({ ok: true, devices: [{ deviceId: 'PHONE-1', name: 'Мой телефон', online: true, deviceType: 'phone' }] });
  if (url.includes('/messages/inbox')) return json({ ok: true, messages: inbox, cursor: inbox.length });
  if (url.includes('/group-share/inbox')) return json({ ok: true, shares: shares.group });
  if (url.includes('/self-share/inbox')) return json({ ok: true, shares: shares.self });
  if (url.includes('/data')) return new Response(GPX, { status: 200 });
  return json({ ok: true, devices: [] });
}

async function load() {
  vi.resetModules();
  const dir = path.resolve(__dirname, '..');
  document.body.innerHTML =
    ['panel-live-sidebar.html', 'window-live-messages.html', 'live-message-preview.html', 'window-live-share.html', 'window-live-share-inbox.html']
      .map((f) => readFileSync(path.join(dir, f), 'utf8'))
      .join('') + '<div id="toast" hidden></div><div class="modal-overlay" id="modal-sync"></div><button id="btn-live"></button>';
  const live = await import('../live/live');
  const identity = await import('../live/identity');
  identity.setLiveIdentitySource(async () => ({ email: 'a@crew.ru', key: 'k', deviceId: 'desk-1' }));
  live.installLive();
  const messages = await import('./index');
  messages.installLiveMessages();
  const model = await import('../../model');
  return { live, messages, model };
}

async function settle() {
  for (let i = 0; i < 30; i++) await Promise.resolve();
  await vi.advanceTimersByTimeAsync(0);
}

const text = (id: string) => document.getElementById(id)?.textContent ?? '';
const toast = () => text('toast');
const input = () => document.getElementById('live-message-input') as HTMLTextAreaElement;

function msg(id: string, extra: Record<string, unknown> = {}) {
  return { messageId: id, scope: 'group', groupId: 'g1', groupName: 'Крю', senderUniqueId: 'CREW-1', senderName: 'Экипаж 1', senderStatusCode: 'race', text: `текст ${id}`, sentAt: Date.parse('2027-01-15T08:00:00Z') + Number(id.replace(/\D/g, '') || 0), ...extra };
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'setInterval', 'clearInterval', 'clearTimeout', 'Date'] });
  vi.setSystemTime(new Date('2027-01-15T09:00:00Z'));
  localStorage.clear();
  requests.length = 0;
  inbox = [];
  shares = { group: [], self: [] };
  handler = defaultHandler;
  vi.stubGlobal('fetch', (url: string, init: RequestInit) => {
    requests.push({ url, init });
    return Promise.resolve(handler(url, init));
  });
});
afterEach(async () => {
  // Requests a test left running (the groups reload of an opened window) end before the next test
  // clears the storage, so they cannot write this test's history into the next one.
  await settle();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('message threads', () => {
  it('counts a message in another thread as unread, not one in the shown thread, and previews both', async () => {
    const { messages } = await load();
    await messages.openLiveMessagesModal('group:g1');
    await settle();
    inbox = [msg('m1')];
    await messages.liveFetchMessages(true);
    let status = messages.getLiveMessagesStatus();
    expect(status.unread).toBe(0);
    expect(status.preview).toEqual({ sender: '🏁 Экипаж 1 → Крю', text: 'текст m1' });
    inbox = [msg('m1'), msg('m2', { scope: 'direct', groupId: undefined, senderUniqueId: 'crew-2', senderName: 'Экипаж 2' })];
    await messages.liveFetchMessages(true);
    status = messages.getLiveMessagesStatus();
    expect(status.unread).toBe(1);
    expect(status.badge).toBe('1');
    expect(status.threads.find((t) => t.key === 'direct:CREW-2')?.label).toBe('💬 Экипаж 2 • 1 new');
    expect(status.preview?.sender).toBe('🏁 Экипаж 2');
    await vi.advanceTimersByTimeAsync(2600 + 180);
    expect(messages.getLiveMessagesStatus().preview).toBeNull();
    expect(requests.filter((r) => r.url.includes('/messages/inbox')).at(-1)?.url).toContain('after=1');

    messages.liveSelectThread('direct:CREW-2');
    expect(messages.getLiveMessagesStatus().badge).toBe('');
    expect(messages.getLiveMessagesStatus().bubbles).toHaveLength(1);
  });

  it('keeps markup and huge texts plain, stores duplicates once and never loses history on a bad answer', async () => {
    const { messages } = await load();
    await messages.openLiveMessagesModal('group:g1');
    inbox = [msg('m1', { text: '<img src=x onerror="window.hacked=1">' }), msg('m2', { text: 'я'.repeat(100_000) }), msg('m1', { text: '<img src=x onerror="window.hacked=1">' }), { text: '' }, null];
    await messages.liveFetchMessages(true);
    expect(document.querySelector('#live-messages-list img')).toBeNull();
    const kept = messages.getLiveMessagesStatus().messages;
    expect(kept.map((m) => m.messageId)).toEqual(['m1', 'm2']);
    expect(kept[1].text.length).toBeLessThan(5000);
    expect(text('live-messages-status')).toBe('Сообщений: 2 · вложений: 0');

    for (const bad of [() => json({ error: 'down' }, 500), () => new Response('<html>oops</html>', { status: 200 }), () => json({ ok: true, messages: 'many' })]) {
      handler = (url) => (url.includes('/messages/inbox') ? bad() : defaultHandler(url));
      await messages.liveFetchMessages(false);
    }
    expect(toast()).toBe('Не удалось загрузить сообщения');
    expect(messages.getLiveMessagesStatus().messages).toHaveLength(2);
  });

  it('refuses a send to all groups, keeps a failed text and retries it under the same client id', async () => {
    const { messages } = await load();
    await messages.openLiveMessagesModal('group:all');
    input().value = 'Старт в 10';
    await messages.liveSendMessage();
    expect(toast()).toBe('Выберите конкретную группу для отправки');

    messages.liveSelectThread('group:g1');
    handler = (url) => (url.includes('/messages/group') ? json({ ok: false, error: 'half-way' }, 500) : defaultHandler(url));
    await messages.liveSendMessage();
    expect(toast()).toBe('Не удалось отправить сообщение');
    expect(input().value).toBe('Старт в 10');
    expect(messages.getLiveMessagesStatus().messages).toEqual([]);

    handler = (url) => (url.includes('/messages/group') ? json({ ok: true, messageId: 'm77' }) : defaultHandler(url));
    await messages.liveSendMessage();
    const sends = requests.filter((r) => r.url.includes('/messages/group')).map((r) => JSON.parse(String(r.init.body)));
    expect(sends).toHaveLength(2);
    expect(sends[1].clientMessageId).toBe(sends[0].clientMessageId);
    expect(sends[1]).toMatchObject({ groupId: 'g1', groupName: 'Крю', text: 'Старт в 10', senderDeviceId: 'desk-1' });
    expect(input().value).toBe('');
    expect(messages.getLiveMessagesStatus().messages).toEqual([expect.objectContaining({ messageId: 'm77', incoming: false, read: true, thread: 'group:g1' })]);
  });

  it('keeps the history, the cursor and the thread across a restart', async () => {
    let { messages } = await load();
    await messages.openLiveMessagesModal('group:g1');
    inbox = [msg('m1'), msg('m2')];
    await messages.liveFetchMessages(true);
    localStorage.setItem('unrelated', 'x');
    ({ messages } = await load());
    const status = messages.getLiveMessagesStatus();
    expect(status.messages.map((m) => m.messageId)).toEqual(['m1', 'm2']);
    expect(status.cursor).toBe(2);
    expect(status.selectedThreadKey).toBe('group:g1');
  });
});

describe('incoming shares', () => {
  const share = (id: string, extra: Record<string, unknown> = {}) => ({ shareId: id, senderName: 'Экипаж 1', senderUniqueId: 'CREW-1', name: `pack-${id}`, type: 'gpx', size: 2600, groupId: 'g1', groupName: 'Крю', ...extra });

  it('offers two shares one after another; a decline acknowledges and opens the next', async () => {
    const { messages } = await load();
    shares.group = [share('sh1'), share('sh2')];
    await messages.liveFetchShareInbox(true);
    let status = messages.getLiveMessagesStatus();
    expect(status.activeShare).toEqual({ shareId: 'sh1', api: 'group-share' });
    expect(status.shareDialog).toBe('Поделился GPX-пакетом: «pack-sh1»\nGPX-пакет · 3 КБ');
    expect(text('live-share-inbox-meta')).toBe('Группа: Крю');
    const modals = await import('../../shell/modals');
    modals.closeAllModals();
    await messages.liveFetchShareInbox(true);
    expect(messages.getLiveMessagesStatus().pendingShares).toEqual(['sh2']);
    expect(modals.isModalOpen('modal-live-share-inbox')).toBe(true);
    expect(messages.getLiveMessagesStatus().activeShare?.shareId).toBe('sh1');

    messages.liveDeclineIncomingShare();
    await settle();
    expect(requests.some((r) => r.init.method === 'DELETE' && r.url.endsWith('/group-share/sh1/ack'))).toBe(true);
    status = messages.getLiveMessagesStatus();
    expect(status.activeShare?.shareId).toBe('sh2');
  });

  it('accepting imports the GPX and records it in the group thread; a share that is not GPX leaves the map alone', async () => {
    const { messages, model } = await load();
    shares.self = [share('sh9', { groupId: undefined, groupName: undefined, targetDeviceName: 'Десктоп' })];
    handler = (url) => (url.includes('/data') ? new Response('{"not":"gpx"}', { status: 200 }) : defaultHandler(url));
    await messages.liveFetchShareInbox(true);
    await messages.liveAcceptIncomingShare();
    expect(toast()).toBe('Вложение не является GPX-файлом: на карту ничего не добавлено');
    expect(model.waypoints).toHaveLength(0);
    expect(messages.getLiveMessagesStatus().activeShare?.shareId).toBe('sh9');

    handler = defaultHandler;
    await messages.liveAcceptIncomingShare();
    await settle();
    expect(model.waypoints.map((w) => w.wpData.name)).toEqual(['КП из группы']);
    expect(requests.some((r) => r.init.method === 'DELETE' && r.url.endsWith('/self-share/sh9/ack?deviceId=desk-1'))).toBe(true);
    const status = messages.getLiveMessagesStatus();
    expect(status.activeShare).toBeNull();
    expect(status.messages).toEqual([expect.objectContaining({ messageId: 'sh9', thread: 'direct:CREW-1', incoming: true, attachment: { name: 'pack-sh9', remoteId: 'sh9', api: 'self-share' } })]);
  });

  it('a share neither accepted nor declined is offered again after a restart', async () => {
    let { messages } = await load();
    shares.group = [share('sh1')];
    await messages.liveFetchShareInbox(true);
    ({ messages } = await load());
    await messages.liveFetchShareInbox(true);
    expect(messages.getLiveMessagesStatus().activeShare?.shareId).toBe('sh1');
  });
});
