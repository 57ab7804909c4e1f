import { beforeEach, describe, expect, it, vi } from 'vitest';
import { setShellHooks } from './hooks';
import { dismissOnboarding, shouldShowOnboarding, showOnboarding } from './onboarding';
import { NO_WORKING_DATA, onboardingDue } from './onboarding-rule';

describe('onboardingDue', () => {
  const store = (entries: Record<string, string>) => (key: string) => entries[key] ?? null;

  it.each([
    ['empty profile', {}, true],
    ['dismissed', { 'vmd-onboarding-done': '1' }, false],
    ['empty-object snapshot', { 'vmd-state': '{}' }, true],
    ['empty-list layers', { 'vmd-custom-layers': '[]' }, true],
    ['a theme alone is no earlier use', { 'vmd-theme': 'light' }, true],
    ['a stored snapshot', { 'vmd-state': '{"version":1}' }, false],
    ['a remembered map view', { 'vmd-map-view': '{"lat":1,"lng":2,"zoom":3}' }, false],
    ['a sync e-mail', { 'vmd-sync-email': 'a@b.c' }, false],
    ['an open folder', { 'vmd-last-open-dir': '/home/u' }, false],
    ['a save folder', { 'vmd-last-save-dir': '/home/u' }, false],
    ['an empty text is a value too', { 'vmd-last-save-dir': '' }, false],
  ])('%s', (_name, entries, due) => {
    expect(onboardingDue(store(entries), NO_WORKING_DATA)).toBe(due);
  });

  it.each(['waypoints', 'tracks', 'routes', 'gpxFiles', 'sourceFiles'] as const)('any %s hide it', (kind) => {
    expect(onboardingDue(() => null, { ...NO_WORKING_DATA, [kind]: 1 })).toBe(false);
  });
});

describe('first-run guide in the document', () => {
  beforeEach(() => {
    localStorage.clear();
    document.body.innerHTML = '';
    setShellHooks({ workingDataCounts: () => NO_WORKING_DATA });
  });

  it('shows one overlay with its texts; dismissing removes it and stores the key', () => {
    showOnboarding();
    showOnboarding();
    const overlays = document.querySelectorAll('#onboarding-overlay');
    expect(overlays).toHaveLength(1);
    const text = overlays[0].textContent!.replace(/\s+/g, ' ');
    for (const part of ['Velmora Desktop', 'Навигация для трофи-рейдов и экспедиций', 'W — добавить точку на карту', 'T — нарисовать трек', 'R — создать маршрут по точкам', '📥 Перетащите GPX-файл на карту для импорта', '🗺 Переключайте карты кнопкой в тулбаре', '❓ Нажмите ? для списка горячих клавиш', 'Начать работу']) {
      expect(text).toContain(part);
    }
    dismissOnboarding();
    expect(document.getElementById('onboarding-overlay')).toBeNull();
    expect(localStorage.getItem('vmd-onboarding-done')).toBe('1');
    showOnboarding();
    expect(document.getElementById('onboarding-overlay')).toBeNull();
  });

  it('a click on the dimmed area dismisses, a click on the card does not', () => {
    showOnboarding();
    const overlay = document.getElementById('onboarding-overlay')!;
    overlay.querySelector('.onboarding-title')!.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    expect(document.getElementById('onboarding-overlay')).not.toBeNull();
    overlay.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    expect(document.getElementById('onboarding-overlay')).toBeNull();
    expect(localStorage.getItem('vmd-onboarding-done')).toBe('1');
  });

  it('data from the model, or a failing provider, keeps it away', () => {
    setShellHooks({ workingDataCounts: () => ({ ...NO_WORKING_DATA, tracks: 2 }) });
    expect(shouldShowOnboarding()).toBe(false);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    setShellHooks({
      workingDataCounts: () => {
        throw new Error('model not ready');
      },
    });
    showOnboarding();
    expect(document.getElementById('onboarding-overlay')).toBeNull();
    warn.mockRestore();
  });
});
