// File names offered for saving, and names derived from opened files.

const EXPORT_UNSAFE = /[^A-Za-z0-9а-яА-Я_-]/gu;
const SYNC_UNSAFE = /[^A-Za-z0-9а-яА-Я_\- ]/gu;
const SYNC_STORED_UNSAFE = /[^A-Za-z0-9а-яА-Я_\- .]/gu;

/**
 * A saved file's name: every character other than Latin and Russian letters, digits,
 * underscore and hyphen becomes "_" (Точки/1 → Точки_1), then the extension.
 */
export function exportFileName(name: unknown, fallback: string, extension: string): string {
  const base = typeof name === 'string' && name !== '' ? name : fallback;
  return `${base.replace(EXPORT_UNSAFE, '_')}.${extension}`;
}

/** The sync files' rule: spaces are kept as well. */
export function syncFileName(name: unknown, fallback: string): string {
  const base = typeof name === 'string' && name !== '' ? name : fallback;
  return `${base.replace(SYNC_UNSAFE, '_')}.gpx`;
}

/** A stored GPX document keeps its own name (with its extension), points allowed. */
export function syncStoredGpxName(name: unknown): string {
  const base = typeof name === 'string' && name !== '' ? name : 'imported.gpx';
  return base.replace(SYNC_STORED_UNSAFE, '_');
}

/** The file name without its last extension ("a.b.gpx" → "a.b"); folders are not expected here. */
export function fileBaseName(fileName: unknown): string {
  const name = typeof fileName === 'string' ? fileName : '';
  const dot = name.lastIndexOf('.');
  return dot < 0 ? name : name.slice(0, dot);
}

/** The set a GPX file's waypoints go into. */
export function gpxSetName(fileName: unknown): string {
  return fileBaseName(fileName) || 'GPX';
}

/** The set a WPT file's waypoints go into. */
export function wptSetName(fileName: unknown): string {
  return fileBaseName(fileName) || 'Импорт';
}
