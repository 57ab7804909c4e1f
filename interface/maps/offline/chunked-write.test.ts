import { describe, expect, it } from 'vitest';
import { writeBlobInChunks } from './chunked-write';
import type { HostFiles } from './maps-folder';

/** A host file service that records what reaches the handle. */
function fakeFiles(options: { failWriteAt?: number; discard?: boolean } = {}) {
  const log: string[] = [];
  const chunks: number[][] = [];
  const handle: Record<string, unknown> = {
    write: async (bytes: Uint8Array) => {
      if (chunks.length === options.failWriteAt) throw new Error('cannot write: No space left on device');
      chunks.push(Array.from(bytes));
      log.push(`write ${bytes.length}`);
    },
    close: async () => log.push('close'),
  };
  if (options.discard !== false) handle.discard = async () => log.push('discard');
  const files = {
    open: async (path: string, opts: { append?: boolean }) => {
      log.push(`open ${path} ${opts.append}`);
      return handle;
    },
  } as unknown as HostFiles;
  return { files, log, chunks };
}

const bytes = (n: number) => Uint8Array.from({ length: n }, (_, i) => i % 251);

/** The part of a File the writer uses (jsdom's Blob cannot read itself); reads from `failFrom` on fail. */
function fakeBlob(data: Uint8Array, failFrom = Infinity): Blob {
  return {
    size: data.length,
    slice: (start: number, end: number) => ({
      arrayBuffer: async () => {
        if (start >= failFrom) throw new Error('NotReadableError');
        return data.slice(start, end).buffer;
      },
    }),
  } as unknown as Blob;
}

describe('writing a dropped map piece by piece', () => {
  it('writes every piece in order through one replacing handle, then commits', async () => {
    const { files, log, chunks } = fakeFiles();
    const progress: number[] = [];
    await writeBlobInChunks(files, '/w/maps/a.sqlitedb', fakeBlob(bytes(10)), (n) => progress.push(n), 4);
    expect(log).toEqual(['open /w/maps/a.sqlitedb false', 'write 4', 'write 4', 'write 2', 'close']);
    expect(chunks.flat()).toEqual(Array.from(bytes(10)));
    expect(progress).toEqual([4, 8, 10]);
  });

  it('discards the handle when the file cannot be read to its end, so nothing is committed', async () => {
    const { files, log } = fakeFiles();
    const failing = fakeBlob(bytes(10), 4);
    await expect(writeBlobInChunks(files, '/w/maps/a.sqlitedb', failing, () => {}, 4)).rejects.toThrow('NotReadableError');
    expect(log).toEqual(['open /w/maps/a.sqlitedb false', 'write 4', 'discard']);
  });

  it('reports a failed host write; without discard it closes the spoiled handle, which never commits', async () => {
    for (const discard of [true, false]) {
      const { files, log } = fakeFiles({ failWriteAt: 1, discard });
      await expect(writeBlobInChunks(files, '/w/maps/a.sqlitedb', fakeBlob(bytes(10)), () => {}, 4)).rejects.toThrow('No space left');
      expect(log).toEqual(['open /w/maps/a.sqlitedb false', 'write 4', discard ? 'discard' : 'close']);
    }
  });
});
