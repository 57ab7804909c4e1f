// Long page work split across tasks, so the window keeps taking input and painting frames in
// between: each slice runs until its time budget is spent, the next one starts in a later task.
// Small jobs finish at once, with no task in between, so their callers stay synchronous.

/** Longest stretch a slice runs before it gives the page a turn. */
export const SLICE_BUDGET_MS = 30;

export interface SliceClock {
  now(): number;
  /** Resolves in a later task. */
  pause(): Promise<void>;
}

/** Resolves in a later task, after the page had its turn (input, a frame). */
export function nextTask(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

const pageClock: SliceClock = { now: () => performance.now(), pause: nextTask };

export interface SliceOptions {
  budgetMs?: number;
  clock?: SliceClock;
  /** Called before each slice: what may have changed during the pause is read again here. */
  beginSlice?: () => void;
}

/**
 * Calls `step(i)` for every i in [0, count), in order. Returns null when all of them ran now; else
 * the rest runs slice by slice in later tasks and the promise resolves in a task of its own after
 * the last slice, so what the caller does next is not added to that slice.
 */
export function runInSlices(count: number, step: (i: number) => void, options: SliceOptions = {}): Promise<void> | null {
  const { budgetMs = SLICE_BUDGET_MS, clock = pageClock, beginSlice } = options;
  let i = 0;
  const slice = () => {
    beginSlice?.();
    const start = clock.now();
    while (i < count) {
      step(i++);
      if (clock.now() - start >= budgetMs) break;
    }
  };
  slice();
  if (i >= count) return null;
  return (async () => {
    while (i < count) {
      await clock.pause();
      slice();
    }
    await clock.pause();
  })();
}

/**
 * Calls `work` until it answers a result instead of null (null: more to do, call again later). Each
 * call gets an `expired` question that turns true once its slice's budget is spent. Synchronous when
 * the first call finishes; else, like `runInSlices`, the promise resolves in a task of its own.
 */
export function runUntilDone<T>(work: (expired: () => boolean) => T | null, options: SliceOptions = {}): T | Promise<T> {
  const { budgetMs = SLICE_BUDGET_MS, clock = pageClock, beginSlice } = options;
  const slice = (): T | null => {
    beginSlice?.();
    const start = clock.now();
    return work(() => clock.now() - start >= budgetMs);
  };
  const first = slice();
  if (first !== null) return first;
  return (async () => {
    for (;;) {
      await clock.pause();
      const made = slice();
      if (made !== null) {
        await clock.pause();
        return made;
      }
    }
  })();
}

/** `then` for a value that may or may not be a promise: synchronous when it is not one. */
export function afterValue<T>(value: T | Promise<T>, next: (value: T) => void): void | Promise<void> {
  if (value instanceof Promise) return value.then(next);
  next(value);
}
