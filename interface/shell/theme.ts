// The colour theme: stored under vmd-theme, applied as data-theme on the root element.
import { readStored, writeStored } from './storage';

export type Theme = 'dark' | 'light';
export const THEME_KEY = 'vmd-theme';

/** Anything but "light" means the default dark theme. */
export function normalizeTheme(value: unknown): Theme {
  return value === 'light' ? 'light' : 'dark';
}

export function getTheme(): Theme {
  return normalizeTheme(readStored(THEME_KEY));
}

export function setTheme(theme: unknown): void {
  const value = normalizeTheme(theme);
  document.documentElement.setAttribute('data-theme', value);
  writeStored(THEME_KEY, value);
  const selector = document.getElementById('setting-theme') as HTMLSelectElement | null;
  if (selector && selector.value !== value) selector.value = value;
}
