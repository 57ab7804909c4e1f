// Search while typing: the debounce, and the rule that only the newest text's answer is shown.
// Pure apart from the timers and the request, which the caller hands in.
import { isSearchable, parseSearchAnswer, searchText, SEARCH_DEBOUNCE_MS, type SearchPlace } from './query';

export type SearchView =
  | { kind: 'hidden' }
  | { kind: 'pending' }
  | { kind: 'results'; places: SearchPlace[] }
  | { kind: 'empty' }
  | { kind: 'error' };

export interface SearchSchedulerDeps {
  /** Sends the place search for a text; resolves with the answer read as JSON. */
  search(text: string, signal: AbortSignal): Promise<unknown>;
  show(view: SearchView): void;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
  delayMs?: number;
}

export interface SearchScheduler {
  /** Every change of the box. */
  input(typed: string): void;
  /** Forget the pending timer and request (the box was cleared). */
  cancel(): void;
}

export function createSearchScheduler(deps: SearchSchedulerDeps): SearchScheduler {
  const delay = deps.delayMs ?? SEARCH_DEBOUNCE_MS;
  let timer: unknown = null;
  let inFlight: AbortController | null = null;
  // Bumped by every change: an answer carries the number it was asked under and counts only while
  // that is still the newest, so a slow answer to an older text never replaces a newer one.
  let generation = 0;

  function stop(): void {
    if (timer !== null) deps.clearTimer(timer);
    timer = null;
    inFlight?.abort();
    inFlight = null;
    generation++;
  }

  async function run(text: string, asked: number): Promise<void> {
    const controller = new AbortController();
    inFlight = controller;
    deps.show({ kind: 'pending' });
    let view: SearchView;
    try {
      const places = parseSearchAnswer(await deps.search(text, controller.signal));
      view = places.length > 0 ? { kind: 'results', places } : { kind: 'empty' };
    } catch {
      view = { kind: 'error' };
    }
    if (asked !== generation) return;
    inFlight = null;
    deps.show(view);
  }

  return {
    input(typed: string): void {
      stop();
      if (!isSearchable(typed)) {
        deps.show({ kind: 'hidden' });
        return;
      }
      const text = searchText(typed);
      const asked = generation;
      timer = deps.setTimer(() => {
        timer = null;
        void run(text, asked);
      }, delay);
    },
    cancel(): void {
      stop();
      deps.show({ kind: 'hidden' });
    },
  };
}
