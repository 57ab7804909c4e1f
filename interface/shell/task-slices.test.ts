import { describe, expect, it } from 'vitest';
import { runInSlices, runUntilDone, type SliceClock } from './task-slices';

/** A clock each step advances by `stepMs`; pauses are counted and resolve at once. */
function fakeClock(stepMs: number) {
  const clock = { t: 0, pauses: 0 };
  const api: SliceClock = {
    now: () => clock.t,
    pause: async () => {
      clock.pauses++;
    },
  };
  return { clock, api, step: () => (clock.t += stepMs) };
}

describe('runInSlices', () => {
  it('runs a job that fits its budget at once, without a promise', () => {
    const { api, step } = fakeClock(1);
    const seen: number[] = [];
    expect(runInSlices(5, (i) => (seen.push(i), step()), { budgetMs: 10, clock: api })).toBeNull();
    expect(seen).toEqual([0, 1, 2, 3, 4]);
  });

  it('spreads a longer job over slices of the budget, every index once in order, pausing before each slice and after the last', async () => {
    const { clock, api, step } = fakeClock(3);
    const seen: number[] = [];
    const starts: number[] = [];
    const pending = runInSlices(10, (i) => (seen.push(i), step()), { budgetMs: 9, clock: api, beginSlice: () => starts.push(seen.length) });
    expect(pending).toBeInstanceOf(Promise);
    expect(seen).toEqual([0, 1, 2]); // the first slice ran before the call returned
    await pending;
    expect(seen).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 8, 9]);
    expect(starts).toEqual([0, 3, 6, 9]);
    expect(clock.pauses).toBe(4);
  });
});

describe('runUntilDone', () => {
  /** Work of `units` steps of the clock, stopping when asked: the units done per call are logged. */
  const work = (units: number, step: () => void, perCall: number[]) => {
    let done = 0;
    return (expired: () => boolean) => {
      let now = 0;
      while (done < units && !expired()) {
        step();
        done++;
        now++;
      }
      perCall.push(now);
      return done === units ? `made ${units}` : null;
    };
  };

  it('answers at once, without a promise, when the first slice finishes the work', () => {
    const { api, step } = fakeClock(1);
    const perCall: number[] = [];
    expect(runUntilDone(work(5, step, perCall), { budgetMs: 10, clock: api })).toBe('made 5');
    expect(perCall).toEqual([5]);
  });

  it('goes on in later tasks, each call within the budget, and resolves after a pause of its own', async () => {
    const { clock, api, step } = fakeClock(3);
    const perCall: number[] = [];
    const pending = runUntilDone(work(10, step, perCall), { budgetMs: 9, clock: api });
    expect(pending).toBeInstanceOf(Promise);
    expect(perCall).toEqual([3]);
    expect(await pending).toBe('made 10');
    expect(perCall).toEqual([3, 3, 3, 1]);
    expect(clock.pauses).toBe(4);
  });
});
