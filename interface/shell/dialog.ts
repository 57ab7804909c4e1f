// The shared question dialog in its three forms: confirm, prompt and danger confirm.
import { closeModal, openModal } from './modals';
import { QuestionSlot, type QuestionForm } from './question';

const slot = new QuestionSlot();
let focusTimer: ReturnType<typeof setTimeout> | undefined;

const el = <T extends HTMLElement = HTMLElement>(id: string) => document.getElementById(id) as T | null;

function show(form: QuestionForm, message: unknown, title: string, defaultValue = ''): void {
  const input = el<HTMLInputElement>('modal-dialog-input');
  const titleEl = el('modal-dialog-title');
  const messageEl = el('modal-dialog-message');
  const inputWrap = el('modal-dialog-input-wrap');
  const ok = el('modal-dialog-ok');
  if (titleEl) titleEl.textContent = title;
  if (messageEl) messageEl.textContent = message === null || message === undefined ? '' : String(message);
  if (inputWrap) inputWrap.hidden = form !== 'prompt';
  if (input) input.value = form === 'prompt' ? defaultValue : '';
  if (ok) {
    ok.textContent = form === 'danger' ? 'Удалить' : 'OK';
    ok.classList.toggle('btn-danger', form === 'danger');
  }
  el('modal-dialog-header')?.classList.toggle('danger', form === 'danger');
  openModal('modal-dialog');
  clearTimeout(focusTimer);
  if (form === 'prompt') focusTimer = setTimeout(() => input?.focus(), 100);
}

export function vmdConfirm(message: unknown, title?: string): Promise<boolean> {
  const answer = slot.ask('confirm');
  show('confirm', message, title || 'Подтверждение');
  return answer;
}

export function vmdPrompt(message: unknown, defaultValue?: unknown, title?: string): Promise<string | null> {
  const answer = slot.ask('prompt');
  show('prompt', message, title || 'Ввод', defaultValue === null || defaultValue === undefined ? '' : String(defaultValue));
  return answer;
}

/** The second argument is the window title; the button always reads "Удалить". */
export function vmdConfirmDanger(message: unknown, title?: string): Promise<boolean> {
  const answer = slot.ask('danger');
  show('danger', message, title || 'Удаление');
  return answer;
}

function finish(): void {
  clearTimeout(focusTimer);
  closeModal('modal-dialog');
  el('modal-dialog-ok')?.classList.remove('btn-danger');
  el('modal-dialog-header')?.classList.remove('danger');
}

export function dialogOk(): void {
  const text = el<HTMLInputElement>('modal-dialog-input')?.value ?? '';
  finish();
  slot.ok(text);
}

export function dialogCancel(): void {
  finish();
  slot.cancel();
}

/** Enter in the prompt's field answers OK. */
export function installDialogInputEnter(): void {
  el('modal-dialog-input')?.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' || event.isComposing) return;
    event.preventDefault();
    dialogOk();
  });
}
