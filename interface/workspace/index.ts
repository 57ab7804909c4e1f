// The workspace's public surface: where the working state lives between runs (local storage,
// the working directory's session file, the remembered map view), the autosave timers, the
// working-data counts the shell asks for, and the clear-data window.

export {
  FILE_SAVE_INTERVAL_MS,
  installSnapshotAutosave,
  installStateFileAutosave,
  isStateRestored,
  loadStateFromFile,
  LOCAL_SAVE_INTERVAL_MS,
  MAP_VIEW_KEY,
  readMapViewRecord,
  restoreMapView,
  restoreState,
  restoreWorkingState,
  saveState,
  SAVE_SOON_DELAY_MS,
  saveStateSoon,
  saveStateToFile,
  SESSION_RESTORED_MESSAGE,
  STATE_KEY,
  whenStateComplete,
} from './persistence';
export type { MapViewRecord } from './persistence';
export {
  getWorkingDirectory,
  initWorkingDirectory,
  installWorkingDirectoryHooks,
  SESSION_FILE_NAME,
  sessionFilePath,
  WORKDIR_NAME,
  WORKDIR_SUBFOLDERS,
} from './workdir';
export { installWorkspaceShellHooks, workingDataCounts } from './shell-link';
export { stateRouteAvailable, writeStateText } from './state-route';
export { clearSelectedDataConfirmed, setClearConfirmChecks, showClearConfirm, updateClearConfirmCount } from './clear-dialog';
