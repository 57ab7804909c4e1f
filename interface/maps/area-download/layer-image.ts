// One layer's tile as a drawable image for a composition. In the host the bytes come through the
// host (tile services send the app's origin no cross-origin permission); outside it by the page's
// own request. Images are made from blobs, so the canvas stays readable.
import { isHostRuntime } from '../../shell/host';
import { fetchTileBlobThroughHost } from '../tile-bytes';

async function tileBlob(url: string, signal: AbortSignal): Promise<Blob | null> {
  if (isHostRuntime()) return (await fetchTileBlobThroughHost(url, signal)).blob;
  try {
    const response = await fetch(url, { signal });
    if (!response.ok) return null;
    const blob = await response.blob();
    return blob.size > 0 ? blob : null;
  } catch {
    return null;
  }
}

export async function fetchTileAsImage(url: string | null, signal: AbortSignal): Promise<ImageBitmap | null> {
  if (!url || signal.aborted) return null;
  const blob = await tileBlob(url, signal);
  if (!blob) return null;
  try {
    return await createImageBitmap(blob);
  } catch {
    return null;
  }
}

/** A worker's own 256 × 256 drawing surface. */
export function canvasSurface(): {
  clear(): void;
  draw(image: ImageBitmap, opacity: number): void;
  encode(): Promise<Uint8Array | null>;
} {
  const canvas = document.createElement('canvas');
  canvas.width = 256;
  canvas.height = 256;
  const g = canvas.getContext('2d');
  return {
    clear: () => g?.clearRect(0, 0, 256, 256),
    draw: (image, opacity) => {
      if (!g) return;
      g.globalAlpha = opacity;
      g.drawImage(image, 0, 0, 256, 256);
      g.globalAlpha = 1;
      image.close();
    },
    encode: () =>
      new Promise((resolve) => {
        canvas.toBlob(async (blob) => resolve(blob ? new Uint8Array(await blob.arrayBuffer()) : null), 'image/png');
      }),
  };
}
