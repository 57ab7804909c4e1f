// Driving the host's native GTK file chooser under Xvfb by keys (Ctrl+L, a path, Return).
import { execFileSync } from 'node:child_process';
import type { RunningApp } from './harness';

export const xdo = (...args: string[]) => execFileSync('xdotool', args, { encoding: 'utf8' }).trim();

function visibleWindows(): Set<string> {
  try {
    return new Set(xdo('search', '--onlyvisible', '--name', '.*').split('\n').filter(Boolean));
  } catch {
    return new Set();
  }
}

export async function waitFor<T>(what: string, fn: () => T | undefined | null | false | Promise<T | undefined | null | false>, ms = 15_000): Promise<T> {
  for (const end = Date.now() + ms; Date.now() < end; await new Promise((r) => setTimeout(r, 150))) {
    const v = await fn();
    if (v) return v;
  }
  throw new Error(`timed out waiting for ${what}`);
}

/** Answers the file chooser that the page script `start` opens with a path typed into it. */
export async function answerChooser(app: RunningApp, start: string, answer: string, keys: string[]): Promise<void> {
  const before = visibleWindows();
  await app.session.run(start);
  const id = await waitFor('the file chooser', () => [...visibleWindows()].find((w) => !before.has(w)));
  await new Promise((r) => setTimeout(r, 500));
  xdo('windowfocus', '--sync', id);
  for (const k of keys) xdo('key', '--window', id, k);
  xdo('type', '--window', id, '--delay', '20', answer);
  await new Promise((r) => setTimeout(r, 300));
  xdo('key', '--window', id, 'Return');
}
