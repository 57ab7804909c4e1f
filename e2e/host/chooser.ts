// Answering the host's GTK file chooser under Xvfb with keys: the path typed over the proposed one.
import { execFileSync } from 'node:child_process';
import type { Session } from './webdriver';

export const xdo = (...args: string[]) => execFileSync('xdotool', args, { encoding: 'utf8' }).trim();

export function visibleWindows(): Set<string> {
  try {
    return new Set(xdo('search', '--onlyvisible', '--name', '.*').split('\n').filter(Boolean));
  } catch {
    return new Set();
  }
}

/** Runs `start` in the page (it must open the chooser without waiting for it) and answers with `target`. */
export async function answerChooserWith(session: Session, start: string, target: string, timeoutMs = 15_000): Promise<void> {
  const before = visibleWindows();
  await session.run(start);
  let id: string | undefined;
  for (const end = Date.now() + timeoutMs; !id && Date.now() < end; await new Promise((r) => setTimeout(r, 150))) {
    id = [...visibleWindows()].find((w) => !before.has(w));
  }
  if (!id) throw new Error('the file chooser did not open');
  await new Promise((r) => setTimeout(r, 500));
  xdo('windowfocus', '--sync', id);
  xdo('key', '--window', id, 'ctrl+a');
  xdo('type', '--window', id, '--delay', '15', target);
  await new Promise((r) => setTimeout(r, 300));
  xdo('key', '--window', id, 'Return');
}
