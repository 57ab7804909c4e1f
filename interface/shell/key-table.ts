// Which global shortcut a key press stands for. Keys are matched by the character they produce,
// so the letter shortcuts act only with a Latin layout; upper and lower case act alike.

export type KeyAction =
  | 'escape'
  /** Escape while typing: leave the field and close the windows, nothing else. */
  | 'escape-field'
  | 'navigate'
  | 'toggle-waypoint'
  | 'new-track'
  | 'new-route'
  | 'toggle-ruler'
  | 'area-select'
  | 'layers'
  | 'toggle-lock'
  | 'fit'
  | 'delete'
  | 'undo'
  | 'save-gpx';

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  /** The focus is in a text field, a text area or a selector. */
  inField: boolean;
}

/** Letters that act only without Ctrl. */
const PLAIN_LETTERS: Readonly<Record<string, KeyAction>> = {
  w: 'toggle-waypoint',
  t: 'new-track',
  r: 'new-route',
  m: 'toggle-ruler',
  d: 'area-select',
  l: 'layers',
  k: 'toggle-lock',
  f: 'fit',
};

/** Letters that act only with Ctrl. */
const CTRL_LETTERS: Readonly<Record<string, KeyAction>> = {
  z: 'undo',
  s: 'save-gpx',
};

/** Actions whose browser default (scrolling, saving the page) is cancelled. */
export const CANCELS_DEFAULT: ReadonlySet<KeyAction> = new Set<KeyAction>(['navigate', 'undo', 'save-gpx']);

/** The shortcut of a key press, or null when the key is not one (or belongs to the focused field). */
export function resolveKeyAction(press: KeyPress): KeyAction | null {
  const { key, ctrlKey, inField } = press;
  if (inField) return key === 'Escape' ? 'escape-field' : null;
  if (key === 'Escape') return 'escape';
  if (key === 'Delete') return 'delete';
  if (key === ' ' || key === 'h' || key === 'H') return 'navigate';
  if (key.length !== 1) return null;
  const letter = key.toLowerCase();
  if (ctrlKey) return CTRL_LETTERS[letter] ?? null;
  return PLAIN_LETTERS[letter] ?? null;
}

const TEXT_INPUT_TYPES = new Set(['text', 'search', 'number', 'email', 'url', 'tel', 'password', 'date', 'time', 'datetime-local', 'month', 'week']);

/** Text fields, text areas and selectors keep their keys; checkboxes, sliders and buttons do not. */
export function isTextEntryField(target: EventTarget | null): boolean {
  if (typeof Element === 'undefined' || !(target instanceof Element)) return false;
  const tag = target.tagName.toLowerCase();
  if (tag === 'textarea' || tag === 'select') return true;
  if (tag === 'input') return TEXT_INPUT_TYPES.has(((target as HTMLInputElement).type || 'text').toLowerCase());
  return (target as HTMLElement).isContentEditable === true;
}
