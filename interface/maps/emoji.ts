// Emoji of a layer label: the first matching word wins, case-insensitive, anywhere in the label.
const RULES: Array<[RegExp, string]> = [
  [/спутник|гибрид/i, '🛰'],
  [/ггц/i, '📋'],
  [/рельеф|topo|генштаб/i, '🏔'],
  [/cycle|велосипед/i, '🚴'],
  [/mtb/i, '🚵'],
];

export function getLayerEmoji(label: unknown): string {
  const text = typeof label === 'string' ? label : '';
  for (const [pattern, emoji] of RULES) if (pattern.test(text)) return emoji;
  return '🗺';
}
