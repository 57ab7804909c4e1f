// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SyncConfiguration, SYNC_CONFIG_KEY } from './config';
import type { KeyStore } from './key-store';
import type { Loose } from './loose';
import { ALL_KINDS, type SyncKinds } from './merge';
import { checkSyncServerInfo, registerSyncEmail, syncPull, syncPush, testSync, type SyncEnv } from './operations';
import { PULL_QUESTION } from './texts';

const OLD = '2024-05-01T10:00:00.000Z';
const NEW = '2024-05-03T10:00:00.000Z';

type Answer = { status?: number; body: string } | Error | 'hang';

function memoryKeys(fail = false): KeyStore & { held: string | null } {
  return {
    held: null,
    async load() {
      if (fail) throw new Error('no keyring');
      return this.held;
    },
    async store(key) {
      if (fail) throw new Error('no keyring');
      this.held = key;
    },
  };
}

function localState(): Loose {
  return {
    version: 1,
    counters: { wpCounter: 55, trackIdCounter: 2, routeIdCounter: 1, waypointSetIdCounter: 2 },
    waypointSets: [{ id: 1, name: 'Основной', visible: true }],
    activeSetId: 1,
    settings: { theme: 'dark' },
    map: { center: { lat: 55, lng: 37 }, zoom: 10, layer: 'OpenStreetMap' },
    waypoints: [
      { id: 'w1', name: 'edited here', updatedAt: NEW, syncedAt: null, source: 'desktop', setId: 1 },
      { id: 'w2', name: 'same time', desc: 'local desc', updatedAt: OLD, syncedAt: null, source: 'desktop', setId: 1 },
    ],
    tracks: [{ id: 1, name: 'T', updatedAt: OLD }],
    routes: [],
    gpxFiles: [],
    loadedSourceFiles: [{ id: 'src-1' }],
  };
}

function makeEnv(answers: Answer[], opts: { keys?: KeyStore; email?: string; kinds?: SyncKinds; confirm?: boolean } = {}) {
  const storage = new Map<string, string>();
  let state = localState();
  const calls: { url: string; init?: RequestInit }[] = [];
  const toasts: string[] = [];
  const view = { status: 'Не подключено', online: false, last: 'никогда', register: '', registerTone: '', info: '', infoTone: '' };
  const keys = opts.keys ?? memoryKeys();
  const config = new SyncConfiguration({ storage: { read: (k) => storage.get(k) ?? null, write: (k, v) => (storage.set(k, v), true) }, keys, warn: (m) => toasts.push(m) });
  let deletions: { key: string; at: number }[] = [];
  const applied: Loose[] = [];
  const env: SyncEnv = {
    fetch: async (url, init) => {
      calls.push({ url, init });
      const next = answers.shift() ?? new Error('no more answers');
      if (next === 'hang') {
        return new Promise((_, reject) => init?.signal?.addEventListener('abort', () => reject(new Error('aborted'))));
      }
      if (next instanceof Error) throw next;
      return new Response(next.body, { status: next.status ?? 200 });
    },
    server: 'http://127.0.0.1:18471',
    config,
    view: {
      email: () => opts.email ?? 'crew@example.ru',
      kinds: () => opts.kinds ?? ALL_KINDS,
      setStatus: (t, o) => Object.assign(view, { status: t, online: o }),
      setLast: (t) => (view.last = t),
      setRegisterStatus: (t, tone) => Object.assign(view, { register: t, registerTone: tone }),
      setServerInfo: (t, tone) => Object.assign(view, { info: t, infoTone: tone }),
    },
    deletions: { list: () => deletions, replace: (l) => (deletions = [...l]) },
    deviceId: () => 'desktop-test',
    now: () => new Date('2024-06-01T12:00:00.000Z'),
    collectState: () => structuredClone(state),
    applyState: (s) => {
      applied.push(s);
      state = structuredClone(s);
      return true;
    },
    saveState: vi.fn(),
    writeSyncFiles: vi.fn(async () => undefined),
    confirm: vi.fn(async () => opts.confirm ?? true),
    toast: (m) => toasts.push(m),
    rememberEmail: (e) => storage.set('vmd-sync-email', e),
  };
  return {
    env,
    calls,
    toasts,
    view,
    storage,
    keys,
    applied,
    state: () => state,
    setDeletions: (l: typeof deletions) => (deletions = l),
    deletions: () => deletions,
    async bind() {
      env.config.setEmail('crew@example.ru');
      await env.config.setKey('key-1');
    },
  };
}

