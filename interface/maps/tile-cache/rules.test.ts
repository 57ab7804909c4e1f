// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { evictionTarget, needsEviction } from './eviction';
import { fillPercent, formatCount, formatSize } from './format';
import { guessTileMime } from './mime';
import { appendPrefetch, neighbourTiles, takeNextPrefetch, type PrefetchEntry } from './prefetch-queue';
import { GIB, parseCacheSettings, serializeCacheSettings } from './settings';

const MIB = 1024 ** 2;

describe('sizes and counts', () => {
  it.each([
    [1.5 * GIB, '1.5 ГБ'],
    [GIB, '1.0 ГБ'],
    [12.3 * MIB, '12 МБ'],
    [MIB, '1 МБ'],
    [GIB - 1, '1024 МБ'],
    [100, '0 КБ'],
    [1536, '2 КБ'],
    [0, '0 КБ'],
  ])('formatSize(%d) is %s', (bytes, text) => expect(formatSize(bytes)).toBe(text));

  it('groups digits the Russian way and bounds the fill bar', () => {
    expect(formatCount(20000).replace(/\s/g, ' ')).toBe('20 000');
    expect(fillPercent(GIB, 3 * GIB)).toBe(33);
    expect(fillPercent(5 * GIB, 3 * GIB)).toBe(100);
    expect(fillPercent(GIB, 0)).toBe(0);
  });
});

describe('guessTileMime', () => {
  it.each([
    ['http://t/1/2/3.JPG?key=a.png', 'image/jpeg'],
    ['http://t/1/2/3.jpeg', 'image/jpeg'],
    ['http://t/1/2/3.webp', 'image/webp'],
    ['http://t/1/2/3.GIF', 'image/gif'],
    ['http://t/1/2/3.png', 'image/png'],
    ['http://t/tiles?l=map&x=1&y=2&z=3', 'image/png'],
    ['http://t/tile.jpg/3?fmt=png', 'image/png'],
  ])('%s → %s', (url, type) => expect(guessTileMime(url)).toBe(type));
});

describe('cache settings', () => {
  it.each([
    ['{}', { enabled: true, maxBytes: 3 * GIB, prefetch: false }],
    ['{"enabled":false}', { enabled: false, maxBytes: 3 * GIB, prefetch: false }],
    ['{"enabled":0,"maxSizeGB":0,"prefetch":1}', { enabled: true, maxBytes: 3 * GIB, prefetch: true }],
    ['{"maxSizeGB":10}', { enabled: true, maxBytes: 10 * GIB, prefetch: false }],
    ['{"maxSizeGB":"abc","prefetch":"yes"}', { enabled: true, maxBytes: 3 * GIB, prefetch: true }],
    ['not json', { enabled: true, maxBytes: 3 * GIB, prefetch: false }],
    ['[false]', { enabled: true, maxBytes: 3 * GIB, prefetch: false }],
    ['null', { enabled: true, maxBytes: 3 * GIB, prefetch: false }],
  ])('%s', (text, expected) => expect(parseCacheSettings(text)).toEqual(expected));

  it('writes the limit in whole GiB and reads back what it wrote', () => {
    const text = serializeCacheSettings({ enabled: false, maxBytes: 7 * GIB, prefetch: true });
    expect(JSON.parse(text)).toEqual({ enabled: false, maxSizeGB: 7, prefetch: true });
    expect(parseCacheSettings(text)).toEqual({ enabled: false, maxBytes: 7 * GIB, prefetch: true });
  });
});

describe('prefetch queue', () => {
  it('never holds more than 65 entries after an append, and gives the newest first', () => {
    const queue: PrefetchEntry[] = [];
    for (let i = 0; i < 500; i++) {
      appendPrefetch(queue, { url: `u${i}`, layerName: 'L' });
      expect(queue.length).toBeLessThanOrEqual(65);
    }
    expect(takeNextPrefetch(queue)?.url).toBe('u499');
    // The oldest 64 are the ones kept when the queue is cut.
    expect(takeNextPrefetch(queue)?.url).toBe('u63');
  });

  it('lists the eight neighbours column by column, wrapping columns and leaving out rows past the poles', () => {
    expect(neighbourTiles(5, 5, 4).map((t) => `${t.x},${t.y}`)).toEqual(['4,4', '4,5', '4,6', '5,4', '5,6', '6,4', '6,5', '6,6']);
    expect(neighbourTiles(0, 0, 2).map((t) => `${t.x},${t.y}`)).toEqual(['3,0', '3,1', '0,1', '1,0', '1,1']);
    expect(neighbourTiles(0, 0, 1).map((t) => `${t.x},${t.y}`)).toEqual(['1,0', '1,1', '0,1']);
    expect(neighbourTiles(0, 0, 0)).toEqual([]);
  });
});

it('evicts down to 85 % of the limit once the limit is passed', () => {
  expect(evictionTarget(GIB)).toBeCloseTo(0.85 * GIB);
  expect(evictionTarget(3 * GIB) / GIB).toBeCloseTo(2.55);
  expect(needsEviction(GIB, GIB)).toBe(false);
  expect(needsEviction(GIB + 1, GIB)).toBe(true);
});
