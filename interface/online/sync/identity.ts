// The account and installation other online features (live monitoring) present to the servers.
import { syncAccount } from './install';
import { installationId } from './device-id';

export interface SyncIdentity {
  email: string;
  key: string;
  deviceId: string;
}

/** The bound account with this installation's id, or null while no e-mail is bound with a key. */
export async function syncIdentity(): Promise<SyncIdentity | null> {
  const { email, syncKey } = await syncAccount();
  return email && syncKey ? { email, key: syncKey, deviceId: installationId() } : null;
}
