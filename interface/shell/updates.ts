// Application updates on the interface side: the about window's button and status line, the
// automatic check shortly after start-up, and the check against the public release listing when
// the document runs outside the desktop host. The rules are pure functions; the rest is thin DOM.
import { BUILD } from './build-info';
import { vmdConfirm } from './dialog';
import { hostBridge, hostInvoke, isHostRuntime } from './host';
import { readStored, writeStored } from './storage';

export const UPDATE_DISMISSED_KEY = 'vmd-update-dismissed';

export const COLOR_BUSY = '#5a7aaa';
export const COLOR_OK = '#4adf7a';
export const COLOR_OFFER = '#dfdf4a';
export const COLOR_ERROR = '#df7a4a';
export const COLOR_INFO = '#7ec8ff';

const CHECK_LABEL = '🔄 Проверить обновление';
const MB = 1_048_576;

// ---- pure rules ----

/** The text of the value, trimmed, without one leading "v"/"V", cut at the first white space. */
export function normalizeVersion(value: unknown): string {
  if (value === null || value === undefined) return '';
  let text = String(value).trim();
  if (text.startsWith('v') || text.startsWith('V')) text = text.slice(1);
  const space = text.search(/\s/);
  return space < 0 ? text : text.slice(0, space);
}

/** 1, −1 or 0; a pre-release suffix is ignored and a part that is not a number counts as 0. */
export function compareVersions(a: unknown, b: unknown): number {
  const parts = (v: unknown) =>
    normalizeVersion(v)
      .split('-')[0]
      .split('.')
      .map((p) => {
        const n = /^\d+$/.test(p) ? parseInt(p, 10) : NaN;
        return Number.isFinite(n) ? n : 0;
      });
  const x = parts(a);
  const y = parts(b);
  for (let i = 0; i < Math.max(x.length, y.length); i++) {
    const d = (x[i] ?? 0) - (y[i] ?? 0);
    if (d !== 0) return d > 0 ? 1 : -1;
  }
  return 0;
}

/** The date as "ru-RU" writes it (day.month.year), or null for nothing or an invalid date. */
export function formatPublishedDate(value: unknown): string | null {
  if (value === null || value === undefined || value === '') return null;
  const date = new Date(value as string);
  if (Number.isNaN(date.getTime())) return null;
  return date.toLocaleDateString('ru-RU');
}

export interface ReleaseAsset {
  name?: unknown;
  browser_download_url?: unknown;
  [key: string]: unknown;
}

/** The download of a release listing that suits this system, else the first downloadable one. */
export function pickReleaseAsset(assets: unknown, userAgent: string = globalThis.navigator?.userAgent ?? ''): ReleaseAsset | null {
  const list = Array.isArray(assets) ? (assets.filter((a) => a && typeof a === 'object') as ReleaseAsset[]) : [];
  const endings = /Windows/.test(userAgent) ? ['.exe', '.msi'] : ['.appimage', '.deb', '.rpm'];
  for (const ending of endings) {
    const found = list.find((a) => typeof a.name === 'string' && a.name.toLowerCase().endsWith(ending));
    if (found) return found;
  }
  return list.find((a) => Boolean(a.browser_download_url)) ?? null;
}

/** The error when it is a non-blank text, else its non-blank message, else the fallback. */
export function getErrorMessage(error: unknown, fallback = 'Ошибка обновления'): string {
  if (typeof error === 'string' && error.trim()) return error;
  const message = (error as { message?: unknown } | null | undefined)?.message;
  if (typeof message === 'string' && message.trim()) return message;
  return fallback;
}

/** Bar width and text for a progress event; without a total the bar stands at half. */
export function progressDisplay(downloaded: number, total: number | null | undefined): { percent: number; text: string } {
  const mb = (bytes: number) => (bytes / MB).toFixed(1);
  if (typeof total === 'number' && total > 0) {
    const percent = Math.min(100, Math.round((downloaded / total) * 100));
    return { percent, text: `${percent}% (${mb(downloaded)} / ${mb(total)} МБ)` };
  }
  return { percent: 50, text: `${mb(downloaded)} МБ` };
}

/** True when the stored dismissal falls on today's calendar day (local time). */
export function dismissedToday(stored: string | null, now: Date): boolean {
  if (!stored) return false;
  const at = new Date(stored);
  if (Number.isNaN(at.getTime())) return false;
  return at.getFullYear() === now.getFullYear() && at.getMonth() === now.getMonth() && at.getDate() === now.getDate();
}

export function startupOfferText(version: string, notes: unknown): string {
  const body = typeof notes === 'string' && notes.trim() ? notes : 'Улучшения и исправления';
  return `Доступна новая версия ${version}!\n\n${body}\n\nОбновить сейчас?`;
}

