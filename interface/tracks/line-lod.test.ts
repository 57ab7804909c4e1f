import { describe, expect, it } from 'vitest';
import { simplifiedIndices } from './line-lod';

describe('simplifiedIndices', () => {
  it.each([
    ['no points', [], [], 1, []],
    ['one point', [5], [5], 1, [0]],
    ['a straight line keeps its ends', [0, 1, 2, 3, 4], [0, 0, 0, 0, 0], 0.1, [0, 4]],
    ['a corner beyond the tolerance stays', [0, 1, 2, 3, 4], [0, 0, 2, 0, 0], 0.5, [0, 1, 2, 3, 4]],
    ['a wiggle within the tolerance goes', [0, 1, 2, 3, 4], [0, 0.1, 0, -0.1, 0], 0.5, [0, 4]],
    ['a spike that comes back stays', [0, 1, 2, 1, 0], [0, 0, 0, 0, 0], 0.5, [0, 2, 4]],
    ['repeated points collapse', [1, 1, 1, 1], [2, 2, 2, 2], 0.1, [0, 3]],
  ])('%s', (_, xs, ys, tolerance, want) => {
    expect([...simplifiedIndices(xs, ys, tolerance)]).toEqual(want);
  });

  it('keeps every point farther than the tolerance from the simplified line', () => {
    const xs: number[] = [];
    const ys: number[] = [];
    let seed = 3;
    const rnd = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
    for (let i = 0, x = 0, y = 0; i < 2000; i++) xs.push((x += rnd())), ys.push((y += rnd() - 0.5));
    const kept = simplifiedIndices(xs, ys, 0.4);
    expect(kept.length).toBeLessThan(xs.length);
    // each dropped point lies within 0.4 of the segment between its kept neighbours
    for (let k = 0; k + 1 < kept.length; k++) {
      const a = kept[k];
      const b = kept[k + 1];
      for (let i = a + 1; i < b; i++) {
        const dx = xs[b] - xs[a];
        const dy = ys[b] - ys[a];
        const t = Math.max(0, Math.min(1, ((xs[i] - xs[a]) * dx + (ys[i] - ys[a]) * dy) / (dx * dx + dy * dy)));
        expect(Math.hypot(xs[i] - xs[a] - t * dx, ys[i] - ys[a] - t * dy)).toBeLessThanOrEqual(0.4 + 1e-9);
      }
    }
  });
});
