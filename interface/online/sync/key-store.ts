// Where the sync key lives: the desktop's secret service, through the host. Outside the host
// there is none, and the caller keeps the key for the run only.
import { hostInvoke, isHostRuntime } from '../../shell/host';

export interface KeyStore {
  /** The stored key, or null when none is stored. Throws when there is no secret service. */
  load(): Promise<string | null>;
  /** Throws when there is no secret service. */
  store(key: string): Promise<void>;
}

export const NO_SECRET_SERVICE = 'no secret service outside the desktop host';

export const hostKeyStore: KeyStore = {
  async load() {
    if (!isHostRuntime()) throw new Error(NO_SECRET_SERVICE);
    const key = await hostInvoke<unknown>('load_sync_key');
    return typeof key === 'string' && key !== '' ? key : null;
  },
  async store(key) {
    if (!isHostRuntime()) throw new Error(NO_SECRET_SERVICE);
    await hostInvoke('store_sync_key', { key });
  },
};
