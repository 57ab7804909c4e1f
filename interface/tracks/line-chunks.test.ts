import { describe, expect, it } from 'vitest';
import { lineChunks } from './line-chunks';

const line = (n: number) => Array.from({ length: n }, (_, i) => ({ lat: i, lng: -i }));

describe('lineChunks', () => {
  it('covers every point once, neighbours sharing their boundary point', () => {
    const chunks = lineChunks(line(10), 4);
    expect(chunks.map((c) => [c.start, c.end])).toEqual([[0, 4], [4, 8], [8, 9]]);
    expect(chunks[1].bounds).toEqual({ south: 4, north: 8, west: -8, east: -4 });
  });
  it.each([
    [0, []],
    [1, [[0, 0]]],
    [4, [[0, 3]]],
    [5, [[0, 4]]],
    [6, [[0, 4], [4, 5]]],
  ])('%i points', (n, ranges) => {
    expect(lineChunks(line(n), 4).map((c) => [c.start, c.end])).toEqual(ranges);
  });
});
