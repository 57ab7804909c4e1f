// The five sync operations with their status texts. Everything they touch comes in through
// `SyncEnv`, so the rules run the same in the window and in the units.
import { bodyError, syncApiUrl, syncHeaders, syncRequest, UNREADABLE, type FetchLike, type SyncAnswer } from './client';
import type { SyncConfiguration } from './config';
import { afterPush, type DeletionList } from './deletions';
import { isObject, type Loose } from './loose';
import { ENTITY_LISTS, mergeSyncState, type SyncKinds } from './merge';
import { buildSyncPayload } from './payload';
import { normalizeSyncPullState } from './pull-state';
import { isValidSyncEmail, lastSyncText, PULL_QUESTION, registeredLine, serverHostName, serverInfoLine } from './texts';

export const TEST_TIMEOUT_MS = 5000;

export type Tone = 'ok' | 'error' | 'muted';

/** What the operations write into the window. */
export interface SyncView {
  email(): string;
  kinds(): SyncKinds;
  setStatus(text: string, online: boolean): void;
  setLast(text: string): void;
  setRegisterStatus(text: string, tone: Tone): void;
  setServerInfo(text: string, tone: Tone): void;
}

export interface SyncDeletions {
  list(): DeletionList;
  replace(list: DeletionList): void;
}

export interface SyncEnv {
  fetch: FetchLike;
  /** Base address of the sync server, or null when the build has none usable. */
  server: string | null;
  config: SyncConfiguration;
  view: SyncView;
  deletions: SyncDeletions;
  deviceId(): string;
  now(): Date;
  collectState(): Loose;
  applyState(state: Loose): boolean;
  saveState(): void;
  /** Started after a pull applied; not awaited. */
  writeSyncFiles(state: Loose, kinds: SyncKinds): Promise<void>;
  confirm(message: string): Promise<boolean>;
  toast(message: string): void;
  rememberEmail(email: string): void;
}

function host(env: SyncEnv): string {
  return serverHostName(env.server);
}

function url(env: SyncEnv, path: string): string {
  if (!env.server) throw new Error('no sync server in this build');
  return syncApiUrl(env.server, path);
}

/** The configuration with the e-mail as typed; null when e-mail or key is missing. */
function savedConfig(env: SyncEnv) {
  env.config.setEmail(env.view.email());
  const config = env.config.get();
  return config.email && config.syncKey ? config : null;
}

function pull(env: SyncEnv, timeoutMs?: number): Promise<SyncAnswer> {
  const config = env.config.get();
  return syncRequest(env.fetch, url(env, '/api/sync/pull'), { method: 'GET', headers: syncHeaders(config) }, timeoutMs);
}

export async function registerSyncEmail(env: SyncEnv): Promise<void> {
  const email = env.view.email().trim();
  if (!isValidSyncEmail(email)) {
    env.toast('Введите корректный email');
    return;
  }
  env.view.setRegisterStatus('Регистрация...', 'muted');
  let answer: SyncAnswer;
  try {
    answer = await syncRequest(env.fetch, url(env, '/api/email/register'), {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ email, deviceId: env.deviceId(), deviceType: 'desktop' }),
    });
  } catch {
    env.view.setRegisterStatus(`Нет связи с ${host(env)}`, 'error');
    return;
  }
  const body = isObject(answer.body) ? answer.body : {};
  const key = typeof body.syncKey === 'string' ? body.syncKey : '';
  if (body.ok === true && key !== '') {
    env.config.setEmail(email);
    await env.config.setKey(key);
    env.view.setRegisterStatus(registeredLine(body.devices), 'ok');
    env.rememberEmail(email);
    env.toast(`Email привязан: ${email}`);
    return;
  }
  const reason = bodyError(answer.body) ?? (body.ok === true ? 'сервер не выдал ключ' : `HTTP ${answer.status}`);
  env.view.setRegisterStatus(`Ошибка: ${reason}`, 'error');
}

export async function testSync(env: SyncEnv): Promise<void> {
  if (!savedConfig(env)) {
    env.toast('Введите email и привяжите аккаунт');
    return;
  }
  env.view.setStatus('Подключение...', false);
  let answer: SyncAnswer;
  try {
    answer = await pull(env, TEST_TIMEOUT_MS);
  } catch {
    env.view.setStatus('Нет связи', false);
    env.toast(`Не удалось подключиться к ${host(env)}`);
    return;
  }
  if (answer.ok) {
    env.view.setStatus('Подключено', true);
    env.toast('Соединение установлено');
  } else {
    env.view.setStatus(`Ошибка: ${bodyError(answer.body) ?? answer.status}`, false);
  }
}

