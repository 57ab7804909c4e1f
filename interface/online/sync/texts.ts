// The window's texts that depend on data: host name, e-mail check, server info line, times.
import type { Loose } from './loose';

/** Host name of the server's base address ("" when it is not an address). */
export function serverHostName(base: string | null): string {
  if (!base) return '';
  try {
    return new URL(base).hostname;
  } catch {
    return '';
  }
}

/** Non-space runs around one "@", and a point inside the part after it with something on both sides. */
export function isValidSyncEmail(text: string): boolean {
  return /^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(text);
}

export function serverInfoLine(state: Loose): string {
  const count = (list: unknown) => (Array.isArray(list) ? list.length : 0);
  const gpx = count(state.gpxFiles);
  return `На сервере: ${count(state.waypoints)} точек, ${count(state.tracks)} треков, ${count(state.routes)} маршрутов${gpx > 0 ? `, ${gpx} GPX` : ''}`;
}

export function registeredLine(devices: unknown): string {
  return `✅ Привязан · ${typeof devices === 'number' ? devices : 1} устройств`;
}

/** Local date and time in the Russian form. */
export function lastSyncText(date: Date): string {
  return date.toLocaleString('ru-RU');
}

export const PULL_QUESTION =
  'Загрузить данные с сервера? Выбранные типы будут объединены с локальными данными, при конфликте победит более новая версия.';
