// Texts of the cache tab: sizes, counts and the fill bar.

const KIB = 1024;
const MIB = 1024 ** 2;
const GIB = 1024 ** 3;

/** 1.5 ГБ, 12 МБ, 0 КБ: GiB with one decimal, MiB and KiB whole. */
export function formatSize(bytes: number): string {
  const b = Number.isFinite(bytes) && bytes > 0 ? bytes : 0;
  if (b >= GIB) return `${(b / GIB).toFixed(1)} ГБ`;
  if (b >= MIB) return `${(b / MIB).toFixed(0)} МБ`;
  return `${(b / KIB).toFixed(0)} КБ`;
}

/** A count in Russian digit grouping (20 000). */
export function formatCount(n: number): string {
  return n.toLocaleString('ru-RU');
}

/** Width of the fill bar in percent: rounded, at most 100, 0 without a limit. */
export function fillPercent(total: number, limit: number): number {
  if (!(limit > 0)) return 0;
  return Math.min(100, Math.round((total / limit) * 100));
}
