// The progress line of a running download. Pure.
import { formatCount } from './estimate';

export interface ProgressView {
  percent: number;
  status: string;
  speed: string;
}

export function progressView(done: number, total: number, seconds: number): ProgressView {
  const percent = total > 0 ? Math.round((done / total) * 100) : 100;
  const speed = seconds > 0 ? Math.round(done / seconds) : 0;
  const remaining = speed > 0 ? Math.round((total - done) / speed) : 0;
  return {
    percent,
    status: `${formatCount(done)} / ${formatCount(total)} тайлов (${percent}%)`,
    speed: `${speed} т/с · ~${remaining} сек`,
  };
}
