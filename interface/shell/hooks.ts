// Extension points that later subsystems fill in; until then each one reports "nothing there".
import { NO_WORKING_DATA, type WorkingDataCounts } from './onboarding-rule';

export interface ShellHooks {
  /** Counts of the working data (the model registers its lists here). */
  workingDataCounts(): WorkingDataCounts;
  /** The prepared working directory, or null (outside the host, or not prepared). */
  workingDirectory(): string | null;
  /** Writes the state snapshot at once ("Сохранить" in the settings window). */
  saveSnapshot(): void;
}

export const shellHooks: ShellHooks = {
  workingDataCounts: () => NO_WORKING_DATA,
  workingDirectory: () => null,
  saveSnapshot: () => {},
};

export function setShellHooks(hooks: Partial<ShellHooks>): void {
  Object.assign(shellHooks, hooks);
}

/** The steps of the start-up sequence that belong to later subsystems, in their order. */
export interface StartupHooks {
  /** Step 3: create or find the working directory; awaited (waits for the host). */
  prepareWorkingDirectory?: () => unknown;
  /** Step 4: restore the working state from the state file or the stored snapshot; awaited. */
  restoreWorkingState?: () => unknown;
  /** Step 5: restore the remembered map view and start remembering it. */
  restoreMapView?: () => unknown;
  /** Step 6: load the sync configuration and schedule the silent pull. */
  loadSyncConfiguration?: () => unknown;
  /** Step 8, 1.5 s later: scan the offline maps folder. */
  scanOfflineMaps?: () => unknown;
  /** Step 9, 4 s later: the automatic update check. */
  checkForUpdate?: () => unknown;
}

export const startupHooks: StartupHooks = {};

export function setStartupHooks(hooks: StartupHooks): void {
  Object.assign(startupHooks, hooks);
}
