// The settings window: reading and applying its values, the slider texts, the working folder,
// and its two buttons.
import type { SnapshotSettingsHooks } from '../model';
import { hostBridge } from './host';
import { shellHooks } from './hooks';
import { closeModal, onModalOpen } from './modals';
import {
  SETTING_CONTROLS,
  controlWritesFor,
  settingForControlId,
  settingsFromControls,
  sliderValueText,
  type ControlSetting,
  type DisplaySettings,
} from './settings-values';
import { getTheme, setTheme } from './theme';
import { showToast } from './toast';

function control(id: string): HTMLInputElement | null {
  return document.getElementById(id) as HTMLInputElement | null;
}

function showValueText(key: ControlSetting, value: string): void {
  const text = sliderValueText(key, value);
  const target = document.getElementById(`${SETTING_CONTROLS[key].id}-value`);
  if (text !== null && target) target.textContent = text;
}

/** The display settings as the controls show them (defaults for missing controls). */
export function readSettingsValues(): DisplaySettings {
  const texts: Partial<Record<ControlSetting, string | undefined>> = {};
  for (const key of Object.keys(SETTING_CONTROLS) as ControlSetting[]) texts[key] = control(SETTING_CONTROLS[key].id)?.value;
  return settingsFromControls(texts, getTheme());
}

/** Puts a stored settings object into the controls; absent or unusable values are left alone. */
export function applySettingsValues(settings: unknown): void {
  for (const { key, id, value } of controlWritesFor(settings)) {
    const input = control(id);
    if (!input) continue;
    input.value = value;
    showValueText(key, input.value); // the slider may have clamped the value to its range
  }
  const theme = (settings as { theme?: unknown } | null)?.theme;
  if (theme === 'dark' || theme === 'light') setTheme(theme);
}

/** Keeps the text beside a slider in step while it moves. */
/** The settings window's part in the snapshot, installed by the start-up. */
export const snapshotSettings: SnapshotSettingsHooks = { read: readSettingsValues, apply: applySettingsValues };

export function updateSettingValueText(input: HTMLInputElement): void {
  const key = settingForControlId(input.id);
  if (key) showValueText(key, input.value);
}

export async function openWorkDir(): Promise<void> {
  const dir = shellHooks.workingDirectory();
  const opener = hostBridge()?.opener;
  if (!dir || !hostBridge()) {
    showToast('Папка недоступна');
    return;
  }
  const open = opener?.openPath ?? opener?.open;
  if (typeof open !== 'function') {
    showToast('Плагин opener недоступен');
    return;
  }
  try {
    await open.call(opener, dir);
  } catch (error) {
    console.warn('Opening the working folder failed:', error);
    showToast('Не удалось открыть папку');
  }
}

export function saveSettingsWindow(): void {
  closeModal('modal-settings');
  try {
    shellHooks.saveSnapshot();
  } catch (error) {
    console.warn('Save state failed:', error);
  }
  showToast('Настройки сохранены');
}

export function installSettingsWindow(): void {
  onModalOpen('modal-settings', () => {
    const selector = document.getElementById('setting-theme') as HTMLSelectElement | null;
    if (selector) selector.value = getTheme();
    const path = document.getElementById('setting-workdir-path');
    if (path) path.textContent = shellHooks.workingDirectory() || 'Не инициализирована';
  });
}
