// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { createTileFetcher } from './tile-fetch';

const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47]);

/** A tile service as the web view sees it, counting the requests that reach it. */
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
    throughHost: async (url) => {
      viaHost.push(url);
      await Promise.resolve();
      if (!up) return { blob: null, error: 'Request failed: Connection refused' };
      reached.push(url);
      return { blob: new Blob([PNG], { type: opts.hostBlobType ?? 'image/png' }) };
    },
    warn: () => {},
  });
  return { fetcher, reached, own, viaHost };
}

const urls = Array.from({ length: 12 }, (_, i) => `http://tiles.test:8080/osm/10/${i}/7.png`);

describe('one request per tile', () => {
  it('a service that permits the app reads every tile in the web view once', async () => {
    const s = service({ cors: true });
    const got = await Promise.all(urls.map((u) => s.fetcher.fetchTileBlobForCache(u)));
    expect(got.every((g) => g.blob && g.source === 'web')).toBe(true);
    expect(s.reached).toEqual(urls);
    expect(s.viaHost).toEqual([]);
  });

  it('a service without that permission costs its first tile a refused request; every later tile goes to the host once', async () => {
    const s = service({ cors: false });
    const got = await Promise.all(urls.map((u) => s.fetcher.fetchTileBlobForCache(u)));
    expect(got.every((g) => g.blob && g.source === 'host')).toBe(true);
    expect(s.own).toEqual([urls[0]]);
    expect(s.viaHost.sort()).toEqual([...urls].sort());
    const more = 'http://tiles.test:8080/osm/10/99/7.png';
    await s.fetcher.fetchTileBlobForCache(more);
    expect(s.reached.filter((u) => u === more)).toHaveLength(1);
    expect(s.reached).toHaveLength(urls.length + 2);
  });

  it('bytes from the host without an image type take the type of the address', async () => {
    const s = service({ cors: false, hostBlobType: '' });
    const got = await s.fetcher.fetchTileBlobForCache('http://t.test/1/2/3.JPG?v=2');
    expect(got.blob?.type).toBe('image/jpeg');
  });
});

describe('no tile', () => {
  it('a service that answers an error status is not asked again through the host', async () => {
    const s = service({ cors: true, status: 404 });
    expect(await s.fetcher.fetchTileBlobForCache(urls[0])).toEqual({ blob: null, reason: 'status' });
    expect(s.viaHost).toEqual([]);
  });

  it('an unreachable service gives no verdict, so the next tile asks the web view again', async () => {
    const s = service({ cors: true, up: false });
    expect(await s.fetcher.fetchTileBlobForCache(urls[0])).toEqual({ blob: null, reason: 'refused' });
    expect(await s.fetcher.fetchTileBlobForCache(urls[1])).toEqual({ blob: null, reason: 'refused' });
    expect(s.own).toEqual([urls[0], urls[1]]);
    expect(s.fetcher.verdictOf(urls[0])).toBeNull();
  });

  it('outside the host a refused tile is left to the image element', async () => {
    const s = service({ cors: false, host: false });
    expect(await s.fetcher.fetchTileBlobForCache(urls[0])).toEqual({ blob: null, reason: 'refused' });
    expect(s.viaHost).toEqual([]);
  });

  it('a dropped tile stops without a request to the host', async () => {
    const s = service({ cors: false });
    const controller = new AbortController();
    const pending = s.fetcher.fetchTileBlobForCache(urls[0], controller.signal);
    controller.abort();
    expect(await pending).toEqual({ blob: null, reason: 'aborted' });
    expect(s.viaHost).toEqual([]);
  });
});
