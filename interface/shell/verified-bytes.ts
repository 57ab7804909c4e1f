// Fetches a served library file and hands out its bytes only when they match the SHA-384 digest
// pinned in the build, so a damaged or substituted file is treated like a missing one.
import { BUILD } from './build-info';

function toBase64(bytes: Uint8Array): string {
  let binary = '';
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) {
    binary += String.fromCharCode(...bytes.subarray(i, i + chunk));
  }
  return btoa(binary);
}

/** The file's bytes, or null when it is not pinned, cannot be fetched, or fails its digest. */
export async function loadVerifiedBytes(file: string): Promise<Uint8Array | null> {
  const expected = BUILD.libraries[file];
  if (!expected) {
    console.warn(`${file}: no pinned digest, not loaded`);
    return null;
  }
  try {
    const response = await fetch(file);
    if (!response.ok) {
      console.warn(`${file}: HTTP ${response.status}`);
      return null;
    }
    const bytes = new Uint8Array(await response.arrayBuffer());
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-384', bytes));
    if (`sha384-${toBase64(digest)}` !== expected) {
      console.warn(`${file}: digest differs from the pinned one, not loaded`);
      return null;
    }
    return bytes;
  } catch (error) {
    console.warn(`${file}: could not be loaded:`, error);
    return null;
  }
}
