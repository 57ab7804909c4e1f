// The clear-data window ("🗑" in the toolbar): the counts line, one checkbox per item, "Все" and
// "Снять", the delete button with the number of checked items, and the deletion itself.
import { closeModal, openModal } from '../shell/modals';
import { showToast } from '../shell/toast';
import { clearDataCounts, clearDataItems, deleteButtonText, deleteClearDataItems, hasAnyData } from '../model';
import { saveState } from './persistence';

export const CLEAR_MODAL_ID = 'modal-clear-confirm';

function el(id: string): HTMLElement | null {
  return document.getElementById(id);
}

function checkboxes(): HTMLInputElement[] {
  return [...(el('clear-confirm-list')?.querySelectorAll<HTMLInputElement>('input[type="checkbox"][data-key]') ?? [])];
}

function renderCounts(target: HTMLElement): void {
  const counts = clearDataCounts();
  const parts: [string, number][] = [
    ['Точек: ', counts.waypoints],
    [' · Треков: ', counts.tracks],
    [' · Маршрутов: ', counts.routes],
    [' · GPX: ', counts.gpxFiles],
  ];
  target.replaceChildren();
  for (const [label, value] of parts) {
    const bold = document.createElement('b');
    bold.textContent = String(value);
    target.append(label, bold);
  }
}

function renderList(target: HTMLElement): void {
  target.replaceChildren();
  const items = clearDataItems();
  if (items.length === 0) {
    const empty = document.createElement('div');
    empty.className = 'clear-empty';
    empty.textContent = 'Нет данных для удаления';
    target.append(empty);
    return;
  }
  for (const item of items) {
    const row = document.createElement('label');
    row.className = 'clear-item';
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.checked = true;
    box.dataset.key = item.key;
    box.addEventListener('change', updateClearConfirmCount);
    const text = document.createElement('span');
    const title = document.createElement('div');
    title.className = 'clear-item-title';
    title.textContent = item.title;
    const detail = document.createElement('div');
    detail.className = 'clear-item-detail';
    detail.textContent = item.detail;
    text.append(title, detail);
    row.append(box, text);
    target.append(row);
  }
}

/** Keeps the delete button's text and state in step with the checked items. */
export function updateClearConfirmCount(): void {
  const button = el('clear-confirm-delete') as HTMLButtonElement | null;
  if (!button) return;
  const checked = checkboxes().filter((b) => b.checked).length;
  button.textContent = deleteButtonText(checked);
  button.disabled = checked === 0;
}

/** "Все" (true) and "Снять" (false). */
export function setClearConfirmChecks(checked: boolean): void {
  for (const box of checkboxes()) box.checked = checked === true;
  updateClearConfirmCount();
}

export function showClearConfirm(): void {
  if (!hasAnyData()) {
    showToast('Карта уже пуста');
    return;
  }
  const counts = el('clear-confirm-counts');
  const list = el('clear-confirm-list');
  if (counts) renderCounts(counts);
  if (list) renderList(list);
  updateClearConfirmCount();
  openModal(CLEAR_MODAL_ID);
}

export function clearSelectedDataConfirmed(): void {
  const keys = checkboxes()
    .filter((b) => b.checked)
    .map((b) => b.dataset.key ?? '');
  if (keys.length === 0) {
    showToast('Ничего не выбрано');
    return;
  }
  const removed = deleteClearDataItems(keys);
  saveState();
  closeModal(CLEAR_MODAL_ID);
  showToast(`🗑 Удалено: ${removed}`);
}
