import { beforeEach, describe, expect, it, vi } from 'vitest';
import { getTheme, setTheme, THEME_KEY } from './theme';

describe('theme', () => {
  beforeEach(() => {
    localStorage.clear();
    document.documentElement.removeAttribute('data-theme');
    document.body.innerHTML = '<select id="setting-theme"><option value="dark">d</option><option value="light">l</option></select>';
  });

  it('nothing stored means dark; a stored light theme is read back', () => {
    expect(getTheme()).toBe('dark');
    localStorage.setItem(THEME_KEY, 'light');
    expect(getTheme()).toBe('light');
    localStorage.setItem(THEME_KEY, 'purple');
    expect(getTheme()).toBe('dark');
  });

  it('setTheme applies, stores and moves the selector', () => {
    setTheme('light');
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    expect(localStorage.getItem(THEME_KEY)).toBe('light');
    expect((document.getElementById('setting-theme') as HTMLSelectElement).value).toBe('light');
    setTheme('dark');
    expect(getTheme()).toBe('dark');
    expect((document.getElementById('setting-theme') as HTMLSelectElement).value).toBe('dark');
  });

  it('an unknown theme becomes dark; broken storage does not break the switch', () => {
    setTheme('<script>');
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark');
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const set = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    const get = vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    expect(() => setTheme('light')).not.toThrow();
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    expect(getTheme()).toBe('dark');
    set.mockRestore();
    get.mockRestore();
    warn.mockRestore();
  });
});