const json = (value: unknown, status = 200) => ({ status, body: JSON.stringify(value) });
const HTML = '<!doctype html><html><body><h1>502 Bad Gateway</h1></body></html>';

afterEach(() => vi.useRealTimers());

describe('pull', () => {
  it('merges the server copy, applies and saves it, writes the sync files, and says so', async () => {
    const t = makeEnv([
      json({
        _source: 'android',
        waypoints: [
          { id: 'w1', name: 'server old', updatedAt: OLD, syncedAt: OLD },
          { id: 'w2', name: 'server', updatedAt: OLD },
          { id: 'w3', name: 'new there', updatedAt: OLD },
        ],
        counters: { wpCounter: 40, trackIdCounter: 7 },
      }),
    ]);
    await t.bind();
    await syncPull(t.env, false);
    expect(t.env.confirm).toHaveBeenCalledWith(PULL_QUESTION);
    expect(t.calls[0].url).toBe('http://127.0.0.1:18471/api/sync/pull');
    expect(t.calls[0].init?.headers).toEqual({ 'X-Sync-Email': 'crew@example.ru', 'X-Sync-Key': 'key-1' });
    const wps = t.state().waypoints as Loose[];
    expect(wps).toEqual([
      { id: 'w1', name: 'edited here', updatedAt: NEW, syncedAt: null, source: 'desktop', setId: 1 },
      { id: 'w2', name: 'server', desc: 'local desc', updatedAt: OLD, syncedAt: '2024-06-01T12:00:00.000Z', source: 'android', setId: 1 },
      { id: 'w3', name: 'new there', updatedAt: OLD, syncedAt: '2024-06-01T12:00:00.000Z', source: 'android' },
    ]);
    expect(t.state().counters).toEqual({ wpCounter: 55, trackIdCounter: 7, routeIdCounter: 1, waypointSetIdCounter: 2 });
    expect(t.state().loadedSourceFiles).toEqual([{ id: 'src-1' }]);
    expect(t.env.saveState).toHaveBeenCalledOnce();
    expect(t.env.writeSyncFiles).toHaveBeenCalledWith(t.state(), ALL_KINDS);
    expect(t.view).toMatchObject({ status: 'Подключено', online: true });
    expect(t.view.last).not.toBe('никогда');
    expect(t.toasts).toEqual(['Данные загружены с 127.0.0.1']);
  });

  it.each<[string, Answer, string, boolean]>([
    ['the server unreachable', new TypeError('Failed to fetch'), 'Нет связи', true],
    ['401 with an error body', json({ error: 'Неверный ключ' }, 401), 'Ошибка: 401', false],
    ['403', json({ error: 'Устройство не подтверждено' }, 403), 'Ошибка: 403', false],
    ['500 as an HTML page', { status: 500, body: HTML }, 'Ошибка: 500', false],
    ['a success with an error body', json({ error: 'Аккаунт заблокирован' }), 'Ошибка: Аккаунт заблокирован', false],
    ['a success with an HTML page', { body: HTML }, 'Нет связи', true],
    ['a truncated body', { body: JSON.stringify({ waypoints: [{ id: 'x' }] }).slice(0, 20) }, 'Нет связи', true],
  ])('after %s changes no local data', async (_label, answer, status, toasted) => {
    const t = makeEnv([answer]);
    await t.bind();
    const before = t.state();
    await syncPull(t.env, false);
    expect(t.applied).toEqual([]);
    expect(t.state()).toBe(before);
    expect(t.view).toMatchObject({ status, online: false, last: 'никогда' });
    expect(t.toasts).toEqual(toasted ? ['Не удалось загрузить данные'] : []);
    expect(t.env.writeSyncFiles).not.toHaveBeenCalled();
  });

  it('puts the local state back when applying the merge fails part-way', async () => {
    const t = makeEnv([json({ waypoints: [{ id: 'w9' }] })]);
    await t.bind();
    const before = t.state();
    const apply = t.env.applyState;
    let first = true;
    t.env.applyState = (s) => {
      apply(s);
      if (first) {
        first = false;
        throw new Error('map hook failed');
      }
      return true;
    };
    await syncPull(t.env, true);
    expect(t.state()).toEqual(before);
    expect(t.view.status).toBe('Нет связи');
    expect(t.toasts).toEqual([]);
  });

  it.each([['null'], ['[]'], ['"text"'], ['42']])('reads the answer %s as a server holding nothing: local data stays', async (body) => {
    const t = makeEnv([{ body }]);
    await t.bind();
    const before = t.state();
    await syncPull(t.env, true);
    for (const list of ['waypoints', 'tracks', 'routes', 'gpxFiles', 'waypointSets', 'counters', 'settings', 'map']) expect(t.state()[list]).toEqual(before[list]);
    expect(t.view.status).toBe('Подключено');
  });

  it('skips items that are not objects, keeps one copy of a repeated id, and reads unparsable times as oldest', async () => {
    const t = makeEnv([json({ data: { waypoints: { items: [null, 3, 'w', { id: 'w1', name: 'bad time', updatedAt: 'когда-то' }, { id: 'w5', name: 'a', updatedAt: OLD }, { id: 'w5', name: 'b', updatedAt: NEW }] } } })]);
    await t.bind();
    await syncPull(t.env, true);
    expect((t.state().waypoints as Loose[]).map((w) => [w.id, w.name])).toEqual([
      ['w1', 'edited here'],
      ['w2', 'same time'],
      ['w5', 'b'],
    ]);
  });

  it('with only tracks chosen leaves waypoints as they are', async () => {
    const t = makeEnv([json({ waypoints: [{ id: 'w2', name: 'server', updatedAt: NEW }], tracks: [{ id: 1, name: 'T2', updatedAt: NEW }], map: { zoom: 4 } })], {
      kinds: { waypoints: false, tracks: true, routes: false, gpx: false },
    });
    await t.bind();
    const before = t.state();
    await syncPull(t.env, true);
    expect(t.state().waypoints).toEqual(before.waypoints);
    expect((t.state().tracks as Loose[])[0].name).toBe('T2');
    expect((t.state().map as Loose).zoom).toBe(4);
  });

  it('takes a 50 MiB state', async () => {
    const points = Array.from({ length: 2000 }, (_, i) => ({ lat: 55 + i / 1e4, lng: 37 }));
    const tracks = Array.from({ length: 250 }, (_, i) => ({ id: 100 + i, name: `Трек ${i}`, points, pointsData: [], updatedAt: NEW, pad: 'x'.repeat(160_000) }));
    const body = JSON.stringify({ tracks });
    expect(body.length).toBeGreaterThan(50 * 1024 * 1024);
    const t = makeEnv([{ body }]);
    await t.bind();
    await syncPull(t.env, true);
    expect((t.state().tracks as Loose[]).length).toBe(251);
    expect(t.view.status).toBe('Подключено');
  });

  it('does not bring back an entity deleted here unless the server copy is newer than the deletion', async () => {
    const t = makeEnv([json({ waypoints: [{ id: 'gone', updatedAt: OLD }, { id: 'edited-since', updatedAt: NEW }] })]);
    await t.bind();
    const at = Date.parse('2024-05-02T00:00:00Z');
    t.setDeletions([
      { key: 'waypoints:id:gone', at },
      { key: 'waypoints:id:edited-since', at },
    ]);
    await syncPull(t.env, true);
    expect((t.state().waypoints as Loose[]).map((w) => w.id)).toEqual(['w1', 'w2', 'edited-since']);
  });

  it('stops without a bound account, and when the question is declined', async () => {
    const unbound = makeEnv([]);
    await syncPull(unbound.env, false);
    await syncPull(unbound.env, true);
    expect(unbound.toasts).toEqual(['Привяжите email для синхронизации']);
    const declined = makeEnv([], { confirm: false });
    await declined.bind();
    await syncPull(declined.env, false);
    expect(declined.calls).toEqual([]);
    expect(declined.view.status).toBe('Не подключено');
  });
});

