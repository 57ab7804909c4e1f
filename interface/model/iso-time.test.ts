// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { parseIsoTime } from './iso-time';

describe('ISO 8601 times', () => {
  const moscow = () => -180;
  it.each([
    ['2024-06-01T08:00:00Z', Date.UTC(2024, 5, 1, 8)],
    ['2024-06-01T08:00:00.250Z', Date.UTC(2024, 5, 1, 8, 0, 0, 250)],
    ['  2024-06-01t08:00:00z ', Date.UTC(2024, 5, 1, 8)],
    ['2024-06-01T11:00:00+03:00', Date.UTC(2024, 5, 1, 8)],
    ['2024-06-01T05:30:00-0230', Date.UTC(2024, 5, 1, 8)],
    ['2024-06-01T11:00:00+03', Date.UTC(2024, 5, 1, 8)],
    ['2024-06-01 08:00Z', Date.UTC(2024, 5, 1, 8)],
    ['2024-06-01T11:00:00', Date.UTC(2024, 5, 1, 8)], // no zone: local (Moscow here)
    ['2024-06-01', Date.UTC(2024, 5, 1)],
    ['2024-02-29T00:00:00Z', Date.UTC(2024, 1, 29)],
    ['2024-06-01T24:00:00Z', Date.UTC(2024, 5, 2)],
    ['0050-06-01T00:00:00Z', Date.parse('0050-06-01T00:00:00.000Z')], // not 1950
  ])('%s', (text, ms) => {
    expect(parseIsoTime(text, moscow)).toBe(ms);
  });

  it.each([
    '2023-02-29T00:00:00Z',
    '2024-04-31T00:00:00Z',
    '2024-13-01T00:00:00Z',
    '2024-06-01T25:00:00Z',
    '2024-06-01T24:00:01Z',
    '2024-06-01T08:60:00Z',
    '2024-06-01T08:00:60Z',
    '2024-06-01T08:00:00+24:00',
    '2024-06-01T08:0a:00Z',
    '2024-06-01T08:00:00.2x0Z',
    '2024-06-01X08:00:00Z',
    '01.06.2024 08:00',
    'June 1, 2024',
    '1717228800000',
    '',
    null,
    undefined,
    1717228800000,
  ])('%j is no time', (text) => {
    expect(parseIsoTime(text, moscow)).toBeNull();
  });

  it('a run of times read one after another gets each its own day, also back and forth over midnight', () => {
    const run: [string, number | null][] = [
      ['2024-06-30T23:59:59Z', Date.UTC(2024, 5, 30, 23, 59, 59)],
      ['2024-07-01T00:00:00.500Z', Date.UTC(2024, 6, 1, 0, 0, 0, 500)],
      ['2024-06-30T12:00:00Z', Date.UTC(2024, 5, 30, 12)],
      ['2024-06-31T00:00:00Z', null],
      ['2024-06-30T25:00:00Z', null],
      ['2025-06-30T00:00:00Z', Date.UTC(2025, 5, 30)],
      ['2024-06-30T00:00:01Z', Date.UTC(2024, 5, 30, 0, 0, 1)],
    ];
    expect(run.map(([text]) => parseIsoTime(text, moscow))).toEqual(run.map(([, ms]) => ms));
  });
});
