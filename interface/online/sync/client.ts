// The sync server's HTTP exchange. A network failure throws; every answer, whatever its body,
// comes back with its status so the caller can word it.
import type { SyncConfig } from './config';

export type FetchLike = (url: string, init?: RequestInit) => Promise<Response>;

/** Marks a body that is not JSON (an HTML error page, a cut-off answer). */
export const UNREADABLE = Symbol('unreadable body');

export interface SyncAnswer {
  ok: boolean;
  status: number;
  /** The parsed JSON, or UNREADABLE. */
  body: unknown;
}

export function syncApiUrl(base: string, path: string): string {
  return base.replace(/\/+$/, '') + path;
}

export function syncHeaders(config: SyncConfig): Record<string, string> {
  return { 'X-Sync-Email': config.email, 'X-Sync-Key': config.syncKey };
}

function parseBody(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return UNREADABLE;
  }
}

/** One request; `timeoutMs` bounds the whole exchange, body included. */
export async function syncRequest(fetchImpl: FetchLike, url: string, init: RequestInit, timeoutMs?: number): Promise<SyncAnswer> {
  const abort = timeoutMs === undefined ? null : new AbortController();
  const timer = abort ? setTimeout(() => abort.abort(), timeoutMs) : null;
  try {
    const response = await fetchImpl(url, abort ? { ...init, signal: abort.signal } : init);
    const text = await response.text();
    return { ok: response.ok, status: response.status, body: parseBody(text) };
  } finally {
    if (timer) clearTimeout(timer);
  }
}

/** The `error` text of a body, or null. */
export function bodyError(body: unknown): string | null {
  if (typeof body !== 'object' || body === null || Array.isArray(body)) return null;
  const error = (body as { error?: unknown }).error;
  if (error === undefined || error === null || error === '' || error === false) return null;
  return typeof error === 'string' ? error : JSON.stringify(error);
}