describe('push', () => {
  it('sends the payload with the sync headers and clears the deletions it carried', async () => {
    const t = makeEnv([json({ ok: true })]);
    await t.bind();
    const sent = Date.parse('2024-06-01T12:00:00.000Z');
    t.setDeletions([
      { key: 'waypoints:id:a', at: sent - 1000 },
      { key: 'waypoints:id:b', at: sent + 1000 },
    ]);
    await syncPush(t.env);
    const body = JSON.parse(String(t.calls[0].init?.body));
    expect(t.calls[0].url).toBe('http://127.0.0.1:18471/api/sync/push');
    expect(t.calls[0].init?.headers).toMatchObject({ 'Content-Type': 'application/json', 'X-Sync-Email': 'crew@example.ru', 'X-Sync-Key': 'key-1' });
    expect(body).toMatchObject({ deviceId: 'desktop-test', deviceType: 'desktop', timestamp: '2024-06-01T12:00:00.000Z' });
    expect(body.data.waypoints.items.map((w: Loose) => w.id)).toEqual(['w1', 'w2']);
    expect(body.data).not.toHaveProperty('loadedSourceFiles');
    expect(t.deletions().map((d) => d.key)).toEqual(['waypoints:id:b']);
    expect(t.view).toMatchObject({ status: 'Подключено', online: true });
    expect(t.toasts).toEqual(['Данные отправлены на 127.0.0.1']);
  });

  it.each<[string, Answer, string, string]>([
    ['a refusal', json({ ok: false, error: 'Слишком большой' }, 413), 'Ошибка: Слишком большой', 'Ошибка отправки'],
    ['an HTML error page', { status: 500, body: HTML }, 'Ошибка: 500', 'Ошибка отправки'],
    ['a success without ok', json({}), 'Ошибка: ', 'Ошибка отправки'],
    ['no connection', new TypeError('Failed to fetch'), 'Нет связи', 'Не удалось отправить данные'],
  ])('after %s keeps the deletions and says so', async (_label, answer, status, toast) => {
    const t = makeEnv([answer]);
    await t.bind();
    t.setDeletions([{ key: 'waypoints:id:a', at: 1 }]);
    await syncPush(t.env);
    expect(t.view.status).toBe(status);
    expect(t.toasts).toEqual([toast]);
    expect(t.deletions()).toHaveLength(1);
  });
});

