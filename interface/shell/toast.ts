// The one toast: the latest message replaces the shown one and gets the full 2.5 s.
import { resolveToastKind } from './toast-kind';

export const TOAST_SHOWN_MS = 2500;
export const TOAST_EXIT_MS = 180;

let hideTimer: ReturnType<typeof setTimeout> | undefined;
let removeTimer: ReturnType<typeof setTimeout> | undefined;

export function showToast(message: unknown, kind?: string): void {
  const el = document.getElementById('toast');
  if (!el) return;
  const text = message === null || message === undefined ? '' : String(message);
  clearTimeout(hideTimer);
  clearTimeout(removeTimer);
  el.textContent = text;
  el.className = `toast toast-${resolveToastKind(text, kind)}`;
  el.hidden = false;
  void el.offsetWidth; // restart the entrance animation for a replaced toast
  el.classList.add('toast-in');
  hideTimer = setTimeout(() => {
    el.classList.remove('toast-in');
    el.classList.add('toast-out');
    removeTimer = setTimeout(() => {
      el.hidden = true;
      el.classList.remove('toast-out');
    }, TOAST_EXIT_MS);
  }, TOAST_SHOWN_MS);
}
