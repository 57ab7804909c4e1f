// The monitoring statuses a device or this installation can announce. The first entry is the
// fallback for any code the table does not know.

export interface LiveStatus {
  code: string;
  emoji: string;
  label: string;
  glyph: string;
  color: string;
}

export const LIVE_STATUS_OPTIONS: readonly LiveStatus[] = Object.freeze([
  { code: 'none', emoji: '🙂', label: 'Без статуса', glyph: '✴', color: '#888888' },
  { code: 'looking_company', emoji: '🤝', label: 'Ищу компанию', glyph: '🤝', color: '#42A5F5' },
  { code: 'take_with_me', emoji: '🚙', label: 'Возьму в компанию', glyph: '🚙', color: '#66BB6A' },
  { code: 'tourism', emoji: '🏕️', label: 'Туризм', glyph: '🏕', color: '#FFB300' },
  { code: 'race', emoji: '🏁', label: 'Гонка', glyph: '🏁', color: '#AB47BC' },
  { code: 'sos', emoji: '🆘', label: 'SOS', glyph: 'SOS', color: '#E53935' },
]);

export function liveStatusInfo(code: unknown): LiveStatus {
  const wanted = typeof code === 'string' ? code.trim().toLowerCase() : '';
  return LIVE_STATUS_OPTIONS.find((s) => s.code === wanted) ?? LIVE_STATUS_OPTIONS[0];
}

/** What the diamond shows: the glyph when it is short (at most 3 UTF-16 units), else the emoji. */
export function liveStatusGlyph(status: LiveStatus): string {
  return status.glyph.length <= 3 ? status.glyph : status.emoji;
}