describe('register, test, server info', () => {
  it('refuses an e-mail without a domain part locally', async () => {
    for (const email of ['abc', 'a@b', 'a b@c.d', '@c.d', 'a@.d']) {
      const t = makeEnv([], { email });
      await registerSyncEmail(t.env);
      expect(t.toasts).toEqual(['Введите корректный email']);
      expect(t.calls).toEqual([]);
    }
  });

  it('binds the e-mail: key to the secret store, never into local storage', async () => {
    const t = makeEnv([json({ ok: true, syncKey: 'issued-key', devices: 2 })]);
    await registerSyncEmail(t.env);
    expect(JSON.parse(String(t.calls[0].init?.body))).toEqual({ email: 'crew@example.ru', deviceId: 'desktop-test', deviceType: 'desktop' });
    expect(t.keys.load()).resolves.toBe('issued-key');
    expect(t.view).toMatchObject({ register: '✅ Привязан · 2 устройств', registerTone: 'ok' });
    expect(t.storage.get('vmd-sync-email')).toBe('crew@example.ru');
    expect([...t.storage.values()].join()).not.toContain('issued-key');
    expect(t.toasts).toEqual(['Email привязан: crew@example.ru']);
  });

  it.each<[string, Answer, string]>([
    ['a second device still waiting for approval', json({ ok: false, error: 'Ожидает подтверждения' }), 'Ошибка: Ожидает подтверждения'],
    ['an HTML page', { status: 502, body: HTML }, 'Ошибка: HTTP 502'],
    ['no connection', new TypeError('Failed to fetch'), 'Нет связи с 127.0.0.1'],
  ])('shows a failed binding in red: %s', async (_label, answer, text) => {
    const t = makeEnv([answer]);
    await registerSyncEmail(t.env);
    expect(t.view).toMatchObject({ register: text, registerTone: 'error' });
    expect(t.env.config.get().syncKey).toBe('');
  });

  it.each<[string, Answer, string, string[]]>([
    ['success', json({ waypoints: [] }), 'Подключено', ['Соединение установлено']],
    ['401 with error', json({ error: 'Ключ не найден' }, 401), 'Ошибка: Ключ не найден', []],
    ['500 HTML', { status: 500, body: HTML }, 'Ошибка: 500', []],
    ['no connection', new TypeError('x'), 'Нет связи', ['Не удалось подключиться к 127.0.0.1']],
  ])('tests the connection: %s', async (_label, answer, status, toasts) => {
    const t = makeEnv([answer]);
    await t.bind();
    await testSync(t.env);
    expect(t.view.status).toBe(status);
    expect(t.toasts).toEqual(toasts);
  });

  it('gives up a connection test after 5 s', async () => {
    vi.useFakeTimers();
    const t = makeEnv(['hang']);
    await t.bind();
    const done = testSync(t.env);
    await vi.advanceTimersByTimeAsync(4999);
    expect(t.view.status).toBe('Подключение...');
    await vi.advanceTimersByTimeAsync(1);
    await done;
    expect(t.view.status).toBe('Нет связи');
  });

  it.each<[string, Answer, string, string]>([
    ['the counts', json({ data: { waypoints: { items: [{}, {}] }, tracks: { items: [{}] }, gpx: { items: [{}] } } }), 'На сервере: 2 точек, 1 треков, 0 маршрутов, 1 GPX', 'muted'],
    ['no GPX part without documents', json({ waypoints: [] }), 'На сервере: 0 точек, 0 треков, 0 маршрутов', 'muted'],
    ['an unknown key', json({ error: 'x' }, 401), 'Ключ не найден', 'error'],
    ['an error body', json({ error: 'Сервер занят' }), 'Сервер занят', 'error'],
    ['no connection', new TypeError('x'), 'Нет связи с 127.0.0.1', 'error'],
  ])('server info line: %s', async (_label, answer, text, tone) => {
    const t = makeEnv([answer]);
    await t.bind();
    await checkSyncServerInfo(t.env);
    expect(t.view).toMatchObject({ info: text, infoTone: tone });
  });

  it('asks for an account first', async () => {
    const t = makeEnv([]);
    await checkSyncServerInfo(t.env);
    await testSync(t.env);
    await syncPush(t.env);
    expect(t.view).toMatchObject({ info: 'Привяжите email для синхронизации', infoTone: 'muted' });
    expect(t.toasts).toEqual(['Введите email и привяжите аккаунт', 'Привяжите email для синхронизации']);
    expect(t.calls).toEqual([]);
  });
});

