// Writing a dropped file into the maps folder piece by piece through a host file handle, so at most
// one piece of a multi-GiB file is in the page's memory. The handle writes a temporary file that
// replaces the target only at close: a failed copy never leaves a half map under the map's name.
import type { HostFiles } from './maps-folder';

export const WRITE_CHUNK_BYTES = 4 * 1024 * 1024;

interface WriteHandle {
  write(bytes: Uint8Array): Promise<unknown>;
  close(): Promise<unknown>;
  discard?(): Promise<unknown>;
}

/** Copies `blob` to `path`; `progress` gets the bytes written so far after each piece. */
export async function writeBlobInChunks(
  files: HostFiles,
  path: string,
  blob: Blob,
  progress: (written: number) => void = () => {},
  chunkBytes = WRITE_CHUNK_BYTES,
): Promise<void> {
  if (!files.open) throw new Error('запись файлов недоступна');
  const handle = (await files.open.call(files, path, { append: false })) as WriteHandle;
  let written = 0;
  let hostFailed = false;
  try {
    while (written < blob.size) {
      const piece = new Uint8Array(await blob.slice(written, written + chunkBytes).arrayBuffer());
      if (piece.length === 0) throw new Error('файл прочитан не до конца');
      hostFailed = true;
      await handle.write(piece);
      hostFailed = false;
      written += piece.length;
      progress(written);
    }
  } catch (error) {
    if (handle.discard) await handle.discard().catch(() => {});
    // A handle whose write failed never commits, so closing it only drops its temporary file.
    else if (hostFailed) await handle.close().catch(() => {});
    throw error;
  }
  await handle.close();
}