// ---- state and the about window ----

export interface UpdateCheckResult {
  rid: number;
  currentVersion?: string;
  version?: string;
  date?: string | null;
  body?: string | null;
}

let updateCheckBusy = false;
let pendingUpdateRid: number | null = null;
let pendingUpdateVersion: string | null = null;

/** For automation and tests: the interface state of the updater. */
export function getUpdateState(): { busy: boolean; rid: number | null; version: string | null } {
  return { busy: updateCheckBusy, rid: pendingUpdateRid, version: pendingUpdateVersion };
}

const button = () => document.getElementById('btn-check-update') as HTMLButtonElement | null;
const statusLine = () => document.getElementById('update-status');

function setStatus(color: string, text: string): void {
  const el = statusLine();
  if (!el) return;
  el.style.color = color;
  el.textContent = text;
}

function setBusy(text: string): void {
  const b = button();
  if (!b) return;
  b.disabled = true;
  b.textContent = text;
}

function releaseButton(): void {
  const b = button();
  if (b) b.disabled = false;
  if (pendingUpdateRid !== null) setInstallUpdateButton(pendingUpdateVersion || 'обновление');
  else resetUpdateButton();
}

function forgetPending(): void {
  pendingUpdateRid = null;
  pendingUpdateVersion = null;
}

function currentVersion(): string {
  return normalizeVersion(document.getElementById('about-version')?.textContent ?? '');
}

export function resetUpdateButton(): void {
  const b = button();
  if (!b) return;
  b.textContent = CHECK_LABEL;
  // The action lives in the inline attribute, which the Linux press work-around reads.
  b.setAttribute('onclick', 'app.checkForUpdates()');
}

export function setInstallUpdateButton(version: string): void {
  const b = button();
  if (!b) return;
  b.textContent = `⬇ Установить ${version}`;
  b.setAttribute('onclick', 'app.installPendingUpdate()');
}

function offerText(version: string, date: unknown, body: unknown): string {
  let text = `⬆ Доступна версия ${version}`;
  const published = formatPublishedDate(date);
  if (published) text += ` от ${published}`;
  if (typeof body === 'string' && body !== '') text += `. ${body}`;
  return text;
}

export async function checkForUpdates(silent = false): Promise<void> {
  if (updateCheckBusy) return;
  updateCheckBusy = true;
  forgetPending();
  setBusy('⏳ Проверяем...');
  setStatus(COLOR_BUSY, silent ? 'Проверяем обновления...' : '');
  if (!isHostRuntime()) {
    updateCheckBusy = false;
    await fallbackCheckForUpdates(silent);
    return;
  }
  try {
    const result = await hostInvoke<UpdateCheckResult | null>('check_app_update');
    if (!result) {
      setStatus(COLOR_OK, `✓ У вас актуальная версия ${currentVersion()}`);
    } else {
      pendingUpdateRid = result.rid;
      pendingUpdateVersion = normalizeVersion(result.version);
      setStatus(COLOR_OFFER, offerText(pendingUpdateVersion, result.date, result.body));
    }
  } catch (error) {
    setStatus(COLOR_ERROR, `✗ ${getErrorMessage(error, 'Ошибка проверки обновлений')}`);
  } finally {
    updateCheckBusy = false;
    releaseButton();
  }
}

function showProgressTrack(): void {
  const el = statusLine();
  if (!el) return;
  el.style.color = COLOR_BUSY;
  el.textContent = '';
  const line = document.createElement('div');
  line.textContent = 'Скачиваем обновление...';
  const track = document.createElement('div');
  track.style.cssText = 'height:8px;background:#1a2a3a;border-radius:4px;overflow:hidden;margin-top:6px';
  const bar = document.createElement('div');
  bar.id = 'update-progress-bar';
  bar.style.cssText = 'height:100%;width:0%;background:#4a8adf;transition:width 0.3s';
  track.appendChild(bar);
  const text = document.createElement('div');
  text.id = 'update-progress-text';
  text.style.cssText = 'font-size:10px;color:var(--text-muted);margin-top:4px';
  text.textContent = '0%';
  el.append(line, track, text);
}

function applyProgress(payload: unknown): void {
  const p = (payload ?? {}) as { downloaded?: unknown; total?: unknown };
  const downloaded = typeof p.downloaded === 'number' ? p.downloaded : 0;
  const total = typeof p.total === 'number' ? p.total : null;
  const { percent, text } = progressDisplay(downloaded, total);
  const bar = document.getElementById('update-progress-bar');
  const label = document.getElementById('update-progress-text');
  if (bar) bar.style.width = `${percent}%`;
  if (label) label.textContent = text;
}

