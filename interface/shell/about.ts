// The about window's opening hook: the platform row and a silent update check.
import { onModalOpen } from './modals';
import { getReadablePlatform } from './platform';
import { checkForUpdates } from './updates';

export function installAboutWindow(): void {
  onModalOpen('modal-about', () => {
    const row = document.getElementById('about-platform');
    if (row) row.textContent = getReadablePlatform();
    void checkForUpdates(true);
  });
}
