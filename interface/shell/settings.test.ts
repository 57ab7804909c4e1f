import path from 'node:path';
import { readFileSync } from 'node:fs';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setShellHooks } from './hooks';
import { closeAllModals, openModal } from './modals';
import { controlWritesFor, SETTINGS_DEFAULTS, settingsFromControls } from './settings-values';
import { applySettingsValues, installSettingsWindow, openWorkDir, readSettingsValues, saveSettingsWindow, updateSettingValueText } from './settings-window';

describe('settings values', () => {
  it('missing controls read as the defaults', () => {
    expect(settingsFromControls({}, undefined)).toEqual(SETTINGS_DEFAULTS);
  });

  it.each([
    ['defaultRadius', '0', 0],
    ['defaultRadius', '-5', 30],
    ['defaultRadius', 'abc', 30],
    ['defaultRadius', '12.7', 12],
    ['defaultRadius', '12 м', 30],
    ['iconSize', '0', 16],
    ['iconSize', '', 16],
    ['iconSize', '24', 24],
    ['radiusOpacity', '35', 35],
    ['liveLabelSize', '7', 7],
  ] as const)('%s read from %j is %d', (key, text, value) => {
    expect(settingsFromControls({ [key]: text }, 'dark')[key]).toBe(value);
  });

  it('colours fall back only when empty; the theme is normalised', () => {
    const s = settingsFromControls({ colorWpt: '#112233', colorTrack: '' }, 'light');
    expect(s.colorWpt).toBe('#112233');
    expect(s.colorTrack).toBe('#4adf7a');
    expect(s.theme).toBe('light');
    expect(settingsFromControls({}, 'sepia').theme).toBe('dark');
  });

  it('stored values that are not usable write nothing', () => {
    expect(controlWritesFor(null)).toEqual([]);
    expect(controlWritesFor('x')).toEqual([]);
    const writes = controlWritesFor({ colorWpt: 'red', colorOsrm: '#ABCDEF', iconSize: 'big', trackWidth: '5', radiusOpacity: 22.4, defaultRadius: null });
    // Blank text is no 0, hexadecimal no number.
    expect(controlWritesFor({ defaultRadius: ' ', iconSize: '0x10', trackWidth: '5px', liveMarkerSize: true })).toEqual([]);
    expect(writes.map((w) => [w.key, w.value])).toEqual([
      ['radiusOpacity', '22'],
      ['colorOsrm', '#ABCDEF'],
      ['trackWidth', '5'],
    ]);
  });
});

const markup = readFileSync(path.join(import.meta.dirname, 'window-settings.html'), 'utf8');
const toastMarkup = '<div id="toast" hidden></div>';
const $ = <T extends HTMLElement = HTMLInputElement>(id: string) => document.getElementById(id) as T;

describe('settings window', () => {
  installSettingsWindow();
  beforeEach(() => {
    closeAllModals();
    localStorage.clear();
    document.body.innerHTML = markup + toastMarkup;
    setShellHooks({ workingDirectory: () => null, saveSnapshot: () => {} });
  });
  afterEach(() => {
    delete (globalThis as { __VELMORA__?: unknown }).__VELMORA__;
  });

  it('the markup holds every default, and reads back as the defaults', () => {
    expect(readSettingsValues()).toEqual(SETTINGS_DEFAULTS);
    expect($('setting-icon-size-value').textContent).toBe('16px');
    expect($('setting-radius-opacity-value').textContent).toBe('15%');
    expect($('setting-live-marker-size-value').textContent).toBe('3');
    expect($<HTMLSelectElement>('setting-coord-format').value).toBe('dm');
    expect($<HTMLSelectElement>('setting-units').value).toBe('km');
  });

  it('apply then read round-trips; slider texts follow, out-of-range values are clamped', () => {
    applySettingsValues({ iconSize: 99, trackWidth: 5, radiusOpacity: 40, liveMarkerSize: 8, defaultRadius: 0, colorRoute: '#010203', theme: 'light' });
    const s = readSettingsValues();
    expect(s).toMatchObject({ iconSize: 32, trackWidth: 5, radiusOpacity: 40, liveMarkerSize: 8, defaultRadius: 0, colorRoute: '#010203', theme: 'light' });
    expect($('setting-icon-size-value').textContent).toBe('32px');
    expect($('setting-track-width-value').textContent).toBe('5px');
    expect($('setting-radius-opacity-value').textContent).toBe('40%');
    expect($('setting-live-marker-size-value').textContent).toBe('8');
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    expect(localStorage.getItem('vmd-theme')).toBe('light');
  });

  it('a moving slider updates its text', () => {
    $('setting-live-label-size').value = '9';
    updateSettingValueText($('setting-live-label-size'));
    expect($('setting-live-label-size-value').textContent).toBe('9');
  });

  it('opening shows the theme and "Не инициализирована" without a working folder', () => {
    localStorage.setItem('vmd-theme', 'light');
    openModal('modal-settings');
    expect($<HTMLSelectElement>('setting-theme').value).toBe('light');
    expect($('setting-workdir-path').textContent).toBe('Не инициализирована');
    setShellHooks({ workingDirectory: () => '/home/u/Documents/Velmora' });
    openModal('modal-settings');
    expect($('setting-workdir-path').textContent).toBe('/home/u/Documents/Velmora');
  });

  it('"Сохранить" closes, saves the snapshot and confirms', () => {
    const save = vi.fn();
    setShellHooks({ saveSnapshot: save });
    openModal('modal-settings');
    saveSettingsWindow();
    expect($('modal-settings').classList.contains('open')).toBe(false);
    expect(save).toHaveBeenCalledOnce();
    expect($('toast').textContent).toBe('Настройки сохранены');
  });

  it('opening the working folder: outside the host, without opener, failing, and working', async () => {
    await openWorkDir();
    expect($('toast').textContent).toBe('Папка недоступна');

    const g = globalThis as { __VELMORA__?: unknown };
    setShellHooks({ workingDirectory: () => '/w' });
    g.__VELMORA__ = { invoke: async () => null, opener: {} };
    await openWorkDir();
    expect($('toast').textContent).toBe('Плагин opener недоступен');

    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    g.__VELMORA__ = { invoke: async () => null, opener: { openPath: async () => Promise.reject('denied') } };
    await openWorkDir();
    expect($('toast').textContent).toBe('Не удалось открыть папку');
    warn.mockRestore();

    const openPath = vi.fn(async () => {});
    g.__VELMORA__ = { invoke: async () => null, opener: { openPath } };
    $('toast').textContent = '';
    await openWorkDir();
    expect(openPath).toHaveBeenCalledWith('/w');
    expect($('toast').textContent).toBe('');
  });
});
