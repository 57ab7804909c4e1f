// The background worker of the neighbour prefetch: one tile at a time, newest first, with a pause
// between tiles; the queue is dropped at every map move so the work follows the view.
import { appendPrefetch, takeNextPrefetch, type PrefetchEntry } from './prefetch-queue';

export const PREFETCH_PAUSE_MS = 100;

export type PrefetchFetch = (url: string) => Promise<Blob | null>;

export interface PrefetchTarget {
  has(url: string): Promise<boolean>;
  put(url: string, blob: Blob, layerName: string): Promise<void>;
  fetch: PrefetchFetch;
  wait(ms: number): Promise<void>;
}

export class PrefetchWorker {
  readonly queue: PrefetchEntry[] = [];
  running = false;

  constructor(private readonly target: PrefetchTarget) {}

  enqueue(entry: PrefetchEntry): void {
    appendPrefetch(this.queue, entry);
    if (!this.running) void this.run();
  }

  /** Empties the queue; a fetch under way completes. */
  clear(): void {
    this.queue.length = 0;
  }

  private async run(): Promise<void> {
    this.running = true;
    try {
      for (let entry = takeNextPrefetch(this.queue); entry; entry = takeNextPrefetch(this.queue)) {
        try {
          if (!(await this.target.has(entry.url))) {
            const blob = await this.target.fetch(entry.url);
            if (blob) await this.target.put(entry.url, blob, entry.layerName);
          }
        } catch {
          // A neighbour that cannot be had is simply not stored.
        }
        await this.target.wait(PREFETCH_PAUSE_MS);
      }
    } finally {
      this.running = false;
    }
  }
}
