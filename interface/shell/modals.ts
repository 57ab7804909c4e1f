// Floating windows: open, close, raise, drag by the header, tabs, and per-window opening hooks.
import { clampDragPosition, fitPanelPosition } from './drag-clamp';
import { ModalStack } from './modal-stack';

const stack = new ModalStack();
const openingHooks = new Map<string, Array<() => void>>();
const closingHooks = new Map<string, Array<() => void>>();

/** The stacking counter; grows by one at every raise during a run. */
export function modalZCounter(): number {
  return stack.zCounter;
}

/** Registers code that runs every time the window is opened (also when it was open already). */
export function onModalOpen(id: string, hook: () => void): void {
  const hooks = openingHooks.get(id) ?? [];
  hooks.push(hook);
  openingHooks.set(id, hooks);
}

/** Registers code that runs when the open window is closed (by its ✕, closeModal or closeAllModals). */
export function onModalClose(id: string, hook: () => void): void {
  const hooks = closingHooks.get(id) ?? [];
  hooks.push(hook);
  closingHooks.set(id, hooks);
}

function runHooks(table: Map<string, Array<() => void>>, id: string, what: string): void {
  for (const hook of table.get(id) ?? []) {
    try {
      hook();
    } catch (error) {
      console.warn(`${what} hook of ${id} failed:`, error);
    }
  }
}

function overlayById(id: unknown): HTMLElement | null {
  if (typeof id !== 'string') return null;
  const el = document.getElementById(id);
  return el?.classList.contains('modal-overlay') ? el : null;
}

function overlayOf(idOrElement: unknown): HTMLElement | null {
  if (typeof idOrElement === 'string') return overlayById(idOrElement);
  if (idOrElement instanceof Element) return idOrElement.closest<HTMLElement>('.modal-overlay');
  return null;
}

function showActiveMark(): void {
  for (const overlay of document.querySelectorAll<HTMLElement>('.modal-overlay')) {
    overlay.classList.toggle('active', overlay.id === stack.active && overlay.classList.contains('open'));
  }
}

export function bringModalToFront(idOrElement: unknown): void {
  const overlay = overlayOf(idOrElement);
  if (!overlay) return;
  overlay.style.zIndex = String(stack.raise(overlay.id));
  showActiveMark();
}

export function openModal(id: string): void {
  const overlay = overlayById(id);
  if (!overlay) return;
  overlay.classList.add('open');
  overlay.style.zIndex = String(stack.open(id));
  showActiveMark();
  runHooks(openingHooks, id, 'Opening');
}

export function closeModal(id: string): void {
  const overlay = overlayById(id);
  if (!overlay) return;
  const wasOpen = overlay.classList.contains('open');
  overlay.classList.remove('open', 'active');
  stack.close(id);
  showActiveMark();
  if (wasOpen) runHooks(closingHooks, id, 'Closing');
}

export function closeAllModals(): void {
  stack.closeAll();
  const closed: string[] = [];
  for (const overlay of document.querySelectorAll('.modal-overlay')) {
    if (overlay.classList.contains('open')) closed.push(overlay.id);
    overlay.classList.remove('open', 'active');
  }
  for (const id of closed) runHooks(closingHooks, id, 'Closing');
}

export function isModalOpen(id: string): boolean {
  return stack.isOpen(id);
}

/** Moves an open window's panel back inside the main window when it crosses an edge. */
function fitIntoWindow(panel: HTMLElement): void {
  if (!panel.closest('.modal-overlay.open')) return;
  const r = panel.getBoundingClientRect();
  const place = fitPanelPosition({ left: r.left, top: r.top, width: r.width, height: r.height }, window.innerWidth, window.innerHeight);
  if (!place) return;
  // As a drag does: the panel is placed by left and top from now on (a centred one loses its shift).
  panel.style.transform = 'none';
  panel.style.right = 'auto';
  panel.style.left = `${place.left}px`;
  panel.style.top = `${place.top}px`;
}

/**
 * Keeps every shown window inside the main window: the placements are made for a wide window, and a
 * panel may grow after it opened. Checked when a panel appears or changes size, and when the main
 * window is resized.
 */
export function installWindowFitting(): void {
  const panels = () => document.querySelectorAll<HTMLElement>('.modal-overlay > .modal-win');
  window.addEventListener('resize', () => panels().forEach(fitIntoWindow));
  if (typeof ResizeObserver === 'undefined') return;
  const observer = new ResizeObserver((entries) => {
    for (const entry of entries) fitIntoWindow(entry.target as HTMLElement);
  });
  panels().forEach((panel) => observer.observe(panel));
}

/** A press of any button inside an open window raises it before anything else handles the press. */
export function installRaiseOnPress(): void {
  document.addEventListener(
    'pointerdown',
    (event) => {
      const target = event.target;
      if (!(target instanceof Element)) return;
      const overlay = target.closest('.modal-overlay.open');
      if (overlay) bringModalToFront(overlay);
    },
    true,
  );
}

export function startDrag(event: MouseEvent, panelId: string): void {
  const panel = document.getElementById(panelId);
  if (!panel || !event || (event.button !== undefined && event.button !== 0)) return;
  // The close mark and controls in a header keep their own press.
  const target = event.target;
  if (target instanceof Element && target.closest('button, input, select, textarea, a')) return;
  bringModalToFront(panel);
  const rect = panel.getBoundingClientRect();
  const offsetX = event.clientX - rect.left;
  const offsetY = event.clientY - rect.top;
  panel.style.transform = 'none';
  panel.style.right = 'auto';
  panel.style.left = `${rect.left}px`;
  panel.style.top = `${rect.top}px`;
  event.preventDefault();

  const move = (e: MouseEvent) => {
    const { left, top } = clampDragPosition({
      pointerX: e.clientX,
      pointerY: e.clientY,
      offsetX,
      offsetY,
      panelWidth: panel.offsetWidth,
      viewportWidth: window.innerWidth,
      viewportHeight: window.innerHeight,
    });
    panel.style.left = `${left}px`;
    panel.style.top = `${top}px`;
  };
  const end = () => {
    document.removeEventListener('mousemove', move);
    document.removeEventListener('mouseup', end);
    window.removeEventListener('blur', end);
  };
  document.addEventListener('mousemove', move);
  document.addEventListener('mouseup', end);
  window.addEventListener('blur', end);
}

/** Shows one tab of the window body that holds the button. */
export function switchTab(button: Element, tabId: string): void {
  const scope = button.closest('.modal-body') ?? button.closest('.modal-win');
  const content = document.getElementById(tabId);
  if (!scope || !content || !scope.contains(content)) return;
  for (const el of scope.querySelectorAll('.tab-btn, .tab-content')) el.classList.remove('active');
  button.classList.add('active');
  content.classList.add('active');
}
