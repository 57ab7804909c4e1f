// What a waypoint marker shows as its symbol; shared by the DOM marker and the canvas drawing.
import { garminToEmoji, DEFAULT_WAYPOINT_ICON } from '../model';

/** The symbol drawn in the marker: the icon, "⬤" when empty, a symbol name translated. */
export function displaySymbol(icon: unknown): string {
  const text = typeof icon === 'string' ? icon : '';
  if (text.trim() === '') return DEFAULT_WAYPOINT_ICON;
  if (text.length <= 2) return text;
  try {
    return garminToEmoji(text) || DEFAULT_WAYPOINT_ICON;
  } catch {
    return text;
  }
}
