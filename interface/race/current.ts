// The single current report: set when a report is generated, dropped when it is closed
// (also when its track is removed).
import type { RrData } from './types';

export let rrData: RrData | null = null;

export function setRrData(data: RrData | null): void {
  rrData = data;
}
