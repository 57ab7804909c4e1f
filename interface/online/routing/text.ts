// The texts of road routes: names, distance, time and average speed, endpoint texts. Pure.
import type { LatLngLike } from '../../model';

/** "<lat>, <lng>" with 5 decimals: what a map pick writes into an endpoint field. */
export function positionText(p: LatLngLike): string {
  return `${p.lat.toFixed(5)}, ${p.lng.toFixed(5)}`;
}

/** A geocoded endpoint's field text: "<name> (<lat>, <lon>)" with 4 decimals. */
export function geocodedText(name: string, p: LatLngLike): string {
  return `${name} (${p.lat.toFixed(4)}, ${p.lng.toFixed(4)})`;
}

/** "<h> ч <m> мин" from an hour on, else "<m> мин"; whole minutes, rounded. */
export function formatOsrmDuration(seconds: number): string {
  if (!Number.isFinite(seconds) || seconds < 0) return '—';
  const minutes = Math.round(seconds / 60);
  const hours = Math.floor(minutes / 60);
  return hours > 0 ? `${hours} ч ${minutes % 60} мин` : `${minutes} мин`;
}

/** "<km, 1 decimal> км". */
export function formatRouteDistance(metres: number): string {
  return `${(metres / 1000).toFixed(1)} км`;
}

/** Kilometres per hour with no decimals, "—" when the duration is not above 0; the unit follows. */
export function formatAverageSpeed(metres: number, seconds: number): string {
  const speed = seconds > 0 ? (metres / 1000 / (seconds / 3600)).toFixed(0) : '—';
  return `${speed} км/ч`;
}

/** The list line "<km> км · <duration> · <speed> км/ч". */
export function routeFiguresLine(metres: number, seconds: number): string {
  return `${formatRouteDistance(metres)} · ${formatOsrmDuration(seconds)} · ${formatAverageSpeed(metres, seconds)}`;
}

/** One trailing "(…)" group dropped, then the part before the first comma; empty gives the fallback. */
export function shortRouteLabel(label: string, fallback: 'A' | 'B'): string {
  const short = label.replace(/\s*\([^()]*\)\s*$/, '').trim().split(',')[0].trim();
  return short || fallback;
}

/** "<from> → <to>", with " · вариант <k>" when the answer held more than one route. */
export function buildOsrmRouteName(fromLabel: string, toLabel: string, k: number, count: number): string {
  const base = `${shortRouteLabel(fromLabel, 'A')} → ${shortRouteLabel(toLabel, 'B')}`;
  return count > 1 ? `${base} · вариант ${k}` : base;
}
