// Some Linux web views lose clicks on controls. There, a control's inline click action runs on the
// press of the primary button instead, and the click that follows is swallowed.
import { isLinuxPlatform } from './platform';

/** Kinds of control the work-around covers; each must also carry an inline onclick. */
export const PRESS_CONTROL_KINDS = [
  'button',
  '.tb-label',
  '.tb-tag',
  '.modal-close',
  '.ctx-item',
  '.btn-save',
  '.btn-open',
  '.btn-save-grid',
  '.btn-primary',
  '.btn-secondary',
  '.rr-tab',
  '.rr-close',
  '.layer-row',
  '.route-btn',
  '.offline-card-btn',
  '.live-expand-btn',
] as const;

const SELECTOR = PRESS_CONTROL_KINDS.map((kind) => `${kind}[onclick]`).join(', ');
const CLICK_WINDOW_MS = 500;

const pressedAt = new WeakMap<Element, number>();
let installed = false;

function pressControl(target: EventTarget | null): HTMLElement | null {
  return target instanceof Element ? target.closest<HTMLElement>(SELECTOR) : null;
}

function onPress(event: MouseEvent): void {
  if (event.button !== undefined && event.button !== 0) return;
  const control = pressControl(event.target);
  if (!control || (control as HTMLButtonElement).disabled) return;
  // A field inside a clickable row (a slider in a layer row) keeps its own press.
  const target = event.target as Element;
  if (target !== control && target.closest('input, select, textarea')) return;
  pressedAt.set(control, Date.now());
  event.preventDefault();
  event.stopPropagation();
  const action = control.onclick;
  if (typeof action !== 'function') return;
  const click = {
    type: 'click',
    target: control,
    currentTarget: control,
    button: 0,
    clientX: event.clientX,
    clientY: event.clientY,
    ctrlKey: event.ctrlKey,
    shiftKey: event.shiftKey,
    altKey: event.altKey,
    metaKey: event.metaKey,
    defaultPrevented: false,
    preventDefault() {},
    stopPropagation() {},
    stopImmediatePropagation() {},
  };
  try {
    action.call(control, click as unknown as PointerEvent);
  } catch (error) {
    console.error('Linux click fallback failed:', error);
  }
}

function onClick(event: MouseEvent): void {
  const control = pressControl(event.target);
  if (!control) return;
  const at = pressedAt.get(control);
  if (at === undefined) return;
  pressedAt.delete(control);
  if (Date.now() - at > CLICK_WINDOW_MS) return;
  event.preventDefault();
  event.stopImmediatePropagation();
}

/** Installs the work-around once per document, on Linux only; true when it was installed now. */
export function initLinuxClickFallback(): boolean {
  if (installed || !isLinuxPlatform()) return false;
  installed = true;
  document.addEventListener('pointerdown', onPress, true);
  document.addEventListener('click', onClick, true);
  return true;
}
