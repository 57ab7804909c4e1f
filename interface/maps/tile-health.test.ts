import { describe, expect, it } from 'vitest';
import { afterTileFailure, afterTileLoaded, freshTileHealth, type TileHealth } from './tile-health';

type Event = 'fail' | 'load' | 'switch';

function run(events: Event[]): boolean[] {
  let s: TileHealth = freshTileHealth();
  return events.map((e) => {
    s = e === 'fail' ? afterTileFailure(s) : e === 'load' ? afterTileLoaded(s) : freshTileHealth();
    return s.noticeShown;
  });
}

const fails = (n: number): Event[] => Array.from({ length: n }, () => 'fail');

describe('tile failure notice', () => {
  it.each<[string, Event[], boolean[]]>([
    ['shown at the fourth failure in a row and kept while failures go on', fails(6), [false, false, false, true, true, true]],
    ['a loaded tile in between starts the count again', [...fails(3), 'load', ...fails(3)], [false, false, false, false, false, false, false]],
    ['cleared by the next loaded tile', [...fails(4), 'load'], [false, false, false, true, false]],
    ['cleared by a layer switch, shown again after four failures of the new layer', [...fails(4), 'switch', ...fails(4)], [false, false, false, true, false, false, false, false, true]],
  ])('%s', (_name, events, shown) => {
    expect(run(events)).toEqual(shown);
  });
});
