// The map cards of "Мои карты": one per file, redrawn whole after every change. File names are
// inserted as text; the inline actions read the name from the card's attribute.
import { element } from '../../shell/element';

export interface OfflineCard {
  name: string;
  size: string;
  active: boolean;
}

const SWITCH_ON = '✓ Вкл';
const SWITCH_OFF = '◯ Выкл';

export function setSwitchLook(button: HTMLElement | null | undefined, on: boolean): void {
  if (!button) return;
  button.textContent = on ? SWITCH_ON : SWITCH_OFF;
  button.classList.toggle('active', on);
}

function card(info: OfflineCard): HTMLElement {
  const row = element('div', 'offline-card');
  row.dataset.map = info.name;
  const icon = element('span', 'offline-card-icon', '🗺');
  const text = element('div', 'offline-card-text');
  const name = element('div', 'offline-card-name', info.name);
  name.title = info.name;
  text.append(name, element('div', 'offline-card-size', info.size));
  const toggle = element('button', 'offline-card-btn offline-card-switch');
  toggle.type = 'button';
  toggle.setAttribute('onclick', "app.toggleOfflineMap(this.closest('.offline-card').dataset.map, this)");
  setSwitchLook(toggle, info.active);
  const remove = element('button', 'offline-card-btn offline-card-delete', '🗑');
  remove.type = 'button';
  remove.title = 'Удалить';
  remove.setAttribute('onclick', "app.deleteOfflineMap(this.closest('.offline-card').dataset.map)");
  row.append(icon, text, toggle, remove);
  return row;
}

/** Replaces the list; with no cards the empty box shows instead. */
export function renderOfflineCards(cards: readonly OfflineCard[]): void {
  const list = document.getElementById('offline-maps-list');
  const empty = document.getElementById('offline-maps-empty');
  list?.replaceChildren(...cards.map(card));
  if (empty) empty.hidden = cards.length > 0;
}

/** The switch of a listed map, or null when it is not listed. */
export function cardSwitch(name: string): HTMLElement | null {
  for (const row of document.querySelectorAll<HTMLElement>('#offline-maps-list .offline-card')) {
    if (row.dataset.map === name) return row.querySelector<HTMLElement>('.offline-card-switch');
  }
  return null;
}
