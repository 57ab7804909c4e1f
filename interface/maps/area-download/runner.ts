// The download loop: four workers take the next position in list order until none is left or the
// stop signal is set. What a position means (one layer stored as sent, or a composition) is the
// caller's `process`. Pure apart from the clock it is handed.
import type { TileTask } from './estimate';

/** stored: the position is in the file; error: counted as failed; stopped: not counted, the worker ends. */
export type TaskOutcome = 'stored' | 'error' | 'stopped';

export const CONCURRENCY = 4;
const PROGRESS_EVERY = 10;

export interface RunOptions {
  tasks: Iterator<TileTask>;
  total: number;
  signal: AbortSignal;
  process(task: TileTask, signal: AbortSignal): Promise<TaskOutcome>;
  onProgress?(done: number, total: number): void;
  concurrency?: number;
}

export interface RunResult {
  done: number;
  errors: number;
  saved: number;
  stopped: boolean;
}

export async function runDownload(options: RunOptions): Promise<RunResult> {
  const { tasks, total, signal } = options;
  let done = 0;
  let errors = 0;
  const next = (): TileTask | null => {
    if (signal.aborted) return null;
    const item = tasks.next();
    return item.done ? null : item.value;
  };
  const worker = async () => {
    for (let task = next(); task; task = next()) {
      let outcome: TaskOutcome;
      try {
        outcome = await options.process(task, signal);
      } catch {
        outcome = signal.aborted ? 'stopped' : 'error';
      }
      if (outcome === 'stopped') return;
      if (outcome === 'error') errors++;
      done++;
      if (done % PROGRESS_EVERY === 0 || done === total) options.onProgress?.(done, total);
    }
  };
  await Promise.all(Array.from({ length: Math.max(1, options.concurrency ?? CONCURRENCY) }, worker));
  options.onProgress?.(done, total);
  return { done, errors, saved: done - errors, stopped: signal.aborted };
}
