import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { showToast, TOAST_EXIT_MS, TOAST_SHOWN_MS } from './toast';
import { resolveToastKind, toastKindOf } from './toast-kind';

describe('toast kind', () => {
  it.each([
    ['✓ Сессия восстановлена', 'success'],
    ['⚠ Файл пуст', 'warning'],
    ['⚠️ with variation selector', 'warning'],
    ['❌ Не удалось', 'error'],
    ['Ошибка чтения', 'error'],
    ['ОШИБКА: всё пропало', 'error'],
    ['ошибка', 'error'],
    ['Настройки сохранены', 'none'],
    ['Без ошибок', 'none'],
    [' ✓ leading space is not a mark', 'none'],
    ['', 'none'],
  ])('%j → %s', (message, kind) => {
    expect(toastKindOf(message)).toBe(kind);
  });

  it('an explicit kind wins; an unknown one falls back to the message', () => {
    expect(resolveToastKind('✓ done', 'error')).toBe('error');
    expect(resolveToastKind('Ошибка', 'info')).toBe('none');
    expect(resolveToastKind('Ошибка', 'bogus')).toBe('error');
  });
});

describe('showToast', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    document.body.innerHTML = '<div id="toast" class="toast" hidden></div>';
  });
  afterEach(() => vi.useRealTimers());
  const toast = () => document.getElementById('toast')!;

  it('shows markup literally, in the colours of its kind', () => {
    showToast('Ошибка <b>x</b>');
    expect(toast().hidden).toBe(false);
    expect(toast().textContent).toBe('Ошибка <b>x</b>');
    expect(toast().querySelector('b')).toBeNull();
    expect(toast().classList.contains('toast-error')).toBe(true);
  });

  it('a second toast replaces the first and stays 2.5 s from its own call', () => {
    showToast('first');
    vi.advanceTimersByTime(1000);
    showToast('✓ second');
    expect(toast().textContent).toBe('✓ second');
    expect(toast().className).toContain('toast-success');
    expect(toast().className).not.toContain('toast-none');
    vi.advanceTimersByTime(TOAST_SHOWN_MS - 1); // past the first toast's own end
    expect(toast().hidden).toBe(false);
    expect(toast().classList.contains('toast-out')).toBe(false);
    vi.advanceTimersByTime(1);
    expect(toast().classList.contains('toast-out')).toBe(true);
    vi.advanceTimersByTime(TOAST_EXIT_MS);
    expect(toast().hidden).toBe(true);
  });

  it('tolerates a missing element and non-text messages', () => {
    showToast(undefined);
    expect(toast().textContent).toBe('');
    document.body.innerHTML = '';
    expect(() => showToast('nowhere')).not.toThrow();
  });
});
