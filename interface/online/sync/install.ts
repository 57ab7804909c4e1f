// Wires the sync operations to the window, the model, the workspace and the start-up.
import { applyState, collectState, importedGpxFiles, routes, tracks, waypoints } from '../../model';
import { MAP_SETTINGS } from '../../maps/settings';
import { vmdConfirm } from '../../shell/dialog';
import { onModalOpen, openModal } from '../../shell/modals';
import { readStored, writeStored } from '../../shell/storage';
import { showToast } from '../../shell/toast';
import { saveState } from '../../workspace';
import { SYNC_EMAIL_KEY, SyncConfiguration } from './config';
import { createDeletionTracker } from './deletion-tracker';
import { installationId } from './device-id';
import { hostKeyStore } from './key-store';
import type { Loose } from './loose';
import { checkSyncServerInfo, registerSyncEmail, syncPull, syncPush, testSync, type SyncEnv } from './operations';
import { serverHostName } from './texts';
import { fillSyncEmail, showSyncServer, syncWindowView, updateSyncCounts } from './window';
import { writeSyncFiles } from './write-files';

export const CONFIG_LOAD_DELAY_MS = 100;
export const SILENT_PULL_DELAY_MS = 2000;

const config = new SyncConfiguration({
  storage: { read: readStored, write: writeStored },
  keys: hostKeyStore,
  warn: (message) => showToast(message),
});
const deletions = createDeletionTracker();

const env: SyncEnv = {
  fetch: (url, init) => fetch(url, init),
  server: MAP_SETTINGS.syncServer,
  config,
  view: syncWindowView,
  deletions,
  deviceId: installationId,
  now: () => new Date(),
  collectState: () => collectState() as unknown as Loose,
  applyState,
  saveState: () => void saveState(),
  writeSyncFiles: async (state, kinds) => void (await writeSyncFiles(state, kinds)),
  confirm: (message) => vmdConfirm(message),
  toast: (message) => showToast(message),
  rememberEmail: (email) => writeStored(SYNC_EMAIL_KEY, email),
};

// One operation at a time: a pull applies a whole state, so it must not interleave with a push
// reading one, or with the start-up pull.
let queue: Promise<unknown> = Promise.resolve();
function serial(op: () => Promise<void>): Promise<void> {
  const run = queue.then(async () => {
    await loadSyncConfig();
    await op();
  });
  queue = run.catch((error) => console.warn('Sync operation failed:', error));
  return run;
}

/** The configuration once it is loaded (the key may come from the secret service). */
export async function syncAccount(): Promise<{ email: string; syncKey: string }> {
  await config.load();
  return config.get();
}

export async function loadSyncConfig(): Promise<void> {
  await config.load();
  fillSyncEmail(config.get().email);
}

function refreshCounts(): void {
  updateSyncCounts({
    waypoints: waypoints.length,
    tracks: tracks.filter((t) => !t.isNew).length,
    routes: routes.length,
    gpx: importedGpxFiles.length,
  });
}

export function installSync(): void {
  deletions.install();
  showSyncServer(serverHostName(env.server));
  onModalOpen('modal-sync', () => {
    refreshCounts();
    fillSyncEmail(readStored(SYNC_EMAIL_KEY) ?? '');
    void loadSyncConfig().then(() => checkSyncServerInfo(env));
  });
  setTimeout(() => void loadSyncConfig(), CONFIG_LOAD_DELAY_MS);
}

/** The start-up step: the configuration, then the silent pull 2 s later. */
export async function startupSyncConfiguration(): Promise<void> {
  await loadSyncConfig();
  setTimeout(() => void serial(() => syncPull(env, true)), SILENT_PULL_DELAY_MS);
}

export const syncActions = {
  openSyncModal: () => openModal('modal-sync'),
  registerSyncEmail: () => serial(() => registerSyncEmail(env)),
  testSync: () => serial(() => testSync(env)),
  syncPush: () => serial(() => syncPush(env)),
  syncPull: () => serial(() => syncPull(env, false)),
  /** Automation: the deletions a pull honours until the next push. */
  getSyncDeletions: () => deletions.list().map((d) => ({ ...d })),
};
