// The two variants of the "sqlitedb" layout written by the download: which z a tile is stored
// under and what the `info` row says. RMaps-layout tools write the smallest and largest stored z
// into `info` (for RMaps 17 − highest and 17 − lowest zoom); readers rely on that.

/** The dialog's values: "locus" is the RMaps choice. */
export type DownloadFormat = 'locus' | 'osmand';

/** The host writer's name of the variant. */
export function hostVariant(format: DownloadFormat): 'rmaps' | 'osmand' {
  return format === 'locus' ? 'rmaps' : 'osmand';
}

export function storedZoom(format: DownloadFormat, z: number): number {
  return format === 'locus' ? 17 - z : z;
}

export function infoRow(format: DownloadFormat, zMin: number, zMax: number): { minzoom: number; maxzoom: number } {
  const a = storedZoom(format, zMin);
  const b = storedZoom(format, zMax);
  return { minzoom: Math.min(a, b), maxzoom: Math.max(a, b) };
}

export function readFormat(value: unknown): DownloadFormat {
  return value === 'osmand' ? 'osmand' : 'locus';
}
