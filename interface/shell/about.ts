// The about window's opening hook: the platform row.
import { onModalOpen } from './modals';
import { getReadablePlatform } from './platform';

export function installAboutWindow(): void {
  onModalOpen('modal-about', () => {
    const row = document.getElementById('about-platform');
    if (row) row.textContent = getReadablePlatform();
  });
}
