import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('./dialog', () => ({ vmdConfirm: vi.fn(async () => true) }));
import { vmdConfirm } from './dialog';
import {
  checkForUpdates,
  compareVersions,
  dismissedToday,
  formatPublishedDate,
  getErrorMessage,
  getUpdateState,
  installPendingUpdate,
  normalizeVersion,
  pickReleaseAsset,
  progressDisplay,
  runStartupUpdateCheck,
  startupOfferText,
  UPDATE_DISMISSED_KEY,
} from './updates';

const g = globalThis as { __VELMORA__?: unknown };
const confirmMock = vmdConfirm as unknown as ReturnType<typeof vi.fn>;

describe('version rules', () => {
  it.each([
    ['1.2', '1.2.0', 0],
    ['v1.10', '1.9.9', 1],
    ['1.0.0-beta', '1.0.0', 0],
    ['0.9.13', 'V0.9.14', -1],
    ['1.x.3', '1.0.3', 0],
    ['', '0', 0],
  ])('compareVersions(%j, %j) = %i', (a, b, want) => {
    expect(compareVersions(a, b)).toBe(want);
  });

  it('normalizeVersion trims, drops one v and cuts at white space', () => {
    expect(normalizeVersion('  v0.9.14 (beta)')).toBe('0.9.14');
    expect(normalizeVersion('vv1')).toBe('v1');
    expect(normalizeVersion(null)).toBe('');
    expect(normalizeVersion(7)).toBe('7');
  });

  it('formatPublishedDate writes day.month.year or null', () => {
    expect(formatPublishedDate('2026-05-01T10:00:00')).toBe('01.05.2026');
    expect(formatPublishedDate('')).toBeNull();
    expect(formatPublishedDate('not a date')).toBeNull();
    expect(formatPublishedDate(null)).toBeNull();
  });

  it('pickReleaseAsset prefers the system’s package kinds', () => {
    const assets = [
      { name: 'velmora.msi', browser_download_url: 'u1' },
      { name: 'velmora.rpm', browser_download_url: 'u2' },
      { name: 'Velmora.AppImage', browser_download_url: 'u3' },
      { name: 'velmora.exe', browser_download_url: 'u4' },
    ];
    expect(pickReleaseAsset(assets, 'X11; Linux x86_64')?.name).toBe('Velmora.AppImage');
    expect(pickReleaseAsset(assets, 'Windows NT 10.0')?.name).toBe('velmora.exe');
    expect(pickReleaseAsset(assets.slice(0, 2), 'Linux')?.name).toBe('velmora.rpm');
    expect(pickReleaseAsset([{ name: 'src.zip' }, { name: 'notes.txt', browser_download_url: 'u' }], 'Linux')?.name).toBe('notes.txt');
    expect(pickReleaseAsset('nope', 'Linux')).toBeNull();
    expect(pickReleaseAsset([{ name: 'src.zip' }], 'Linux')).toBeNull();
  });

  it('getErrorMessage takes a text, then a message, then the fallback', () => {
    expect(getErrorMessage('boom')).toBe('boom');
    expect(getErrorMessage(new Error('bad'))).toBe('bad');
    expect(getErrorMessage('  ', 'Ошибка X')).toBe('Ошибка X');
    expect(getErrorMessage({ message: 3 })).toBe('Ошибка обновления');
  });

  it('progress text with and without a total', () => {
    expect(progressDisplay(1_572_864, 3_145_728)).toEqual({ percent: 50, text: '50% (1.5 / 3.0 МБ)' });
    expect(progressDisplay(5, 4)).toEqual({ percent: 100, text: '100% (0.0 / 0.0 МБ)' });
    expect(progressDisplay(2_202_010, null)).toEqual({ percent: 50, text: '2.1 МБ' });
  });

  it('a dismissal counts for its calendar day only', () => {
    const at2359 = new Date(2026, 4, 1, 23, 59, 0);
    const next = new Date(2026, 4, 2, 0, 0, 0);
    expect(dismissedToday(at2359.toISOString(), new Date(2026, 4, 1, 23, 59, 30))).toBe(true);
    expect(dismissedToday(at2359.toISOString(), next)).toBe(false);
    expect(dismissedToday('garbage', next)).toBe(false);
    expect(dismissedToday(null, next)).toBe(false);
  });

  it('the start-up offer', () => {
    expect(startupOfferText('0.9.14', '')).toBe('Доступна новая версия 0.9.14!\n\nУлучшения и исправления\n\nОбновить сейчас?');
    expect(startupOfferText('0.9.14', 'Быстрее')).toBe('Доступна новая версия 0.9.14!\n\nБыстрее\n\nОбновить сейчас?');
  });
});

