// The start-up sequence and the ready signal at the end of the document load.
import { startupHooks, type StartupHooks } from './hooks';
import { hostBridge, isHostRuntime } from './host';
import { initLinuxClickFallback } from './linux-click';
import { showOnboarding } from './onboarding';
import { getTheme, setTheme } from './theme';

export const ONBOARDING_DELAY_MS = 500;
export const OFFLINE_SCAN_DELAY_MS = 1500;
export const UPDATE_CHECK_DELAY_MS = 4000;

async function step(name: string, run: (() => unknown) | undefined): Promise<void> {
  if (!run) return;
  try {
    await run();
  } catch (error) {
    console.warn(`Start-up step "${name}" failed:`, error);
  }
}

function later(name: string, delay: number, pick: () => (() => unknown) | undefined): void {
  setTimeout(() => void step(name, pick()), delay);
}

/**
 * Steps 1 and 2 run at once; step 3 waits for the host, so what follows may run after the
 * scripts that come after the start-up call. A failing step is logged and the sequence goes on.
 */
export async function initApp(hooks: StartupHooks = startupHooks): Promise<void> {
  initLinuxClickFallback();
  setTheme(getTheme());
  await step('working directory', hooks.prepareWorkingDirectory);
  await step('restore', hooks.restoreWorkingState);
  await step('map view', hooks.restoreMapView);
  await step('sync configuration', hooks.loadSyncConfiguration);
  later('first-run guide', ONBOARDING_DELAY_MS, () => showOnboarding);
  later('offline maps', OFFLINE_SCAN_DELAY_MS, () => hooks.scanOfflineMaps);
  later('update check', UPDATE_CHECK_DELAY_MS, () => hooks.checkForUpdate);
}

/** Marks the end of the document load; inside the host also tells the host (start-up benchmark). */
export function signalReady(): void {
  performance.mark('vmd-ready');
  if (!isHostRuntime()) return;
  try {
    const events = hostBridge()?.events;
    if (typeof events?.emit === 'function') Promise.resolve(events.emit('vmd-ready', {})).catch((e) => console.warn('vmd-ready emit failed:', e));
  } catch (error) {
    console.warn('vmd-ready emit failed:', error);
  }
}
