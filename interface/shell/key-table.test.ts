// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { isTextEntryField, resolveKeyAction, type KeyAction } from './key-table';

describe('resolveKeyAction', () => {
  const cases: Array<[string, boolean, boolean, KeyAction | null]> = [
    // key, ctrl, in a field, action
    ['w', false, false, 'toggle-waypoint'],
    ['W', false, false, 'toggle-waypoint'],
    ['ц', false, false, null], // the W key with a Cyrillic layout
    ['w', true, false, null], // Ctrl+W
    ['k', false, false, 'toggle-lock'],
    ['K', false, false, 'toggle-lock'],
    ['f', false, false, 'fit'],
    ['m', false, false, 'toggle-ruler'],
    ['l', false, false, 'layers'],
    ['t', false, false, 'new-track'],
    ['r', false, false, 'new-route'],
    ['d', false, false, 'area-select'],
    ['k', true, false, null],
    ['h', false, false, 'navigate'],
    ['H', false, false, 'navigate'],
    [' ', false, false, 'navigate'],
    ['р', false, false, null], // H with a Cyrillic layout
    ['z', true, false, 'undo'],
    ['Z', true, false, 'undo'], // Ctrl+Shift+Z
    ['z', false, false, null],
    ['я', true, false, null], // Ctrl+Z with a Cyrillic layout
    ['s', true, false, 'save-gpx'],
    ['s', false, false, null],
    ['Delete', false, false, 'delete'],
    ['Backspace', false, false, null],
    ['Escape', false, false, 'escape'],
    ['Escape', false, true, 'escape-field'],
    ['w', false, true, null],
    ['Delete', false, true, null],
    ['z', true, true, null],
    ['F1', false, false, null],
    ['?', false, false, null], // the help key has its own handler
  ];
  it.each(cases)('%j ctrl=%s field=%s → %s', (key, ctrlKey, inField, expected) => {
    expect(resolveKeyAction({ key, ctrlKey, inField })).toBe(expected);
  });
});

describe('isTextEntryField', () => {
  const make = (html: string) => {
    const host = document.createElement('div');
    host.innerHTML = html;
    return host.firstElementChild;
  };
  it.each([
    ['<input type="text">', true],
    ['<input>', true],
    ['<input type="number">', true],
    ['<input type="search">', true],
    ['<textarea></textarea>', true],
    ['<select></select>', true],
    ['<input type="checkbox">', false],
    ['<input type="color">', false],
    ['<input type="range">', false],
    ['<button></button>', false],
    ['<div></div>', false],
  ])('%s → %s', (html, expected) => {
    expect(isTextEntryField(make(html))).toBe(expected);
  });
  it('nothing focused is no field', () => {
    expect(isTextEntryField(null)).toBe(false);
  });
});