export async function checkSyncServerInfo(env: SyncEnv): Promise<void> {
  const config = env.config.get();
  if (!config.email || !config.syncKey) {
    env.view.setServerInfo('Привяжите email для синхронизации', 'muted');
    return;
  }
  let answer: SyncAnswer;
  try {
    answer = await pull(env);
  } catch {
    env.view.setServerInfo(`Нет связи с ${host(env)}`, 'error');
    return;
  }
  const error = bodyError(answer.body);
  if (!answer.ok) env.view.setServerInfo('Ключ не найден', 'error');
  else if (error !== null) env.view.setServerInfo(error, 'error');
  else if (answer.body === UNREADABLE) env.view.setServerInfo(`Ошибка: ответ ${host(env)} не читается`, 'error');
  else env.view.setServerInfo(serverInfoLine(normalizeSyncPullState(answer.body, null)), 'muted');
}

export async function syncPush(env: SyncEnv): Promise<void> {
  const config = savedConfig(env);
  if (!config) {
    env.toast('Привяжите email для синхронизации');
    return;
  }
  const now = env.now();
  const stamp = now.toISOString();
  const data = buildSyncPayload(env.collectState(), env.view.kinds(), stamp);
  env.view.setStatus('Отправка...', false);
  let answer: SyncAnswer;
  try {
    answer = await syncRequest(env.fetch, url(env, '/api/sync/push'), {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', ...syncHeaders(config) },
      body: JSON.stringify({ data, deviceId: env.deviceId(), deviceType: 'desktop', timestamp: stamp }),
    });
  } catch {
    env.view.setStatus('Нет связи', false);
    env.toast('Не удалось отправить данные');
    return;
  }
  if (isObject(answer.body) && answer.body.ok === true) {
    env.deletions.replace(afterPush(env.deletions.list(), now.getTime()));
    env.view.setStatus('Подключено', true);
    env.view.setLast(lastSyncText(env.now()));
    env.toast(`Данные отправлены на ${host(env)}`);
    return;
  }
  env.view.setStatus(`Ошибка: ${bodyError(answer.body) ?? (answer.ok ? '' : answer.status)}`, false);
  env.toast('Ошибка отправки');
}

/**
 * Fills what the server left out: its source tag and the time of this pull. A list the server
 * does not hold is the local one (the fallback) and stays as it is: those items were not synced.
 */
function stampRemote(remote: Loose, local: Loose, kinds: SyncKinds, syncedAt: string): void {
  const source = typeof remote._source === 'string' ? remote._source : 'sync';
  for (const { list, kind } of ENTITY_LISTS) {
    if (!kinds[kind] || !Array.isArray(remote[list]) || remote[list] === local[list]) continue;
    remote[list] = (remote[list] as unknown[]).map((item) => {
      if (!isObject(item)) return item;
      const out = { ...item };
      if (out.source === undefined || out.source === null || out.source === '') out.source = source;
      if (out.syncedAt === undefined || out.syncedAt === null || out.syncedAt === '') out.syncedAt = syncedAt;
      return out;
    });
  }
}

export async function syncPull(env: SyncEnv, silent: boolean): Promise<void> {
  if (!savedConfig(env)) {
    if (!silent) env.toast('Привяжите email для синхронизации');
    return;
  }
  if (!silent && !(await env.confirm(PULL_QUESTION))) return;
  env.view.setStatus('Загрузка...', false);
  const kinds = env.view.kinds();
  try {
    const answer = await pull(env);
    if (!answer.ok) {
      env.view.setStatus(`Ошибка: ${answer.status}`, false);
      return;
    }
    const error = bodyError(answer.body);
    if (error !== null) {
      env.view.setStatus(`Ошибка: ${error}`, false);
      return;
    }
    if (answer.body === UNREADABLE) throw new Error('the pull answer is not JSON');
    const local = env.collectState();
    const remote = normalizeSyncPullState(answer.body, local);
    stampRemote(remote, local, kinds, env.now().toISOString());
    const merged = mergeSyncState(local, remote, kinds, env.deletions.list());
    applyOrRestore(env, merged, local);
    env.saveState();
    void env.writeSyncFiles(merged, kinds).catch((e) => console.warn('Failed to save synced GPX files:', e));
  } catch (error) {
    console.warn('Sync pull failed:', error);
    env.view.setStatus('Нет связи', false);
    if (!silent) env.toast('Не удалось загрузить данные');
    return;
  }
  env.view.setStatus('Подключено', true);
  env.view.setLast(lastSyncText(env.now()));
  if (!silent) env.toast(`Данные загружены с ${host(env)}`);
}

/** A merge that fails part-way is undone by applying the state collected before it. */
function applyOrRestore(env: SyncEnv, merged: Loose, local: Loose): void {
  try {
    env.applyState(merged);
  } catch (error) {
    env.applyState(local);
    throw error;
  }
}
