// One composed tile: the base layer, the second layer at its opacity and the ticked overlays at
// theirs, drawn in that order on a 256 × 256 canvas. A position where nothing loaded is an error;
// one where anything loaded (even only an overlay) is saved. The drawing surface is handed in, so
// the counting is testable without a canvas.

export interface ComposeLayer<I> {
  /** The layer's tile as a drawable image, or null when it did not load. */
  load(): Promise<I | null>;
  opacity: number;
}

export interface ComposeSurface<I> {
  clear(): void;
  draw(image: I, opacity: number): void;
  /** The drawing as PNG bytes. */
  encode(): Promise<Uint8Array | null>;
}

export async function mergeTile<I>(layers: readonly ComposeLayer<I>[], surface: ComposeSurface<I>, stopped: () => boolean = () => false): Promise<Uint8Array | null> {
  surface.clear();
  let drawn = 0;
  // One after the other: at most one request per position in flight, the workers set the pace.
  for (const layer of layers) {
    if (stopped()) break;
    const image = await layer.load();
    if (image === null) continue;
    surface.draw(image, layer.opacity);
    drawn++;
  }
  // A stop cuts the composition short: half a composition is not kept.
  if (stopped() || drawn === 0) return null;
  return surface.encode();
}
