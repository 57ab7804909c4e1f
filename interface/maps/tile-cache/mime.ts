// Media type of a tile from its address, for bytes that arrived without a usable one.

export function guessTileMime(url: string): string {
  const q = url.indexOf('?');
  const path = (q >= 0 ? url.slice(0, q) : url).toLowerCase();
  if (path.endsWith('.jpg') || path.endsWith('.jpeg')) return 'image/jpeg';
  if (path.endsWith('.webp')) return 'image/webp';
  if (path.endsWith('.gif')) return 'image/gif';
  return 'image/png';
}

/** The blob as it is when it says it is an image, else the same bytes typed from the address. */
export function withImageType(blob: Blob, url: string): Blob {
  return blob.type.startsWith('image/') ? blob : new Blob([blob], { type: guessTileMime(url) });
}
