// The panel's flow against a fake live server: bad answers keep it working and plain, polls
// abandon slow answers, and a stale groups save gets the conflict handling.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

type Handler = (url: string, init: RequestInit) => Response | Promise<Response>;
let handler: Handler;
const requests: { url: string; init: RequestInit }[] = [];

const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });
const now = () => new Date().toISOString();

async function load() {
  vi.resetModules();
  const dir = path.resolve(__dirname, '..');
  document.body.innerHTML =
    readFileSync(path.join(dir, 'panel-live-sidebar.html'), 'utf8') +
    readFileSync(path.join(dir, 'window-live-groups.html'), 'utf8') +
    '<div id="toast" hidden></div><div class="modal-overlay" id="modal-sync"></div><button id="btn-live"></button>';
  const live = await import('./live');
  const identity = await import('./identity');
  identity.setLiveIdentitySource(async () => ({ email: 'a@crew.ru', key: 'k', deviceId: 'DESK-1' }));
  live.installLive();
  return live;
}

/** Lets the pending answers and their handlers run. */
async function settle() {
  for (let i = 0; i < 20; i++) await Promise.resolve();
  await vi.advanceTimersByTimeAsync(0);
}

const text = (id: string) => document.getElementById(id)?.textContent ?? '';
const toast = () => text('toast');

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'setInterval', 'clearInterval', 'clearTimeout', 'Date'] });
  vi.setSystemTime(new Date('2027-01-15T08:00:00Z'));
  localStorage.clear();
  requests.length = 0;
  handler = (url) => {
    if (url.endsWith('/favorites')) return json({ ok: true, favorites: null });
    if (url.endsWith('/my-devices')) return json({ ok: true, devices: [] });
    if (url.endsWith('/status')) return json({ ok: true });
    return json({ ok: true, devices: [] });
  };
  vi.stubGlobal('fetch', (url: string, init: RequestInit) => {
    requests.push({ url, init });
    return Promise.resolve(handler(url, init));
  });
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('the live panel against bad answers', () => {
  it('lists what it can of a bad device list as plain text', async () => {
    const live = await load();
    handler = (url) =>
      url.endsWith('/devices')
        ? json({
            ok: true,
            devices: [
              { uniqueId: 'a', name: '<img src=x onerror="window.hacked=1">', lat: 55.1, lon: 37.1, lastUpdate: now(), monitorStatusCode: 'warp' },
              { uniqueId: 'b', lat: 'north', lon: 37 },
              null,
              { name: 'Без id', lat: 55.2, lon: 37.2, battery: 40 },
            ],
          })
        : json({ ok: true, devices: [], favorites: null });
    await live.toggleLive();
    await settle();
    const rows = [...document.querySelectorAll('#live-devices-list .live-row')];
    expect(rows.map((r) => r.querySelector('.live-row-name')!.textContent)).toEqual(['<img src=x onerror="window.hacked=1">', 'Без id']);
    expect(document.querySelector('#live-devices-list img')).toBeNull();
    expect(rows[0].querySelector('.live-row-sub')!.textContent).toMatch(/^🙂 Без статуса · \d\d:\d\d$/);
    expect(rows[1].querySelector('.live-row-sub')!.textContent).toBe('🙂 Без статуса · 🔋40%');
    expect(text('live-header-text')).toBe('Участники (1/3)');
    expect(document.getElementById('live-status-dot')!.className).toContain('ok');
  });

  it('counts HTML pages, refusals and abandoned polls as failures and turns red on the third', async () => {
    const live = await load();
    const answers: Array<() => Response | 'hang'> = [
      () => new Response('<html>502 Bad Gateway</html>', { status: 200 }),
      () => 'hang',
      () => json({ ok: false }),
    ];
    handler = (url, init) => {
      if (!url.endsWith('/devices')) return json({ ok: true, favorites: null, devices: [] });
      const answer = (answers.shift() ?? (() => json({ ok: true, devices: [] })))();
      if (answer !== 'hang') return answer;
      const signal = init.signal!;
      return new Promise<Response>((_, reject) => signal.addEventListener('abort', () => reject(signal.reason)));
    };
    const dot = () => document.getElementById('live-status-dot')!.className;
    await live.toggleLive();
    await settle();
    await vi.advanceTimersByTimeAsync(8000);
    expect(live.getLiveStatus().consecutiveErrors).toBe(2);
    expect(dot()).not.toContain('error');
    // The hanging second poll is abandoned 5 s after it was sent: the third failure in a row.
    await vi.advanceTimersByTimeAsync(1000);
    expect(live.getLiveStatus().consecutiveErrors).toBe(3);
    expect(dot()).toContain('error');
    await vi.advanceTimersByTimeAsync(3000);
    expect(dot()).toContain('ok');
    expect(live.getLiveStatus().consecutiveErrors).toBe(0);
    expect(requests.find((r) => r.url.endsWith('/devices'))!.init.headers).toEqual({});
  });

  it('keeps the held groups when the server sends a document that is not an object', async () => {
    const live = await load();
    handler = (url) => (url.endsWith('/favorites') ? json({ ok: true, favorites: [1, 2] }) : json({ ok: true, devices: [] }));
    localStorage.setItem('vmd-live-favorites-cache', JSON.stringify({ version: 3, groups: [{ id: 'g', name: 'Кэш', members: [] }] }));
    const fresh = await load();
    expect(await fresh.openLiveGroupsManager()).toBeUndefined();
    expect(live).toBeDefined();
    expect(fresh.getLiveStatus().groups.map((g) => g.name)).toEqual(['Кэш']);
    expect([...document.querySelectorAll('#live-group-select option')].map((o) => o.textContent)).toEqual(['Все участники', 'Мои устройства', 'Кэш (0)']);
  });
});