describe('the about window', () => {
  let invoke: ReturnType<typeof vi.fn>;
  let progress: ((m: { payload: unknown }) => void) | null;
  const status = () => document.getElementById('update-status')!;
  const button = () => document.getElementById('btn-check-update') as HTMLButtonElement;

  beforeEach(() => {
    document.body.innerHTML = `<b id="about-version">0.9.13</b>
      <button id="btn-check-update" onclick="app.checkForUpdates()">🔄 Проверить обновление</button>
      <div id="update-status"></div>`;
    invoke = vi.fn();
    progress = null;
    g.__VELMORA__ = {
      invoke,
      listen: async (_event: string, handler: (m: { payload: unknown }) => void) => {
        progress = handler;
        return () => (progress = null);
      },
    };
    confirmMock.mockReset().mockResolvedValue(true);
    localStorage.clear();
  });
  afterEach(() => {
    delete g.__VELMORA__;
    vi.unstubAllGlobals();
  });

  it('no update: the current version in green', async () => {
    invoke.mockResolvedValue(null);
    await checkForUpdates();
    expect(status().textContent).toBe('✓ У вас актуальная версия 0.9.13');
    expect(status().style.color).toBe('rgb(74, 223, 122)');
    expect(button().disabled).toBe(false);
    expect(button().textContent).toBe('🔄 Проверить обновление');
  });

  it('an offer turns the button into the install button; a failed install keeps it', async () => {
    invoke.mockResolvedValueOnce({ rid: 7, currentVersion: '0.9.13', version: 'v0.9.14', date: '2026-05-01T10:00:00', body: 'Быстрее' });
    await checkForUpdates();
    expect(status().textContent).toBe('⬆ Доступна версия 0.9.14 от 01.05.2026. Быстрее');
    expect(button().textContent).toBe('⬇ Установить 0.9.14');
    expect(button().getAttribute('onclick')).toBe('app.installPendingUpdate()');

    invoke.mockImplementationOnce(async () => {
      progress?.({ payload: { downloaded: 524_288, total: 1_048_576 } });
      expect(document.getElementById('update-progress-bar')!.style.width).toBe('50%');
      expect(document.getElementById('update-progress-text')!.textContent).toBe('50% (0.5 / 1.0 МБ)');
      throw 'The update package does not match its signature';
    });
    await installPendingUpdate();
    expect(confirmMock).toHaveBeenCalledWith('Установить обновление 0.9.14?');
    expect(invoke).toHaveBeenLastCalledWith('install_app_update', { rid: 7 });
    expect(status().textContent).toBe('✗ The update package does not match its signature');
    expect(button().textContent).toBe('⬇ Установить 0.9.14');
    expect(progress).toBeNull();

    invoke.mockResolvedValueOnce(null);
    await installPendingUpdate();
    expect(status().textContent).toBe('✓ Обновление установлено. Если приложение не перезапустилось само, запустите его снова.');
    expect(button().textContent).toBe('🔄 Проверить обновление');
    expect(getUpdateState()).toEqual({ busy: false, rid: null, version: null });
  });

  it('a failed check shows the error; a silent check says so while it runs', async () => {
    let release!: (v: unknown) => void;
    invoke.mockImplementationOnce(() => new Promise((_, reject) => (release = reject)));
    const running = checkForUpdates(true);
    expect(status().textContent).toBe('Проверяем обновления...');
    expect(button().textContent).toBe('⏳ Проверяем...');
    expect(button().disabled).toBe(true);
    await checkForUpdates(); // ignored while busy
    release('Update check failed with status: 500');
    await running;
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(status().textContent).toBe('✗ Update check failed with status: 500');
  });

  it('in a plain browser the release listing is asked and no install is ever offered', async () => {
    delete g.__VELMORA__;
    const fetchMock = vi.fn(async (_url: string, _init?: unknown): Promise<{ ok: boolean; json: () => Promise<unknown> }> => ({
      ok: true,
      json: async () => ({ tag_name: 'v0.9.20', published_at: '2026-06-01T12:00:00', assets: [{ name: 'Velmora.AppImage', browser_download_url: 'u' }] }),
    }));
    vi.stubGlobal('fetch', fetchMock);
    await checkForUpdates();
    expect(fetchMock.mock.calls[0][0]).toBe('http://127.0.0.1:18482/repos/velmora/velmora-desktop/releases/latest');
    expect(status().textContent).toBe('⬆ Доступна версия 0.9.20 от 01.06.2026 (Velmora.AppImage)');
    expect(button().textContent).toBe('🔄 Проверить обновление');
    fetchMock.mockResolvedValueOnce({ ok: true, json: async () => ({ name: '0.9.1' }) });
    await checkForUpdates();
    expect(status().textContent).toBe('ℹ Установлена версия 0.9.13, она новее опубликованной 0.9.1');
    fetchMock.mockResolvedValueOnce({ ok: false, json: async () => ({}) });
    await checkForUpdates();
    expect(status().textContent).toBe('✗ Нет ответа');
  });

  it('the start-up offer: declining stores the time, and the next check that day stays silent', async () => {
    invoke.mockResolvedValue({ rid: 3, version: '0.9.14', body: null });
    confirmMock.mockResolvedValueOnce(false);
    const now = new Date(2026, 4, 1, 23, 59);
    await runStartupUpdateCheck(() => now);
    expect(confirmMock).toHaveBeenCalledWith('Доступна новая версия 0.9.14!\n\nУлучшения и исправления\n\nОбновить сейчас?');
    expect(localStorage.getItem(UPDATE_DISMISSED_KEY)).toBe(now.toISOString());
    await runStartupUpdateCheck(() => new Date(2026, 4, 1, 23, 59, 40));
    expect(invoke).toHaveBeenCalledTimes(1);
    // One minute later it is the next day: offered again, accepted, installed.
    invoke.mockResolvedValueOnce({ rid: 4, version: '0.9.14', body: 'x' }).mockResolvedValueOnce(null);
    await runStartupUpdateCheck(() => new Date(2026, 4, 2, 0, 0, 30));
    expect(invoke).toHaveBeenLastCalledWith('install_app_update', { rid: 4 });
    expect(localStorage.getItem(UPDATE_DISMISSED_KEY)).toBe(now.toISOString());
  });

  it('the start-up check never shows a failure', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    invoke.mockRejectedValue('unreachable');
    await runStartupUpdateCheck();
    expect(confirmMock).not.toHaveBeenCalled();
    expect(warn).toHaveBeenCalledWith('Auto-update check:', 'unreachable');
    expect(status().textContent).toBe('');
  });
});
