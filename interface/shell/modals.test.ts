import path from 'node:path';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ModalStack, MODAL_Z_START, MODAL_Z_TOP } from './modal-stack';
import { readFileSync } from 'node:fs';

describe('ModalStack', () => {
  it('closing the front window hands the active mark to the highest remaining one', () => {
    const stack = new ModalStack();
    expect(stack.open('a')).toBe(MODAL_Z_START + 1);
    expect(stack.open('b')).toBe(MODAL_Z_START + 2);
    expect(stack.open('c')).toBe(MODAL_Z_START + 3);
    expect(stack.active).toBe('c');
    expect(stack.close('c')).toBe('b');
    expect(stack.close('b')).toBe('a');
    expect(stack.close('a')).toBeNull();
  });

  it('raising re-orders; the dialog and clear confirmation sit at the fixed top level', () => {
    const stack = new ModalStack();
    stack.open('a');
    stack.open('modal-dialog');
    stack.open('b');
    expect(stack.level('modal-dialog')).toBe(MODAL_Z_TOP);
    expect(stack.zCounter).toBe(MODAL_Z_START + 3); // the dialog's raise counts too
    stack.raise('a');
    expect(stack.active).toBe('a');
    // Closing any window makes the highest open one active: the dialog, above everything.
    stack.close('b');
    expect(stack.active).toBe('modal-dialog');
    stack.open('modal-clear-confirm');
    expect(stack.level('modal-clear-confirm')).toBe(MODAL_Z_TOP);
  });

  it('closeAll leaves nothing active and the counter keeps growing', () => {
    const stack = new ModalStack();
    stack.open('a');
    stack.closeAll();
    expect(stack.active).toBeNull();
    expect(stack.isOpen('a')).toBe(false);
    expect(stack.open('a')).toBe(MODAL_Z_START + 2);
  });
});

const windowHtml = (id: string, extra = '') => `
  <div class="modal-overlay" id="${id}"><div class="modal-win" id="${id}-win">
    <div class="modal-header"><span class="modal-title">${id}</span><button class="modal-close">✕</button></div>
    <div class="modal-body">${extra}<button class="inside">x</button></div>
  </div></div>`;

describe('floating windows in the document', async () => {
  const modals = await import('./modals');
  const { openModal, closeModal, closeAllModals, bringModalToFront, onModalOpen, onModalClose, installRaiseOnPress, switchTab } = modals;
  installRaiseOnPress();

  beforeEach(() => {
    closeAllModals();
    document.body.innerHTML = ['modal-a', 'modal-b', 'modal-c'].map((id) => windowHtml(id)).join('') + readFileSync(path.join(import.meta.dirname, 'window-dialog.html'), 'utf8');
  });
  const overlay = (id: string) => document.getElementById(id)!;
  const activeIds = () => [...document.querySelectorAll('.modal-overlay.active')].map((el) => el.id);

  it('three windows: closing the front one makes the second active', () => {
    openModal('modal-a');
    openModal('modal-b');
    openModal('modal-c');
    expect(activeIds()).toEqual(['modal-c']);
    expect(Number(overlay('modal-c').style.zIndex)).toBeGreaterThan(Number(overlay('modal-b').style.zIndex));
    closeModal('modal-c');
    expect(overlay('modal-c').classList.contains('open')).toBe(false);
    expect(activeIds()).toEqual(['modal-b']);
  });

  it('the question dialog opens at 6500, above later windows', () => {
    openModal('modal-a');
    openModal('modal-dialog');
    openModal('modal-b');
    expect(overlay('modal-dialog').style.zIndex).toBe('6500');
    expect(Number(overlay('modal-b').style.zIndex)).toBeLessThan(6500);
  });

  it('a press inside a background window raises it before its control reacts', () => {
    openModal('modal-a');
    openModal('modal-b');
    let activeWhenClicked = '';
    const button = overlay('modal-a').querySelector('button.inside')!;
    button.addEventListener('pointerdown', () => (activeWhenClicked = activeIds().join()));
    button.dispatchEvent(new MouseEvent('pointerdown', { bubbles: true, button: 2 }));
    expect(activeWhenClicked).toBe('modal-a');
  });

  it('unknown ids and non-window values are ignored', () => {
    openModal('modal-a');
    expect(() => {
      openModal('nope');
      closeModal('nope');
      openModal('modal-a-win');
      bringModalToFront('nope');
      bringModalToFront(null);
      bringModalToFront(document.body);
    }).not.toThrow();
    expect(activeIds()).toEqual(['modal-a']);
  });

  it('opening hooks run at every opening; a failing hook does not stop the window', () => {
    const hook = vi.fn();
    // modal-c is not opened by the cases after this one
    onModalOpen('modal-c', () => {
      throw new Error('boom');
    });
    onModalOpen('modal-c', hook);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    openModal('modal-c');
    openModal('modal-c');
    expect(hook).toHaveBeenCalledTimes(2);
    expect(warn).toHaveBeenCalledTimes(2);
    expect(overlay('modal-c').classList.contains('open')).toBe(true);
    warn.mockRestore();
  });

  it('closing hooks run when an open window closes, by closeModal or closeAllModals, and not for a closed one', () => {
    const closedA = vi.fn();
    const closedB = vi.fn();
    onModalClose('modal-a', closedA);
    onModalClose('modal-b', closedB);
    closeModal('modal-a');
    openModal('modal-a');
    closeModal('modal-a');
    expect(closedA).toHaveBeenCalledTimes(1);
    openModal('modal-a');
    openModal('modal-b');
    closeAllModals();
    closeAllModals();
    expect([closedA.mock.calls.length, closedB.mock.calls.length]).toEqual([2, 1]);
  });

  it('closeAllModals leaves no window open or active', () => {
    openModal('modal-a');
    openModal('modal-b');
    closeAllModals();
    expect(document.querySelectorAll('.modal-overlay.open, .modal-overlay.active')).toHaveLength(0);
  });

  it('switchTab marks one button and one content of its window only', () => {
    document.body.innerHTML = ['x', 'y']
      .map(
        (w) => `<div class="modal-overlay"><div class="modal-win"><div class="modal-body">
        <button class="tab-btn active" id="${w}-b1"></button><button class="tab-btn" id="${w}-b2"></button>
        <div class="tab-content active" id="${w}-t1"></div><div class="tab-content" id="${w}-t2"></div></div></div></div>`,
      )
      .join('');
    switchTab(document.getElementById('x-b2')!, 'x-t2');
    const active = [...document.querySelectorAll('.active')].map((el) => el.id);
    expect(active).toEqual(['x-b2', 'x-t2', 'y-b1', 'y-t1']);
    switchTab(document.getElementById('x-b1')!, 'y-t2'); // a tab of another window: ignored
    expect(document.getElementById('y-t2')!.classList.contains('active')).toBe(false);
  });
});
