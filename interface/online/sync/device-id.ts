// The identifier of this installation, made once and kept; the server counts devices by it.
import { readStored, writeStored } from '../../shell/storage';

export const DEVICE_ID_KEY = 'vmd-device-id';

export function installationId(): string {
  const held = readStored(DEVICE_ID_KEY);
  if (held) return held;
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  const id = `desktop-${Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('')}`;
  writeStored(DEVICE_ID_KEY, id);
  return id;
}
