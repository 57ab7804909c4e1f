// Who this installation is on the live server: the sync account's e-mail and key and the
// installation id. The sync subsystem provides them; until it registers its source there is no
// account, and every live action but the device poll is refused.

export interface LiveIdentity {
  email: string;
  key: string;
  deviceId: string;
}

let source: () => Promise<LiveIdentity | null> = async () => null;

export function setLiveIdentitySource(read: () => Promise<LiveIdentity | null>): void {
  source = read;
}

/** The identity, or null unless both the e-mail and the key are non-empty. */
export async function liveIdentity(): Promise<LiveIdentity | null> {
  let id: LiveIdentity | null = null;
  try {
    id = await source();
  } catch (error) {
    console.warn('Live identity unavailable:', error);
  }
  return id && id.email.trim() && id.key.trim() ? id : null;
}

export function liveAuthHeaders(id: LiveIdentity, json = false): Record<string, string> {
  const headers: Record<string, string> = { 'X-Sync-Email': id.email, 'X-Sync-Key': id.key };
  if (json) headers['Content-Type'] = 'application/json';
  return headers;
}
