// The two public services of the online tools (place search, road routing): their base addresses
// from the build settings and the one way an answer is fetched and read.
import { resolveServiceBase, WEB_BASE_DEFAULTS } from '../maps/service-base';
import { BUILD } from '../shell/build-info';

/** Base address of the place search service, or null when the setting is unusable. */
export function searchServiceBase(settings: Record<string, unknown> = BUILD.settings): string | null {
  return resolveServiceBase(settings.SEARCH_SERVICE, WEB_BASE_DEFAULTS);
}

/** Base address of the road routing service, or null when the setting is unusable. */
export function routingServiceBase(settings: Record<string, unknown> = BUILD.settings): string | null {
  return resolveServiceBase(settings.ROUTING_SERVICE, WEB_BASE_DEFAULTS);
}

/** A service that has not answered by then counts as failed, so no window waits for ever. */
export const SERVICE_TIMEOUT_MS = 20_000;

/**
 * GET an address and read the answer as JSON. The HTTP status is not examined: what decides is
 * whether the body reads as JSON. Rejects on a network failure, on the caller's abort, after the
 * time-out and on a body that is not JSON. No credentials and no headers beyond `Accept`: both
 * services answer any origin, and another header would cost a preflight. The identifying agent
 * the search service asks for is the web view's own (the host names the product and version).
 */
export async function fetchServiceJson(url: string, signal?: AbortSignal, timeoutMs = SERVICE_TIMEOUT_MS): Promise<unknown> {
  const controller = new AbortController();
  const abort = () => controller.abort();
  if (signal?.aborted) abort();
  signal?.addEventListener('abort', abort);
  const timer = setTimeout(abort, timeoutMs);
  try {
    const response = await fetch(url, { signal: controller.signal, credentials: 'omit', headers: { Accept: 'application/json' } });
    const text = await response.text();
    return JSON.parse(text) as unknown;
  } finally {
    clearTimeout(timer);
    signal?.removeEventListener('abort', abort);
  }
}
