// The pure path rules of the open and save dialogs: extension lists, path parts and the
// answers the host's dialog gives. Which formats exist is the files subsystem's table.

/** ".gpx,.GPX" → ["gpx"]: split at commas, trimmed, leading point dropped, lower-cased, unique. */
export function acceptExtensions(accept: string): string[] {
  const out: string[] = [];
  for (const part of String(accept ?? '').split(',')) {
    const ext = part.trim().replace(/^\./, '').toLowerCase();
    if (ext !== '' && !out.includes(ext)) out.push(ext);
  }
  return out;
}

/** The extension after the last point, lower-cased ("" without one). */
export function fileExtension(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
}

/** The folder of a path (the path without its last component), or null when it has none. */
export function parentFolder(path: string): string | null {
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  if (cut < 0) return null;
  return cut === 0 ? path.slice(0, 1) : path.slice(0, cut);
}

export function lastPathComponent(path: string): string {
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return path.slice(cut + 1);
}

/** A dialog answer (a path, an object with `path`, a list of either, or nothing) as a list of paths. */
export function dialogPaths(answer: unknown): string[] {
  const list = Array.isArray(answer) ? answer : answer == null ? [] : [answer];
  const out: string[] = [];
  for (const item of list) {
    const p = typeof item === 'string' ? item : item && typeof item === 'object' && typeof (item as { path?: unknown }).path === 'string' ? (item as { path: string }).path : '';
    if (p !== '') out.push(p);
  }
  return out;
}

/** A path inside a folder; a separator is put between unless the folder already ends in one. */
export function joinPath(folder: string, name: string): string {
  return folder.endsWith('/') || folder.endsWith('\\') ? folder + name : `${folder}/${name}`;
}
