// When the first-run guide is due: never dismissed, no working data, and no trace of earlier use.
export const ONBOARDING_DONE_KEY = 'vmd-onboarding-done';
export const EARLIER_USE_KEYS = [
  'vmd-state',
  'vmd-map-view',
  'vmd-sync-email',
  'vmd-last-open-dir',
  'vmd-last-save-dir',
  'vmd-custom-layers',
] as const;

export interface WorkingDataCounts {
  waypoints: number;
  tracks: number;
  routes: number;
  gpxFiles: number;
  sourceFiles: number;
}

export const NO_WORKING_DATA: WorkingDataCounts = { waypoints: 0, tracks: 0, routes: 0, gpxFiles: 0, sourceFiles: 0 };

export function onboardingDue(read: (key: string) => string | null, counts: WorkingDataCounts): boolean {
  if (read(ONBOARDING_DONE_KEY) !== null) return false;
  if (Object.values(counts).some((n) => Number(n) > 0)) return false;
  return EARLIER_USE_KEYS.every((key) => {
    const value = read(key);
    return value === null || value === '{}' || value === '[]';
  });
}
