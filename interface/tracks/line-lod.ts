// A track line's points as drawn at one zoom: the points a line simplified to a fraction of a
// pixel keeps. Projecting a 200,000-point line anew at every zoom change was most of the change's
// time; simplified once per zoom (from one zoom-independent projection) the map projects only
// what shows. Pure: plain coordinates in, kept indices out.

/** Least tolerance, in screen pixels, of the simplification (a line's smoothFactor raises it): well below what the eye or the line width shows. */
export const LINE_LOD_TOLERANCE_PX = 0.4;

/**
 * Indices (ascending, first and last always) of the points Douglas–Peucker keeps at `tolerance`,
 * in the units of xs/ys.
 */
export function simplifiedIndices(xs: ArrayLike<number>, ys: ArrayLike<number>, tolerance: number): Uint32Array {
  const n = xs.length;
  if (n <= 2) return Uint32Array.from({ length: n }, (_, i) => i);
  const keep = new Uint8Array(n);
  keep[0] = 1;
  keep[n - 1] = 1;
  const t2 = tolerance * tolerance;
  const stack: number[] = [0, n - 1];
  while (stack.length > 0) {
    const last = stack.pop()!;
    const first = stack.pop()!;
    const ax = xs[first];
    const ay = ys[first];
    const dx = xs[last] - ax;
    const dy = ys[last] - ay;
    const len2 = dx * dx + dy * dy;
    let worst = -1;
    let worstD2 = t2;
    for (let i = first + 1; i < last; i++) {
      let ex = xs[i] - ax;
      let ey = ys[i] - ay;
      if (len2 > 0) {
        const t = Math.max(0, Math.min(1, (ex * dx + ey * dy) / len2));
        ex -= t * dx;
        ey -= t * dy;
      }
      const d2 = ex * ex + ey * ey;
      if (d2 > worstD2) {
        worstD2 = d2;
        worst = i;
      }
    }
    if (worst < 0) continue;
    keep[worst] = 1;
    stack.push(first, worst, worst, last);
  }
  let count = 0;
  for (let i = 0; i < n; i++) count += keep[i];
  const out = new Uint32Array(count);
  for (let i = 0, k = 0; i < n; i++) if (keep[i]) out[k++] = i;
  return out;
}
