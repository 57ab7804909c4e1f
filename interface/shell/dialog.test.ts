import path from 'node:path';
import { readFileSync } from 'node:fs';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { dialogCancel, dialogOk, installDialogInputEnter, vmdConfirm, vmdConfirmDanger, vmdPrompt } from './dialog';
import { closeAllModals } from './modals';

const markup = readFileSync(path.join(import.meta.dirname, 'window-dialog.html'), 'utf8');
const $ = <T extends HTMLElement = HTMLElement>(id: string) => document.getElementById(id) as T;

describe('question dialog', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    closeAllModals();
    document.body.innerHTML = markup;
    installDialogInputEnter();
  });
  afterEach(() => vi.useRealTimers());

  it('confirm: default title, plain-text message with line breaks, OK → true', async () => {
    const answer = vmdConfirm('Удалить <b>всё</b>?\nТочно?');
    expect($('modal-dialog').classList.contains('open')).toBe(true);
    expect($('modal-dialog').style.zIndex).toBe('6500');
    expect($('modal-dialog-title').textContent).toBe('Подтверждение');
    expect($('modal-dialog-message').textContent).toBe('Удалить <b>всё</b>?\nТочно?');
    expect($('modal-dialog-message').querySelector('b')).toBeNull();
    expect($('modal-dialog-input-wrap').hidden).toBe(true);
    expect($('modal-dialog-ok').textContent).toBe('OK');
    dialogOk();
    await expect(answer).resolves.toBe(true);
    expect($('modal-dialog').classList.contains('open')).toBe(false);
  });

  it('confirm cancelled → false', async () => {
    const answer = vmdConfirm('?', 'Свой заголовок');
    expect($('modal-dialog-title').textContent).toBe('Свой заголовок');
    dialogCancel();
    await expect(answer).resolves.toBe(false);
  });

  it('prompt: default value, focus after 100 ms, empty answer is "" and cancel is null', async () => {
    const first = vmdPrompt('Имя набора', 'Основной');
    expect($('modal-dialog-title').textContent).toBe('Ввод');
    expect($('modal-dialog-input-wrap').hidden).toBe(false);
    expect($<HTMLInputElement>('modal-dialog-input').value).toBe('Основной');
    vi.advanceTimersByTime(99);
    expect(document.activeElement).not.toBe($('modal-dialog-input'));
    vi.advanceTimersByTime(1);
    expect(document.activeElement).toBe($('modal-dialog-input'));
    $<HTMLInputElement>('modal-dialog-input').value = '';
    dialogOk();
    await expect(first).resolves.toBe('');

    const second = vmdPrompt('Имя');
    expect($<HTMLInputElement>('modal-dialog-input').value).toBe('');
    dialogCancel();
    await expect(second).resolves.toBeNull();
  });

  it('Enter in the field answers OK with the text', async () => {
    const answer = vmdPrompt('Имя', 'x');
    $<HTMLInputElement>('modal-dialog-input').value = 'Трек 1';
    $('modal-dialog-input').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
    await expect(answer).resolves.toBe('Трек 1');
  });

  it('danger: the title argument titles the window, the button reads "Удалить" on red; reset after', async () => {
    const answer = vmdConfirmDanger('Все данные будут удалены', 'Очистить');
    expect($('modal-dialog-title').textContent).toBe('Очистить');
    expect($('modal-dialog-ok').textContent).toBe('Удалить');
    expect($('modal-dialog-ok').classList.contains('btn-danger')).toBe(true);
    expect($('modal-dialog-header').classList.contains('danger')).toBe(true);
    dialogOk();
    await expect(answer).resolves.toBe(true);
    expect($('modal-dialog-ok').classList.contains('btn-danger')).toBe(false);
    expect($('modal-dialog-header').classList.contains('danger')).toBe(false);

    const plain = vmdConfirmDanger('x');
    expect($('modal-dialog-title').textContent).toBe('Удаление');
    dialogCancel();
    await expect(plain).resolves.toBe(false);
    vmdConfirm('y');
    expect($('modal-dialog-ok').textContent).toBe('OK');
  });

  it('a second question settles the pending one as cancelled', async () => {
    const first = vmdPrompt('first', 'a');
    const second = vmdConfirmDanger('second');
    await expect(first).resolves.toBeNull();
    expect($('modal-dialog-input-wrap').hidden).toBe(true);
    dialogOk();
    await expect(second).resolves.toBe(true);
  });

  it('answers without a pending question only close the dialog', () => {
    expect(() => {
      dialogOk();
      dialogCancel();
    }).not.toThrow();
    expect($('modal-dialog').classList.contains('open')).toBe(false);
  });
});
