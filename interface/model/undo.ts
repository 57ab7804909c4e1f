// The undo stack as data, plus a registry of how each kind is undone. The model installs
// the kinds it can undo on its own records (see undo-kinds.ts); the tools install the kinds
// whose state lives with them: the route builder "addRoutePoint" and "cancelRouteBuild", the
// track tool "cancelTrackTool". Views learn about changes through the view hooks.
import type { UndoEntry, UndoEntryOf, UndoKind } from './types';

export const MAX_UNDO = 50;

export const NOTHING_TO_UNDO_MESSAGE = 'Нечего отменять';

const stack: UndoEntry[] = [];

/** Newest last; never emptied while the window lives. */
export const undoStack: readonly UndoEntry[] = stack;

/** Undoes one entry; returns the toast text, or null when the entry was dropped without effect. */
export type UndoHandler<K extends UndoKind> = (entry: UndoEntryOf<K>) => string | null;

const handlers: { [K in UndoKind]?: UndoHandler<K> } = {};

let feedback: (text: string) => void = () => {};

/** Replaces how entries of one kind are undone. */
export function registerUndoHandler<K extends UndoKind>(kind: K, handler: UndoHandler<K>): void {
  (handlers as Record<string, unknown>)[kind] = handler;
}

/** Where the text after an undo goes (the toast). */
export function setUndoFeedback(show: (text: string) => void): void {
  feedback = show;
}

/** Adds an entry; beyond the limit the oldest is dropped. */
export function pushUndo(entry: UndoEntry): void {
  if (!entry || typeof entry !== 'object' || typeof entry.type !== 'string') return;
  stack.push(entry);
  while (stack.length > MAX_UNDO) stack.shift();
}

function show(text: string): void {
  try {
    feedback(text);
  } catch (err) {
    console.warn('Undo feedback failed:', err);
  }
}

/**
 * Pops the newest entry and undoes it. Returns the text that was shown, or null when the
 * entry had nothing left to act on. Undo neither saves the snapshot nor touches metadata.
 */
export function undoLastAction(): string | null {
  const entry = stack.pop();
  if (!entry) {
    show(NOTHING_TO_UNDO_MESSAGE);
    return NOTHING_TO_UNDO_MESSAGE;
  }
  const handler = handlers[entry.type] as UndoHandler<UndoKind> | undefined;
  if (!handler) {
    console.warn(`No undo handler for "${entry.type}"; entry dropped`);
    return null;
  }
  let text: string | null;
  try {
    text = handler(entry);
  } catch (err) {
    console.warn(`Undo of "${entry.type}" failed:`, err);
    return null;
  }
  if (text) show(text);
  return text;
}