async function listenProgress(): Promise<(() => unknown) | null> {
  const bridge = hostBridge();
  const listen = typeof bridge?.listen === 'function' ? bridge.listen : bridge?.events?.listen;
  if (typeof listen !== 'function') return null;
  try {
    const off = await listen('update-progress', (message) => applyProgress(message?.payload));
    return typeof off === 'function' ? (off as () => unknown) : null;
  } catch (error) {
    console.warn('update-progress listen failed:', error);
    return null;
  }
}

export async function installPendingUpdate(): Promise<void> {
  if (updateCheckBusy || pendingUpdateRid === null) return;
  const version = pendingUpdateVersion ?? '';
  if (!(await vmdConfirm(`Установить обновление ${version}?`.trim()))) return;
  if (updateCheckBusy || pendingUpdateRid === null) return;
  updateCheckBusy = true;
  setBusy('⏳ Скачиваем...');
  showProgressTrack();
  const unlisten = await listenProgress();
  const stop = () => {
    try {
      unlisten?.();
    } catch (error) {
      console.warn('update-progress unlisten failed:', error);
    }
  };
  try {
    await hostInvoke('install_app_update', { rid: pendingUpdateRid });
    stop();
    setStatus(COLOR_OK, '✓ Обновление установлено. Если приложение не перезапустилось само, запустите его снова.');
    forgetPending();
  } catch (error) {
    stop();
    setStatus(COLOR_ERROR, `✗ ${getErrorMessage(error, 'Не удалось установить обновление')}`);
  } finally {
    updateCheckBusy = false;
    releaseButton();
  }
}

interface ReleaseListingSettings {
  api?: string;
  owner?: string;
  repository?: string;
}

function releaseListingUrl(): string {
  const s = (BUILD.settings.RELEASE_LISTING ?? {}) as ReleaseListingSettings;
  return `${String(s.api ?? '').replace(/\/+$/, '')}/repos/${s.owner ?? ''}/${s.repository ?? ''}/releases/latest`;
}

/** The check against the public release listing, for the document outside the host. Never offers an install. */
export async function fallbackCheckForUpdates(silent = false): Promise<void> {
  if (updateCheckBusy) return;
  updateCheckBusy = true;
  forgetPending();
  resetUpdateButton();
  setBusy('⏳ Проверяем...');
  setStatus(COLOR_BUSY, silent ? 'Проверяем релизы GitHub...' : '');
  try {
    const response = await fetch(releaseListingUrl(), { headers: { Accept: 'application/vnd.github+json' } });
    if (!response.ok) throw new Error('Нет ответа');
    const release = (await response.json()) as Record<string, unknown>;
    const latest = normalizeVersion(release.tag_name) || normalizeVersion(release.name) || '?';
    const current = currentVersion();
    const published = formatPublishedDate(release.published_at);
    const order = compareVersions(latest, current);
    if (order === 0) {
      setStatus(COLOR_OK, `✓ У вас актуальная версия ${current}`);
    } else if (order > 0) {
      let text = `⬆ Доступна версия ${latest}`;
      if (published) text += ` от ${published}`;
      const asset = pickReleaseAsset(release.assets);
      if (asset && typeof asset.name === 'string') text += ` (${asset.name})`;
      setStatus(COLOR_OFFER, text);
    } else {
      let text = `ℹ Установлена версия ${current}, она новее опубликованной ${latest}`;
      if (published) text += ` от ${published}`;
      setStatus(COLOR_INFO, text);
    }
  } catch (error) {
    setStatus(COLOR_ERROR, `✗ ${getErrorMessage(error, 'Ошибка проверки обновлений')}`);
  } finally {
    updateCheckBusy = false;
    const b = button();
    if (b) b.disabled = false;
    resetUpdateButton();
  }
}

/** The automatic check 4 s after start-up: offers a found update once a day at most; never shows an error. */
export async function runStartupUpdateCheck(now: () => Date = () => new Date()): Promise<void> {
  if (!isHostRuntime()) return;
  if (dismissedToday(readStored(UPDATE_DISMISSED_KEY), now())) return;
  try {
    const result = await hostInvoke<UpdateCheckResult | null>('check_app_update');
    const version = normalizeVersion(result?.version);
    if (!result || !version) return;
    if (await vmdConfirm(startupOfferText(version, result.body))) {
      pendingUpdateRid = result.rid;
      pendingUpdateVersion = version;
      setInstallUpdateButton(version);
      await installPendingUpdate();
    } else {
      writeStored(UPDATE_DISMISSED_KEY, now().toISOString());
    }
  } catch (error) {
    console.warn('Auto-update check:', error);
  }
}
