// Toolbar behaviour owned by the shell: the search box's clear mark and the server button.
import { showToast } from './toast';

export const NOT_READY_MESSAGE = 'В разработке';

/** Operations whose subsystem has not arrived yet say so instead of doing nothing. */
export function notReady(): void {
  showToast(NOT_READY_MESSAGE);
}

export function showServerNotice(): void {
  showToast('Сервер — в разработке');
}

/** The clear mark is shown exactly while the search box has text. */
export function updateSearchClear(): void {
  const input = document.getElementById('search-input') as HTMLInputElement | null;
  const clear = document.getElementById('search-clear');
  if (input && clear) clear.hidden = input.value === '';
}

export function clearSearch(): void {
  const input = document.getElementById('search-input') as HTMLInputElement | null;
  if (input) input.value = '';
  document.getElementById('search-results')?.replaceChildren();
  updateSearchClear();
}
