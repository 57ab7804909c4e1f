import { describe, expect, it } from 'vitest';
import { TABLE_WINDOW_MIN_ROWS, visibleRowRange } from './table-window';

describe('visibleRowRange', () => {
  it.each([
    ['a short table whole', 10, 500, 400, 24, { first: 0, end: 10 }],
    ['the limit itself whole', TABLE_WINDOW_MIN_ROWS, 5000, 400, 24, { first: 0, end: TABLE_WINDOW_MIN_ROWS }],
    ['the top of a long table', 5000, 0, 240, 24, { first: 0, end: 41 }],
    ['the middle, with overscan on both sides', 5000, 2400, 240, 24, { first: 70, end: 141 }],
    ['scrolled past the end stays inside', 5000, 10_000_000, 240, 24, { first: 4970, end: 5000 }],
    ['a bad row height uses the guess', 5000, 2400, 240, 0, { first: 70, end: 141 }],
    ['a view above the table (negative top)', 5000, -300, 240, 24, { first: 0, end: 41 }],
  ])('%s', (_label, count, top, height, rowHeight, range) => {
    expect(visibleRowRange(count, top, height, rowHeight)).toEqual(range);
  });
});
