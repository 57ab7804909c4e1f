// Server sync: the window, the operations and the start-up pull.
export { installSync, loadSyncConfig, startupSyncConfiguration, syncActions } from './install';
export { syncIdentity } from './identity';
export type { SyncIdentity } from './identity';
