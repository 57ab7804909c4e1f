// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { createTileFetcher } from './tile-fetch';

const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47]);

/** A tile service as the web view and the host see it, counting the requests that reach it. */
function service(opts: { cors: boolean; up?: boolean; status?: number; host?: boolean; hostBlobType?: string }) {
  const reached: string[] = [];
  const own: string[] = [];
  const viaHost: string[] = [];
  const up = opts.up ?? true;
  const fetcher = createTileFetcher({
    isHost: () => opts.host ?? true,
    fetch: async (url, init) => {
      own.push(url);
      await Promise.resolve();
      if (init.signal?.aborted) throw new DOMException('aborted', 'AbortError');
      if (!up) throw new TypeError('Load failed');
      reached.push(url);
      // The request reached the service; without its permission the web view refuses the answer.
      if (!opts.cors) throw new TypeError('Load failed');
      return new Response(opts.status && opts.status >= 400 ? 'no' : PNG, { status: opts.status ?? 200, headers: { 'content-type': 'image/png' } });
    },
    throughHost: async (url, signal) => {
      viaHost.push(url);
      await Promise.resolve();
      if (signal?.aborted) return { blob: null, error: 'aborted' };
      if (!up) return { blob: null, error: 'Request failed: Connection refused' };
      reached.push(url);
      if (opts.status && opts.status >= 400) return { blob: null, error: `HTTP status ${opts.status}`, answered: true };
      return { blob: new Blob([PNG], { type: opts.hostBlobType ?? 'image/png' }) };
    },
    warn: () => {},
  });
  return { fetcher, reached, own, viaHost };
}

const urls = Array.from({ length: 12 }, (_, i) => `http://tiles.test:8080/osm/10/${i}/7.png`);

describe('one request per tile', () => {
  it.each([
    ['sends the app cross-origin permission', true],
    ['sends no such permission', false],
  ])('in the host a service that %s is asked once per tile, by the host', async (_what, cors) => {
    const s = service({ cors });
    const got = await Promise.all(urls.map((u) => s.fetcher.fetchTileBlobForCache(u)));
    expect(got.every((g) => g.blob && g.source === 'host')).toBe(true);
    expect(s.reached).toEqual(urls);
    expect(s.own).toEqual([]);
  });

  it('outside the host the web view asks once per tile', async () => {
    const s = service({ cors: true, host: false });
    const got = await Promise.all(urls.map((u) => s.fetcher.fetchTileBlobForCache(u)));
    expect(got.every((g) => g.blob && g.source === 'web')).toBe(true);
    expect(s.reached).toEqual(urls);
    expect(s.viaHost).toEqual([]);
  });

  it('bytes from the host without an image type take the type of the address', async () => {
    const s = service({ cors: false, hostBlobType: '' });
    const got = await s.fetcher.fetchTileBlobForCache('http://t.test/1/2/3.JPG?v=2');
    expect(got.blob?.type).toBe('image/jpeg');
  });
});

describe('no tile', () => {
  it.each([
    ['in the host', true],
    ['outside the host', false],
  ])('a service that answers an error status %s gives "status", so no image element asks again', async (_what, host) => {
    const s = service({ cors: true, status: 404, host });
    expect(await s.fetcher.fetchTileBlobForCache(urls[0])).toEqual({ blob: null, reason: 'status' });
    expect(s.reached).toEqual([urls[0]]);
  });

  it.each([
    ['an unreachable service in the host', { cors: true, up: false }],
    ['a service without permission outside the host', { cors: false, host: false }],
  ])('%s is refused and left to the image element', async (_what, opts) => {
    const s = service(opts);
    expect(await s.fetcher.fetchTileBlobForCache(urls[0])).toEqual({ blob: null, reason: 'refused' });
  });

  it('a dropped tile stops without a request', async () => {
    const s = service({ cors: false });
    const controller = new AbortController();
    controller.abort();
    expect(await s.fetcher.fetchTileBlobForCache(urls[0], controller.signal)).toEqual({ blob: null, reason: 'aborted' });
    expect(s.reached).toEqual([]);
  });

  it('a tile dropped while the host fetches it ends as dropped', async () => {
    const s = service({ cors: false });
    const controller = new AbortController();
    const pending = s.fetcher.fetchTileBlobForCache(urls[0], controller.signal);
    controller.abort();
    expect(await pending).toEqual({ blob: null, reason: 'aborted' });
  });
});
