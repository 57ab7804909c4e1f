// The bytes of one online tile fetched by the desktop host: for tile services that send the app's
// origin no cross-origin permission. The host answers on its own scheme, so the bytes arrive as a
// response body (no JSON array of numbers) and only when they are an image.
import { isHostRuntime } from '../shell/host';
import { errorText } from '../shell/error-text';

export const HOST_TILE_BYTES_PATH = '/tile-bytes';

export function hostTileBytesAddress(url: string): string {
  return `${HOST_TILE_BYTES_PATH}?url=${encodeURIComponent(url)}`;
}

export interface TileBytesResult {
  blob: Blob | null;
  /** The host's reason when no blob came back. */
  error?: string;
  /** The service answered, but with no tile: asking it again (say, by an image element) gives the same. */
  answered?: boolean;
}

/** The tile as an image blob through the host; `blob` null outside the host or on any failure. */
export async function fetchTileBlobThroughHost(url: string, signal?: AbortSignal): Promise<TileBytesResult> {
  if (!isHostRuntime()) return { blob: null, error: 'no host' };
  try {
    // Every address is its own; the engine need not keep the answers.
    const response = await fetch(hostTileBytesAddress(url), { signal, cache: 'no-store' });
    if (!response.ok) {
      return { blob: null, error: (await response.text()) || `HTTP ${response.status}`, answered: response.status === 404 };
    }
    const blob = await response.blob();
    return blob.size > 0 ? { blob } : { blob: null, error: 'empty' };
  } catch (e) {
    return { blob: null, error: errorText(e) };
  }
}
