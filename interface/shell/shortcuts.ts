// The keyboard-shortcut help, opened with "?" outside text entry.
const OVERLAY_ID = 'shortcuts-overlay';

export const SHORTCUT_ROWS: ReadonlyArray<readonly [string, string]> = [
  ['H / Пробел', 'Навигация (рука)'],
  ['W', 'Добавить точку'],
  ['T', 'Новый трек'],
  ['R', 'Новый маршрут'],
  ['M', 'Линейка'],
  ['D', 'Выделить область (скачивание)'],
  ['L', 'Слои и карты'],
  ['K', 'Блокировка объектов'],
  ['F', 'Вписать все объекты'],
  ['Delete', 'Удалить выбранный объект'],
  ['Ctrl+Z', 'Отменить'],
  ['Ctrl+S', 'Сохранить GPX'],
  ['ESC', 'Отмена / закрыть'],
  ['?', 'Эта справка'],
];

/** Text fields, text areas and selectors keep their keys. */
export function isTextEntry(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.matches('input, textarea, select') || target.isContentEditable;
}

function element(tag: string, className: string, text?: string): HTMLElement {
  const el = document.createElement(tag);
  el.className = className;
  if (text !== undefined) el.textContent = text;
  return el;
}

export function showShortcutsHelp(): void {
  if (document.getElementById(OVERLAY_ID)) return;
  const overlay = element('div', 'help-overlay shortcuts-overlay');
  overlay.id = OVERLAY_ID;
  const card = element('div', 'shortcuts-card');
  card.setAttribute('role', 'dialog');
  card.appendChild(element('div', 'shortcuts-title', 'Горячие клавиши'));
  for (const [key, description] of SHORTCUT_ROWS) {
    const row = element('div', 'shortcuts-row');
    row.append(element('kbd', 'keycap', key), element('span', 'shortcuts-desc', description));
    card.appendChild(row);
  }
  const close = element('button', 'btn-secondary shortcuts-close', 'Закрыть') as HTMLButtonElement;
  close.type = 'button';
  close.setAttribute('onclick', 'app.closeShortcutsHelp()');
  card.appendChild(close);
  overlay.appendChild(card);
  overlay.addEventListener('click', (event) => {
    if (event.target === overlay) closeShortcutsHelp();
  });
  document.body.appendChild(overlay);
}

export function closeShortcutsHelp(): void {
  document.getElementById(OVERLAY_ID)?.remove();
}

export function installHelpKey(): void {
  document.addEventListener('keydown', (event) => {
    if (event.key !== '?' || isTextEntry(event.target) || isTextEntry(document.activeElement)) return;
    event.preventDefault();
    showShortcutsHelp();
  });
}
