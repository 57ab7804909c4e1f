import { readFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { fetchServiceJson, routingServiceBase, searchServiceBase } from './service';

describe('search and routing service settings', () => {
  const settings = JSON.parse(readFileSync(path.resolve(__dirname, '../../config/settings.json'), 'utf8'));

  it('the release profile names the public services over HTTPS', () => {
    expect(searchServiceBase(settings.profiles.release)).toBe('https://nominatim.openstreetmap.org');
    expect(routingServiceBase(settings.profiles.release)).toBe('https://router.project-osrm.org');
  });

  it('the test profile points both at loopback', () => {
    for (const base of [searchServiceBase(settings.profiles.test), routingServiceBase(settings.profiles.test)]) {
      expect(base).toMatch(/^http:\/\/127\.0\.0\.1:\d+\//);
    }
  });

  it('an unusable setting gives no address', () => {
    expect(searchServiceBase({ SEARCH_SERVICE: 'ftp://x' })).toBeNull();
    expect(routingServiceBase({})).toBeNull();
  });
});

describe('fetching a service answer', () => {
  /** A fetch that answers `body` at once, or never (until aborted) when body is null. */
  function stubFetch(body: string | null) {
    return vi.fn((_url: string, init: RequestInit) =>
      body !== null
        ? Promise.resolve(new Response(body, { status: 502 }))
        : new Promise<Response>((_, reject) => init.signal!.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')))),
    );
  }

  afterEach(() => {
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  it('reads any status as JSON when the body is JSON, and refuses a body that is not', async () => {
    vi.stubGlobal('fetch', stubFetch('{"code":"NoRoute"}'));
    await expect(fetchServiceJson('http://x/route')).resolves.toEqual({ code: 'NoRoute' });
    vi.stubGlobal('fetch', stubFetch('<html>Bad Gateway</html>'));
    await expect(fetchServiceJson('http://x/route')).rejects.toThrow();
  });

  it('gives up on a service that does not answer, and on the caller\'s abort', async () => {
    vi.useFakeTimers();
    vi.stubGlobal('fetch', stubFetch(null));
    const late = fetchServiceJson('http://x/search', undefined, 20_000);
    const settled = vi.fn();
    late.catch(settled);
    await vi.advanceTimersByTimeAsync(19_999);
    expect(settled).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(settled).toHaveBeenCalled();

    const controller = new AbortController();
    const aborted = fetchServiceJson('http://x/search', controller.signal);
    controller.abort();
    await expect(aborted).rejects.toThrow();
  });
});
