// Requests to the live server. An answer is read as JSON when it parses; an HTML error page or a
// cut body reads as no body, so callers only ever see a status and an optional value.
import { MAP_SETTINGS } from '../../maps/settings';
import { liveAuthHeaders, type LiveIdentity } from './identity';

export const LIVE_API = '/api/live2/devices';
export const LIVE_FAVORITES_API = '/api/live2/favorites';
export const LIVE_MY_DEVICES_API = '/api/live2/my-devices';
export const LIVE_STATUS_API = '/api/live2/status';
export const LIVE_DEVICE_TIMEOUT_MS = 5000;

export interface LiveAnswer {
  status: number;
  /** HTTP success. */
  ok: boolean;
  body: unknown;
  /** The body as text (GPX data is no JSON). */
  text: string;
  /** Time spent reading the JSON (the benchmark reports it). */
  parseMs: number;
}

export interface LiveRequest {
  method?: 'GET' | 'PUT' | 'POST' | 'DELETE';
  identity?: LiveIdentity;
  body?: unknown;
  timeoutMs?: number;
}

export function liveApiUrl(path: string): string | null {
  return MAP_SETTINGS.liveApiBase ? `${MAP_SETTINGS.liveApiBase}${path}` : null;
}

/** Rejects on a network failure, a time-out or a missing live server setting. */
export async function liveRequest(path: string, request: LiveRequest = {}): Promise<LiveAnswer> {
  const url = liveApiUrl(path);
  if (!url) throw new Error('no live server in this build');
  const hasBody = request.body !== undefined;
  const init: RequestInit = {
    method: request.method ?? 'GET',
    headers: request.identity ? liveAuthHeaders(request.identity, hasBody) : hasBody ? { 'Content-Type': 'application/json' } : {},
    cache: 'no-store',
  };
  if (hasBody) init.body = JSON.stringify(request.body);
  if (request.timeoutMs) init.signal = AbortSignal.timeout(request.timeoutMs);
  const response = await fetch(url, init);
  const text = await response.text();
  let body: unknown = undefined;
  const t0 = performance.now();
  try {
    body = text ? JSON.parse(text) : undefined;
  } catch {
    body = undefined;
  }
  return { status: response.status, ok: response.ok, body, text, parseMs: performance.now() - t0 };
}

export function answerFlag(body: unknown, name: string): unknown {
  return body !== null && typeof body === 'object' ? (body as Record<string, unknown>)[name] : undefined;
}
