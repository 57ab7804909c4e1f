import { describe, expect, it } from 'vitest';
import { rrMakeRoom } from './make-room';

// a 1280 × 800 window: map from 48 px, the panel docked at 472 … 752
const panel = { left: 0, top: 472, width: 1280, height: 280 };
const win = (id: string, left: number, top: number, width: number, height: number) => ({ id, rect: { left, top, width, height } });

describe('rrMakeRoom', () => {
  it.each([
    ['above the panel', win('modal-routes', 830, 60, 460, 217), []],
    ['touching its top edge', win('a', 0, 60, 400, 412), []],
    ['reaching into it, short enough to move up', win('modal-routes', 830, 300, 460, 217), [{ id: 'modal-routes', action: 'move', top: 249 }]],
    ['taller than the room above it', win('modal-tracks', 500, 60, 460, 560), [{ id: 'modal-tracks', action: 'close' }]],
    ['exactly the room above it', win('b', 10, 100, 300, 418), [{ id: 'b', action: 'move', top: 48 }]],
    ['one pixel taller than that', win('c', 10, 100, 300, 419), [{ id: 'c', action: 'close' }]],
    ['beside the panel', win('d', 1290, 500, 200, 100), []],
    ['not laid out (closed or hidden)', win('e', 0, 0, 0, 0), []],
  ])('a window %s', (_, w, steps) => {
    expect(rrMakeRoom(panel, [w], 48)).toEqual(steps);
  });

  it('answers every covering window, in the order given', () => {
    const steps = rrMakeRoom(panel, [win('modal-tracks', 500, 60, 460, 520), win('modal-routes', 830, 400, 460, 217), win('x', 0, 60, 100, 100)], 48);
    expect(steps).toEqual([
      { id: 'modal-tracks', action: 'close' },
      { id: 'modal-routes', action: 'move', top: 249 },
    ]);
  });
});
