// Symbol names that GPS devices and other programs write into <sym>, and the map symbol
// each one stands for. Matched after trimming and lower-casing.

const GROUPS: readonly (readonly [string, readonly string[]])[] = [
  ['🟢', ['flag, green', 'circle, green']],
  ['🔵', ['flag, blue', 'circle, blue']],
  ['🔴', ['flag, red', 'circle, red']],
  ['🚩', ['flag']],
  ['📍', ['pin, green', 'pin, blue', 'pin, red']],
  ['⛺', ['campground', 'camp']],
  ['🅿', ['parking area', 'parking']],
  ['⛽', ['gas station', 'fuel']],
  ['🍽', ['restaurant', 'food']],
  ['🏨', ['hotel', 'lodging']],
  ['🏥', ['hospital', 'medical']],
  ['⚠', ['danger area', 'danger']],
  ['☠', ['skull and crossbones']],
  ['💣', ['mine']],
  ['✖', ['crossing']],
  ['🌉', ['bridge']],
  ['🏔', ['summit', 'mountain']],
  ['🥾', ['trail head', 'trailhead']],
  ['🌲', ['forest', 'tree']],
  ['🌳', ['park']],
  ['💧', ['water', 'lake']],
  ['🌊', ['river', 'dam']],
  ['🎣', ['fishing area', 'fishing']],
  ['🦌', ['hunting area']],
  ['🏠', ['house']],
  ['🏢', ['building']],
  ['⛪', ['church']],
  ['⚰', ['cemetery']],
  ['🗼', ['tower', 'lighthouse']],
  ['🚗', ['car']],
  ['🚛', ['truck']],
  ['🚴', ['bike']],
  ['🏍', ['motorcycle']],
  ['⚓', ['anchor']],
  ['⛵', ['boat']],
  ['🚢', ['ship']],
  ['📞', ['phone']],
  ['ℹ', ['information']],
  ['💎', ['geocache']],
  ['📡', ['navaid, white', 'navaid, amber', 'navaid, black', 'navaid, blue', 'navaid, green', 'navaid, red']],
  ['🔶', ['diamond, red']],
  ['🔷', ['diamond, green', 'diamond, blue']],
  ['🟥', ['square, red']],
  ['🟩', ['square, green']],
  ['🟦', ['square, blue']],
  ['🔺', ['triangle, red', 'triangle, green', 'triangle, blue']],
  ['🏁', ['start', 'finish']],
  ['🛑', ['stop']],
  ['⬤', ['default', 'waypoint', 'dot']],
];

export const DEFAULT_SYMBOL = '⬤';

/** Symbol name (lower case) → map symbol. */
export const garminSymbolMap: Readonly<Record<string, string>> = Object.freeze(
  Object.fromEntries(GROUPS.flatMap(([symbol, names]) => names.map((name) => [name, symbol]))),
);

/**
 * The map symbol for a symbol name; an unknown name is kept as it is (the waypoint layer
 * shows it as text), and an empty one gives the default dot.
 */
export function garminToEmoji(name: unknown): string {
  const text = typeof name === 'string' ? name : name === null || name === undefined ? '' : String(name);
  const key = text.trim().toLowerCase();
  if (key === '') return DEFAULT_SYMBOL;
  return Object.prototype.hasOwnProperty.call(garminSymbolMap, key) ? garminSymbolMap[key] : text;
}
