// Answering the host's native GTK file chooser under Xvfb with keys: a path typed into it, Return.
import { execFileSync } from 'node:child_process';
import type { RunningApp } from './harness';
import type { Session } from './webdriver';

export const xdo = (...args: string[]) => execFileSync('xdotool', args, { encoding: 'utf8' }).trim();

export function visibleWindows(): Set<string> {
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

/**
 * Runs the page script `start` (it must open the chooser without waiting for it), then answers the
 * chooser: `keys` first (Ctrl+L for an open dialog, Ctrl+A over a save dialog's proposed name), then
 * `answer` typed.
 */
async function answerChooserIn(session: Session, start: string, answer: string, keys: string[]): Promise<void> {
  const before = visibleWindows();
  await session.run(start);
  const id = await waitFor('the file chooser', () => [...visibleWindows()].find((w) => !before.has(w)));
  await new Promise((r) => setTimeout(r, 500));
  xdo('windowfocus', '--sync', id);
  for (const k of keys) xdo('key', '--window', id, k);
  xdo('type', '--window', id, '--delay', '20', answer);
  await new Promise((r) => setTimeout(r, 300));
  xdo('key', '--window', id, 'Return');
}

export function answerChooser(app: RunningApp, start: string, answer: string, keys: string[]): Promise<void> {
  return answerChooserIn(app.session, start, answer, keys);
}

/** A save dialog answered with `target` typed over the proposed name. */
export function answerChooserWith(session: Session, start: string, target: string): Promise<void> {
  return answerChooserIn(session, start, target, ['ctrl+a']);
}
