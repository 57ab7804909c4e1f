// A tile's bytes, fetched once, for showing and storing the same blob.
//
// The web view's own request comes first: it shares the engine's connections. A service that sends
// the app's origin no cross-origin permission refuses it, but only after the request reached the
// service, so asking the host after every refusal would cost two requests per tile. Hence one
// verdict per service (scheme, host and port) and run: the first tile asks the web view (the other
// tiles of that service wait for the answer); a refusal that the host then serves marks the
// service, and its later tiles go to the host at once.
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

type Verdict = 'web' | 'host';

function serviceOf(url: string): string {
  try {
    return new URL(url).origin;
  } catch {
    return url;
  }
}

export function createTileFetcher(env: TileFetchEnv) {
  const verdicts = new Map<string, Verdict>();
  const probes = new Map<string, Promise<unknown>>();

  async function ownRequest(url: string, signal?: AbortSignal): Promise<FetchedTile | 'failed'> {
    try {
      const response = await env.fetch(url, { mode: 'cors', credentials: 'omit', signal });
      if (!response.ok) return { blob: null, reason: 'status' };
      const blob = await response.blob();
      return blob.size > 0 ? { blob: withImageType(blob, url), source: 'web' } : { blob: null, reason: 'status' };
    } catch {
      return signal?.aborted ? { blob: null, reason: 'aborted' } : 'failed';
    }
  }

  async function hostRequest(url: string, signal?: AbortSignal): Promise<FetchedTile> {
    const got = await env.throughHost(url, signal);
    if (got.blob) return { blob: withImageType(got.blob, url), source: 'host' };
    if (signal?.aborted) return { blob: null, reason: 'aborted' };
    env.warn('Native tile cache fetch failed:', got.error);
    return { blob: null, reason: 'refused' };
  }

  /** The web view first; a refusal goes to the host, and the verdict is kept for the service. */
  async function probe(service: string, url: string, signal?: AbortSignal): Promise<FetchedTile> {
    const own = await ownRequest(url, signal);
    if (own !== 'failed') {
      if (own.blob || own.reason === 'status') verdicts.set(service, 'web');
      return own;
    }
    if (!env.isHost()) return { blob: null, reason: 'refused' };
    const viaHost = await hostRequest(url, signal);
    // Only a tile the host could get proves that the service is reachable and merely refuses the web view.
    if (viaHost.blob) verdicts.set(service, 'host');
    return viaHost;
  }

  /** The tile's bytes as an image blob, with where they came from, or why there are none. */
  async function fetchTileBlobForCache(url: string, signal?: AbortSignal): Promise<FetchedTile> {
    const service = serviceOf(url);
    for (;;) {
      if (signal?.aborted) return { blob: null, reason: 'aborted' };
      const verdict = verdicts.get(service);
      if (verdict === 'host') {
        if (env.isHost()) return hostRequest(url, signal);
        verdicts.delete(service);
        continue;
      }
      if (verdict === 'web') {
        const own = await ownRequest(url, signal);
        if (own !== 'failed') return own;
        // The service withdrew its permission, or the connection is gone: the host tells which.
        if (verdicts.get(service) === 'web') verdicts.delete(service);
        if (!env.isHost()) return { blob: null, reason: 'refused' };
        const viaHost = await hostRequest(url, signal);
        if (viaHost.blob) verdicts.set(service, 'host');
        return viaHost;
      }
      const pending = probes.get(service);
      if (pending) {
        await pending;
        continue;
      }
      const run = probe(service, url, signal);
      const settled = run.catch(() => undefined).finally(() => probes.delete(service));
      probes.set(service, settled);
      return run;
    }
  }

  return { fetchTileBlobForCache, verdictOf: (url: string) => verdicts.get(serviceOf(url)) ?? null, reset: () => verdicts.clear() };
}

const fetcher = createTileFetcher({
  fetch: (url, init) => fetch(url, init),
  isHost: isHostRuntime,
  throughHost: fetchTileBlobThroughHost,
  warn: (...args) => console.warn(...args),
});

export const fetchTileBlobForCache = fetcher.fetchTileBlobForCache;
export const tileServiceVerdict = fetcher.verdictOf;