describe('sync configuration', () => {
  function configWith(stored: Loose | null, keys: KeyStore) {
    const storage = new Map<string, string>();
    if (stored) storage.set(SYNC_CONFIG_KEY, JSON.stringify(stored));
    const warnings: string[] = [];
    const config = new SyncConfiguration({ storage: { read: (k) => storage.get(k) ?? null, write: (k, v) => (storage.set(k, v), true) }, keys, warn: (m) => warnings.push(m) });
    return { config, storage, warnings };
  }

  it.each([
    ['syncKey', { email: 'a@b.ru', syncKey: 'old-1' }, 'old-1'],
    ['the older apiKey', { email: 'a@b.ru', apiKey: 'old-2' }, 'old-2'],
  ])('moves a stored %s into the secret store and removes it from local storage', async (_label, stored, key) => {
    const keys = memoryKeys();
    const t = configWith(stored, keys);
    await t.config.load();
    expect(t.config.get()).toEqual({ email: 'a@b.ru', syncKey: key });
    expect(keys.held).toBe(key);
    expect(JSON.parse(t.storage.get(SYNC_CONFIG_KEY)!)).toEqual({ email: 'a@b.ru' });
  });

  it('reads the key back from the secret store at the next start', async () => {
    const keys = memoryKeys();
    keys.held = 'kept';
    const t = configWith({ email: 'a@b.ru' }, keys);
    await t.config.load();
    expect(t.config.get().syncKey).toBe('kept');
  });

  it('without a secret service keeps the key for the run, tells once, and writes no key anywhere', async () => {
    const t = configWith({ email: 'a@b.ru' }, memoryKeys(true));
    await t.config.load();
    await t.config.setKey('issued-1');
    await t.config.setKey('issued-2');
    t.config.setEmail('a@b.ru');
    expect(t.config.get().syncKey).toBe('issued-2');
    expect(t.warnings).toHaveLength(1);
    expect([...t.storage.values()].join()).not.toContain('issued');
  });

  it('without a secret service leaves an older stored key where it is, so it is not lost', async () => {
    const t = configWith({ email: 'a@b.ru', syncKey: 'old-1' }, memoryKeys(true));
    await t.config.load();
    t.config.setEmail('a@b.ru');
    expect(t.config.get().syncKey).toBe('old-1');
    expect(JSON.parse(t.storage.get(SYNC_CONFIG_KEY)!)).toEqual({ email: 'a@b.ru', syncKey: 'old-1' });
  });
});
