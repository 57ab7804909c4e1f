// Pure rules for offline map file names: accepted extensions, the safe name a map is stored
// under, the free name beside existing files, and the texts of the list and the layer rows.
// The host applies the same name rules on its side (core/offline/map_names).

export const OFFLINE_MAP_EXTENSIONS: readonly string[] = ['sqlitedb', 'mbtiles', 'rmap'];

const DEFAULT_NAME = 'map.sqlitedb';
const DEFAULT_BASE = 'map';
const DEFAULT_EXTENSION = 'sqlitedb';
/** Leaves room for "_NNNN.sqlitedb" under the file system's 255-byte name limit. */
const MAX_BASE_BYTES = 200;

/** The last component after a slash or backslash. */
export function getFileNameFromPath(path: string): string {
  const text = String(path ?? '');
  return text.slice(Math.max(text.lastIndexOf('/'), text.lastIndexOf('\\')) + 1);
}

/** The text after the last dot, lower-cased, when it is letters and digits only; else "". */
export function offlineMapExtension(name: string): string {
  const dot = name.lastIndexOf('.');
  if (dot < 0) return '';
  const ext = name.slice(dot + 1);
  return /^[A-Za-z0-9]+$/.test(ext) ? ext.toLowerCase() : '';
}

export function isOfflineMapFileName(name: string): boolean {
  return OFFLINE_MAP_EXTENSIONS.includes(offlineMapExtension(String(name ?? '')));
}

interface NameParts {
  base: string;
  ext: string;
}

// Less-than, greater-than, colon, quote, slashes, bar, question mark, asterisk, C0 controls, and
// halves of surrogate pairs that lost their partner (the bridge cannot carry them).
const UNSAFE = /[<>:"/\\|?*\u0000-\u001f]|[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g;

function cutToBytes(text: string, limit: number): string {
  const encoder = new TextEncoder();
  if (encoder.encode(text).length <= limit) return text;
  let out = '';
  let bytes = 0;
  for (const ch of text) {
    const size = encoder.encode(ch).length;
    if (bytes + size > limit) break;
    out += ch;
    bytes += size;
  }
  return out;
}

function splitName(name: string): NameParts {
  const file = getFileNameFromPath(String(name ?? '')) || DEFAULT_NAME;
  const own = offlineMapExtension(file);
  const rawBase = own ? file.slice(0, file.length - own.length - 1) : file;
  const ext = OFFLINE_MAP_EXTENSIONS.includes(own) ? own : DEFAULT_EXTENSION;
  let base = rawBase.replace(UNSAFE, '_').replace(/\s+/g, ' ').trim().replace(/^\.+|\.+$/g, '');
  base = cutToBytes(base, MAX_BASE_BYTES);
  return { base: base || DEFAULT_BASE, ext };
}

/** The safe file name a map is stored under ("a:b?.MBTILES" → "a_b_.mbtiles", "...txt" → "map.sqlitedb"). */
export function sanitizeOfflineMapFileName(name: string): string {
  const { base, ext } = splitName(name);
  return `${base}.${ext}`;
}

/** The safe name, or base_2.ext, base_3.ext … the first one `taken` says is free. */
export async function freeOfflineMapName(name: string, taken: (candidate: string) => boolean | Promise<boolean>): Promise<string> {
  const { base, ext } = splitName(name);
  let candidate = `${base}.${ext}`;
  for (let n = 2; await taken(candidate); n++) candidate = `${base}_${n}.${ext}`;
  return candidate;
}

/** The size line of a map card: MiB with one decimal, "?" when unknown. */
export function formatOfflineMapSize(bytes: unknown): string {
  if (typeof bytes !== 'number' || !Number.isFinite(bytes) || bytes < 0) return '?';
  return `${(bytes / (1024 * 1024)).toFixed(1)} МБ`;
}

/** The name of a layer-window row: without a final ".sqlitedb" or ".mbtiles" (".rmap" stays). */
export function offlineLayerRowName(fileName: string): string {
  return String(fileName ?? '').replace(/\.(sqlitedb|mbtiles)$/i, '');
}
