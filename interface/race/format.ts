// Figures as the panel, the charts and the export show them. A missing or unusable value
// is "—", never "NaN".
export const RR_DASH = '—';

function usable(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

/** 3725 → "1:02:05", 65 → "1:05", 59.9 → "0:59"; missing or negative → "—". */
export function rrFmtTime(seconds: unknown): string {
  if (!usable(seconds) || seconds < 0) return RR_DASH;
  const h = Math.floor(seconds / 3600);
  const m = Math.floor((seconds % 3600) / 60);
  const s = Math.floor(seconds % 60);
  const mm = String(m).padStart(2, '0');
  const ss = String(s).padStart(2, '0');
  return h > 0 ? `${h}:${mm}:${ss}` : `${m}:${ss}`;
}

/** m/s as km/h with 1 decimal (no unit). */
export function rrFmtSpeed(metresPerSecond: unknown): string {
  return usable(metresPerSecond) ? (metresPerSecond * 3.6).toFixed(1) : RR_DASH;
}

/** Metres as km with 2 decimals (no unit). */
export function rrFmtDist(metres: unknown): string {
  return usable(metres) ? (metres / 1000).toFixed(2) : RR_DASH;
}
