// Toolbar behaviour owned by the shell: the server button, and the answer of operations not built.
import { showToast } from './toast';

export const NOT_READY_MESSAGE = 'В разработке';

/** Operations whose subsystem has not arrived yet say so instead of doing nothing. */
export function notReady(): void {
  showToast(NOT_READY_MESSAGE);
}

export function showServerNotice(): void {
  showToast('Сервер — в разработке');
}
