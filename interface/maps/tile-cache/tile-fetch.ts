// A tile's bytes, fetched once, for showing and storing the same blob.
//
// In the desktop host every tile goes through the host. Almost no tile service sends the app's
// origin cross-origin permission, and the web view learns that only after its request reached the
// service: trying the web view first would cost a second request for the first tile of every such
// service (and for every tile after a restart of the verdict). The host's own fetch needs no
// permission, so a miss costs exactly one request. Outside the host the web view's own request is
// the only path.
import { fetchTileBlobThroughHost, type TileBytesResult } from '../tile-bytes';
import { isHostRuntime } from '../../shell/host';
import { withImageType } from './mime';

export type FetchedTile =
  | { blob: Blob; source: 'web' | 'host' }
  /**
   * `status`: the service answered, but not with a tile; `refused`: the bytes could not be read
   * (no cross-origin permission outside the host, or no connection); `aborted`: the tile was dropped.
   */
  | { blob: null; reason: 'status' | 'refused' | 'aborted' };

export interface TileFetchEnv {
  fetch(url: string, init: RequestInit): Promise<Response>;
  isHost(): boolean;
  throughHost(url: string, signal?: AbortSignal): Promise<TileBytesResult>;
  warn(...args: unknown[]): void;
}

export function createTileFetcher(env: TileFetchEnv) {
  async function ownRequest(url: string, signal?: AbortSignal): Promise<FetchedTile> {
    try {
      const response = await env.fetch(url, { mode: 'cors', credentials: 'omit', signal });
      if (!response.ok) return { blob: null, reason: 'status' };
      const blob = await response.blob();
      return blob.size > 0 ? { blob: withImageType(blob, url), source: 'web' } : { blob: null, reason: 'status' };
    } catch {
      return { blob: null, reason: signal?.aborted ? 'aborted' : 'refused' };
    }
  }

  async function hostRequest(url: string, signal?: AbortSignal): Promise<FetchedTile> {
    const got = await env.throughHost(url, signal);
    if (got.blob) return { blob: withImageType(got.blob, url), source: 'host' };
    if (signal?.aborted) return { blob: null, reason: 'aborted' };
    env.warn('Native tile cache fetch failed:', got.error);
    return { blob: null, reason: got.answered ? 'status' : 'refused' };
  }

  /** The tile's bytes as an image blob, with where they came from, or why there are none. */
  async function fetchTileBlobForCache(url: string, signal?: AbortSignal): Promise<FetchedTile> {
    if (signal?.aborted) return { blob: null, reason: 'aborted' };
    return env.isHost() ? hostRequest(url, signal) : ownRequest(url, signal);
  }

  return { fetchTileBlobForCache };
}

const fetcher = createTileFetcher({
  fetch: (url, init) => fetch(url, init),
  isHost: isHostRuntime,
  throughHost: fetchTileBlobThroughHost,
  warn: (...args) => console.warn(...args),
});

export const fetchTileBlobForCache = fetcher.fetchTileBlobForCache;
