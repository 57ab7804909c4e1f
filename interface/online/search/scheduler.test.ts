import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createSearchScheduler, type SearchView } from './scheduler';

interface Asked {
  text: string;
  signal: AbortSignal;
  answer(value: unknown): void;
  fail(): void;
}

function setup() {
  const asked: Asked[] = [];
  const views: SearchView[] = [];
  const scheduler = createSearchScheduler({
    search: (text, signal) =>
      new Promise((resolve, reject) => {
        asked.push({ text, signal, answer: resolve, fail: () => reject(new Error('down')) });
      }),
    show: (view) => views.push(view),
    setTimer: (run, ms) => setTimeout(run, ms),
    clearTimer: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
  });
  const lastView = () => views[views.length - 1];
  return { asked, views, scheduler, lastView };
}

const place = (name: string) => ({ display_name: `${name}, Россия`, lat: '55', lon: '37' });

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('search while typing', () => {
  it('sends nothing under three characters and one request 400 ms after the last key', async () => {
    const { asked, scheduler, lastView } = setup();
    scheduler.input('Мо');
    await vi.advanceTimersByTimeAsync(1000);
    expect(asked).toHaveLength(0);
    expect(lastView()).toEqual({ kind: 'hidden' });

    scheduler.input('Мос');
    await vi.advanceTimersByTimeAsync(399);
    expect(asked).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(asked.map((a) => a.text)).toEqual(['Мос']);
    expect(lastView()).toEqual({ kind: 'pending' });
  });

  it('typing on within 400 ms sends only the last text', async () => {
    const { asked, scheduler } = setup();
    for (const text of ['Мос', 'Моск', 'Москв', ' Москва ']) {
      scheduler.input(text);
      await vi.advanceTimersByTimeAsync(300);
    }
    await vi.advanceTimersByTimeAsync(400);
    expect(asked.map((a) => a.text)).toEqual(['Москва']);
  });

  it('shows results, "nothing found" for an empty or non-list answer, and an error for a failed request', async () => {
    const { asked, scheduler, lastView } = setup();
    const cases: Array<[(a: Asked) => void, SearchView['kind']]> = [
      [(a) => a.answer([place('Тула')]), 'results'],
      [(a) => a.answer([]), 'empty'],
      [(a) => a.answer({ error: 'x' }), 'empty'],
      [(a) => a.answer([{ display_name: 'x', lat: 'abc', lon: '1' }]), 'empty'],
      [(a) => a.fail(), 'error'],
    ];
    for (const [i, [settle, kind]] of cases.entries()) {
      scheduler.input(`запрос ${i}`);
      await vi.advanceTimersByTimeAsync(400);
      settle(asked[i]);
      await vi.advanceTimersByTimeAsync(0);
      expect(lastView().kind).toBe(kind);
    }
  });

  it('a newer text supersedes a slow older request: its late answer is ignored and it is aborted', async () => {
    const { asked, scheduler, lastView, views } = setup();
    scheduler.input('медленно');
    await vi.advanceTimersByTimeAsync(400);
    scheduler.input('быстро');
    expect(asked[0].signal.aborted).toBe(true);
    await vi.advanceTimersByTimeAsync(400);
    asked[1].answer([place('Быстрое')]);
    await vi.advanceTimersByTimeAsync(0);
    const shown = views.length;
    asked[0].answer([place('Медленное')]);
    await vi.advanceTimersByTimeAsync(0);
    expect(views).toHaveLength(shown);
    expect(lastView()).toMatchObject({ kind: 'results', places: [{ name: 'Быстрое' }] });
  });

  it('a late answer after the box was cleared or shortened changes nothing', async () => {
    const { asked, scheduler, lastView } = setup();
    scheduler.input('Тверь');
    await vi.advanceTimersByTimeAsync(400);
    scheduler.cancel();
    asked[0].answer([place('Тверь')]);
    await vi.advanceTimersByTimeAsync(0);
    expect(lastView()).toEqual({ kind: 'hidden' });

    scheduler.input('Тверь');
    await vi.advanceTimersByTimeAsync(400);
    scheduler.input('Тв');
    asked[1].fail();
    await vi.advanceTimersByTimeAsync(0);
    expect(lastView()).toEqual({ kind: 'hidden' });
  });
});
