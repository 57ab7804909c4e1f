// The download's file name: the rule that fills the field, and the check of what the user typed.

export const DEFAULT_FILE_NAME = 'map.sqlitedb';

/** "Спутник Google" + 2 overlays, zooms 9–13 → "Спутник_Google+2ов_z9-13.sqlitedb". */
export function downloadFileName(baseLabel: string, overlayCount: number, zMin: number, zMax: number): string {
  // A label is catalogue text: a path separator in it must not become a folder of the name.
  const base = baseLabel.replace(/\s+/g, '_').replace(/[/\\]/g, '_');
  const overlays = overlayCount > 0 ? `+${overlayCount}ов` : '';
  return `${base}${overlays}_z${zMin}-${zMax}.sqlitedb`;
}

export type FileNameCheck = { ok: true; name: string } | { ok: false; message: string };

/** Empty gives the default name; separators and names without ".sqlitedb" are refused. */
export function checkFileName(raw: string): FileNameCheck {
  const name = raw.trim();
  if (name === '') return { ok: true, name: DEFAULT_FILE_NAME };
  if (/[/\\]/.test(name)) return { ok: false, message: '⚠ Имя файла не может содержать «/» или «\\»' };
  if (/[\u0000-\u001f]/.test(name) || name === '.sqlitedb' || /^\.+$/.test(name)) return { ok: false, message: '⚠ Недопустимое имя файла' };
  if (!name.toLowerCase().endsWith('.sqlitedb')) return { ok: false, message: '⚠ Имя файла должно оканчиваться на .sqlitedb' };
  return { ok: true, name };
}
