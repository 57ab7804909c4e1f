// The "Загружено" list of the files window: the source-file registry, newest first.
import { loadedSourceFiles, type LoadedSourceFile } from '../model';
import { sourceFormatLabel } from './registry';

export const NO_SOURCE_FILES = 'Импортированных файлов пока нет';

function entryTime(entry: LoadedSourceFile): number {
  const t = Date.parse(entry.updatedAt || entry.importedAt || '');
  return Number.isFinite(t) ? t : -Infinity;
}

/** Newest first by the update time (else the import time); unreadable dates last, list order kept on ties. */
export function sortedSourceFiles(list: readonly LoadedSourceFile[]): LoadedSourceFile[] {
  return list
    .map((entry, index) => ({ entry, index, time: entryTime(entry) }))
    .sort((a, b) => (b.time === a.time ? a.index - b.index : b.time > a.time ? 1 : -1))
    .map((x) => x.entry);
}

/** The second line of a row: "3 тчк · 1 трек", or "без объектов", then " · " and the path. */
export function sourceFileInfo(entry: LoadedSourceFile): string {
  const c = entry.entityCounts ?? { waypoints: 0, tracks: 0, routes: 0 };
  const parts: string[] = [];
  if (c.waypoints > 0) parts.push(`${c.waypoints} тчк`);
  if (c.tracks > 0) parts.push(`${c.tracks} трек`);
  if (c.routes > 0) parts.push(`${c.routes} марш`);
  const counts = parts.length > 0 ? parts.join(' · ') : 'без объектов';
  return entry.path ? `${counts} · ${entry.path}` : counts;
}

export function renderLoadedSourceFiles(): void {
  const box = document.getElementById('loaded-source-files');
  if (!box) return;
  box.replaceChildren();
  if (loadedSourceFiles.length === 0) {
    const empty = document.createElement('div');
    empty.className = 'files-empty';
    empty.textContent = NO_SOURCE_FILES;
    box.appendChild(empty);
    return;
  }
  for (const entry of sortedSourceFiles(loadedSourceFiles)) {
    const row = document.createElement('div');
    row.className = 'files-row';
    row.dataset.key = entry.key;
    const top = document.createElement('div');
    top.className = 'files-row-top';
    const name = document.createElement('span');
    name.className = 'files-row-name';
    name.textContent = entry.name;
    name.title = entry.path || entry.name;
    const format = document.createElement('span');
    format.className = 'files-row-format';
    format.textContent = sourceFormatLabel(entry.format);
    top.append(name, format);
    const info = document.createElement('div');
    info.className = 'files-row-info';
    info.textContent = sourceFileInfo(entry);
    row.append(top, info);
    box.appendChild(row);
  }
}