describe('groups', () => {
  it('a stale save gets the conflict toast, reloads and leaves the held document alone', async () => {
    let server = { version: 2, groups: [{ id: 'x-1', name: 'Чужая', color: '#2196F3', members: ['Q'] }] };
    const puts: unknown[] = [];
    handler = (url, init) => {
      if (url.endsWith('/favorites') && init.method === 'PUT') {
        const sent = JSON.parse(String(init.body));
        puts.push(sent);
        if (sent.version !== server.version) return json({ ok: false, error: 'stale', version: server.version }, 409);
        server = { ...sent, version: server.version + 1 };
        return json({ ok: true, version: server.version, updatedAt: 'u' });
      }
      if (url.endsWith('/favorites')) return json({ ok: true, favorites: server, limits: { maxGroups: 10, maxMembersPerGroup: 25 } });
      return json({ ok: true, devices: [] });
    };
    localStorage.setItem('vmd-live-favorites-cache', JSON.stringify({ version: 1, groups: [] }));
    const live = await load();
    (document.getElementById('live-group-name') as HTMLInputElement).value = 'Свои';
    await live.liveSaveGroup();
    expect(toast()).toBe('Группы изменились на сервере. Повторите действие.');
    expect(puts).toHaveLength(1);
    expect(live.getLiveStatus().groups.map((g) => g.name)).toEqual(['Чужая']);
    expect((document.getElementById('live-group-name') as HTMLInputElement).value).toBe('Свои');

    await live.liveSaveGroup();
    expect(toast()).toBe('Группа создана');
    expect(live.getLiveStatus()).toMatchObject({ favoritesVersion: 3 });
    expect(live.getLiveStatus().groups.map((g) => g.name)).toEqual(['Чужая', 'Свои']);
    expect(JSON.parse(localStorage.getItem('vmd-live-favorites-cache')!).version).toBe(3);
  });

  it('reports refusals and lost connections with their own toasts', async () => {
    const live = await load();
    (document.getElementById('live-group-name') as HTMLInputElement).value = 'X';
    handler = () => json({ ok: false, error: 'nope' }, 400);
    await live.liveSaveGroup();
    expect(toast()).toBe('Не удалось сохранить группы');
    handler = () => Promise.reject(new TypeError('network'));
    await live.liveSaveGroup();
    expect(toast()).toBe('Ошибка сохранения групп');
    expect(live.getLiveStatus().groups).toEqual([]);
  });

  it('refuses every action without a bound account and opens the sync window', async () => {
    const live = await load();
    (await import('./identity')).setLiveIdentitySource(async () => ({ email: 'a@crew.ru', key: ' ', deviceId: 'D' }));
    await live.toggleLive();
    expect(toast()).toBe('Сначала привяжите email и синхронизацию');
    expect(live.getLiveStatus().isOpen).toBe(false);
    expect(requests).toHaveLength(0);
  });
});
