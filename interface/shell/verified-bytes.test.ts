import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { loadVerifiedBytes } from './verified-bytes';

const wasm = readFileSync(createRequire(import.meta.url).resolve('sql.js/dist/sql-wasm.wasm'));

function serve(body: Uint8Array | null, status = 200) {
  vi.stubGlobal(
    'fetch',
    vi.fn(async () => new Response(body as BodyInit | null, { status })),
  );
}

describe('loadVerifiedBytes', () => {
  afterEach(() => vi.unstubAllGlobals());
  const quiet = () => vi.spyOn(console, 'warn').mockImplementation(() => {});

  it('returns the bytes of a file that matches its pinned digest', async () => {
    serve(wasm);
    const bytes = await loadVerifiedBytes('sql-wasm.wasm');
    expect(bytes).not.toBeNull();
    expect(bytes!.length).toBe(wasm.length);
    expect(fetch).toHaveBeenCalledWith('sql-wasm.wasm');
  });

  it('rejects a file with one changed byte', async () => {
    const warn = quiet();
    const tampered = new Uint8Array(wasm);
    tampered[1000] ^= 1;
    serve(tampered);
    expect(await loadVerifiedBytes('sql-wasm.wasm')).toBeNull();
    expect(warn).toHaveBeenCalled();
  });

  it('a missing file, a failing fetch or an unpinned name give null', async () => {
    quiet();
    serve(null, 404);
    expect(await loadVerifiedBytes('sql-wasm.wasm')).toBeNull();
    vi.stubGlobal('fetch', vi.fn(async () => Promise.reject(new TypeError('offline'))));
    expect(await loadVerifiedBytes('sql-wasm.wasm')).toBeNull();
    expect(await loadVerifiedBytes('evil.wasm')).toBeNull();
  });
});
