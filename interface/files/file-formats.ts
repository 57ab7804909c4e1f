// The one table of the file formats this program opens: extension, how the bytes are decoded,
// what the browser picker and the open dialog accept, the working directory's subfolder, the
// save dialog's filter name, the pure reader and the step that applies what it read. The open
// buttons, the drop target, the picker, the dialogs and the decoding all read it.
import { gpxReading, parseGpx, parsePlt, parseRte, parseWpt } from '../formats';
import type { GpxParseResult, PltParseResult, RteParseResult, WptParseResult } from '../formats';
import { fileExtension } from '../shell/dialog-paths';
import { runUntilDone } from '../shell/task-slices';
import { applyGpxFile, applyPlt, applyRte, applyWpt, type ImportMeta } from './import';

export type FileFormatName = 'gpx' | 'wpt' | 'plt' | 'rte';

/** 'ozi': UTF-8 when valid, else Windows-1251 (OziExplorer files); 'utf-8': text as it is. */
export type FileDecoding = 'utf-8' | 'ozi';

export interface FileFormat<Parsed = unknown> {
  readonly extension: FileFormatName;
  readonly decoding: FileDecoding;
  /** The picker's accept attribute; its extensions are the open dialog's filter. */
  readonly accept: string;
  /** Where in the working directory an open dialog of this format starts. */
  readonly openFolder: string;
  readonly saveFilter: string;
  /** Pure: the file's text as plain records. */
  reader(text: string, fileName: string): Parsed;
  /** The same reading in steps, for formats whose large files would hold the page too long in one task. */
  readInSteps?(text: string): { run(expired?: () => boolean): Parsed | null };
  /** Makes sets, waypoints, tracks and routes of what was read, registers the file and toasts (a promise while a large file is still being added). */
  apply(parsed: Parsed, text: string, fileName: string, meta: ImportMeta): void | Promise<void>;
}

const GPX: FileFormat<GpxParseResult> = { extension: 'gpx', decoding: 'utf-8', accept: '.gpx,.GPX', openFolder: 'gpx', saveFilter: 'GPX files', reader: parseGpx, readInSteps: gpxReading, apply: applyGpxFile };
const WPT: FileFormat<WptParseResult> = { extension: 'wpt', decoding: 'ozi', accept: '.wpt', openFolder: 'waypoints', saveFilter: 'Waypoint files', reader: parseWpt, apply: applyWpt };
const PLT: FileFormat<PltParseResult> = { extension: 'plt', decoding: 'ozi', accept: '.plt', openFolder: 'tracks', saveFilter: 'Track files', reader: parsePlt, apply: applyPlt };
const RTE: FileFormat<RteParseResult> = { extension: 'rte', decoding: 'ozi', accept: '.rte,.RTE', openFolder: 'routes', saveFilter: 'Route files', reader: parseRte, apply: applyRte };

export const FILE_FORMATS = { gpx: GPX, wpt: WPT, plt: PLT, rte: RTE } as const satisfies Record<FileFormatName, FileFormat>;

/** A file's records, read in slices where its format can (a promise then, unless the file is small). */
export function readFileText<Parsed>(format: FileFormat<Parsed>, text: string, fileName: string): Parsed | Promise<Parsed> {
  if (!format.readInSteps) return format.reader(text, fileName);
  const reading = format.readInSteps(text);
  return runUntilDone((expired) => reading.run(expired));
}

/** Reads a file's text once with its format's reader and applies the result. */
export function importText(format: FileFormat, text: string, fileName: string, meta: ImportMeta): void | Promise<void> {
  const parsed = readFileText(format, text, fileName);
  if (parsed instanceof Promise) return parsed.then((records) => format.apply(records, text, fileName, meta));
  return format.apply(parsed, text, fileName, meta);
}

/** The format of an extension (any case), or null. */
export function formatOfExtension(extension: string | undefined): FileFormat | null {
  const key = (extension ?? '').toLowerCase();
  return Object.prototype.hasOwnProperty.call(FILE_FORMATS, key) ? (FILE_FORMATS[key as FileFormatName] as FileFormat) : null;
}

/** The format of a file by the extension after its last point, or null. */
export function formatOfName(name: string): FileFormat | null {
  return formatOfExtension(fileExtension(name));
}

/** OziExplorer files may be Windows-1251; everything else is read as UTF-8 text. */
export function isOziDecoded(name: string): boolean {
  return formatOfName(name)?.decoding === 'ozi';
}

/** The working directory's subfolder an open dialog of this type starts in, or null. */
export function openSubfolder(extension: string | undefined): string | null {
  return formatOfExtension(extension)?.openFolder ?? null;
}

export function saveFilterName(extension: string): string {
  return formatOfExtension(extension)?.saveFilter ?? 'Files';
}

/**
 * Which format a dropped file goes to, by the extension after its last point (any case), or
 * the toast for a format this program does not read. Offline map files are sorted out before this.
 */
export function droppedFileReader(fileName: unknown): { reader: FileFormatName } | { toast: string } {
  const ext = fileExtension(typeof fileName === 'string' ? fileName : '');
  const format = formatOfExtension(ext);
  return format ? { reader: format.extension } : { toast: `Формат не поддерживается: .${ext}` };
}
