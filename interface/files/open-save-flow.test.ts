// The host path of the open and save flow against a stand-in bridge: dialog options, remembered
// folders, the working directory's subfolder, one file after another, the fallback on failure.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { dialogFolders, loadRememberedFolders } from '../shell/dialog-folders';
import { downloadText } from '../shell/save-text';
import { initWorkingDirectory } from '../workspace';
import type { ImportMeta } from './import';
import { openFile } from './open-flow';
import { saveExport } from './save-flow';

type Bridge = NonNullable<Window['__VELMORA__']>;

function install(bridge: Partial<Bridge>): void {
  (window as { __VELMORA__?: unknown }).__VELMORA__ = { invoke: async () => null, ...bridge };
}

beforeEach(() => {
  localStorage.clear();
  loadRememberedFolders();
  document.body.innerHTML = '<div id="toast"></div>';
});
afterEach(() => {
  delete (window as { __VELMORA__?: unknown }).__VELMORA__;
});

describe('opening through the host', () => {
  it('starts in the working directory subfolder by type, then in the remembered folder', async () => {
    const open = vi.fn(async () => ['/docs/Velmora/waypoints/a.wpt', { path: '/other/b.wpt' }]);
    const readFile = vi.fn(async (p: string) => new TextEncoder().encode(`body of ${p}`));
    install({
      dialogs: { open },
      files: { readFile, readTextFile: async () => '', exists: async () => true, mkdir: async () => {} },
      paths: { documentDir: async () => '/docs' },
    });
    await initWorkingDirectory();
    const calls: [string, string, ImportMeta][] = [];
    await openFile('.wpt', (text, name, meta) => calls.push([text, name, meta]));
    expect(open).toHaveBeenCalledWith({ multiple: true, directory: false, defaultPath: '/docs/Velmora/waypoints', filters: [{ name: 'Files', extensions: ['wpt'] }] });
    expect(calls).toEqual([
      ['body of /docs/Velmora/waypoints/a.wpt', 'a.wpt', { path: '/docs/Velmora/waypoints/a.wpt', format: 'wpt' }],
      ['body of /other/b.wpt', 'b.wpt', { path: '/other/b.wpt', format: 'wpt' }],
    ]);
    expect(localStorage.getItem('vmd-last-open-dir')).toBe('/other');
    await openFile('.gpx,.GPX', () => {});
    expect(open).toHaveBeenLastCalledWith(expect.objectContaining({ defaultPath: '/other', filters: [{ name: 'Files', extensions: ['gpx'] }] }));
  });

  it('a cancelled dialog reads nothing; a failed read keeps what was handed over and opens the picker', async () => {
    const click = vi.spyOn(HTMLInputElement.prototype, 'click').mockImplementation(() => {});
    const readTextFile = vi.fn(async (p: string) => {
      if (p.endsWith('bad.gpx')) throw new Error('unreadable');
      return 'ok';
    });
    const answers: unknown[] = [null, ['/a/good.gpx', '/a/bad.gpx', '/a/never.gpx']];
    install({ dialogs: { open: async () => answers.shift() as string[] }, files: { readTextFile, readFile: async () => new Uint8Array() } });
    const names: string[] = [];
    await openFile('.gpx', (_t, name) => names.push(name));
    expect(readTextFile).not.toHaveBeenCalled();
    expect(click).not.toHaveBeenCalled();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await openFile('.gpx', (_t, name) => names.push(name));
    expect(names).toEqual(['good.gpx']);
    expect(readTextFile).not.toHaveBeenCalledWith('/a/never.gpx');
    expect(click).toHaveBeenCalledTimes(1);
    expect(document.querySelector('input[type=file]')?.getAttribute('accept')).toBe('.gpx');
    click.mockRestore();
    warn.mockRestore();
  });

  it('reads the next file only once the one before has been taken in, so files read in slices land in order', async () => {
    const readTextFile = vi.fn(async (p: string) => p);
    install({ dialogs: { open: async () => ['/a/big.gpx', '/a/small.gpx'] }, files: { readTextFile, readFile: async () => new Uint8Array() } });
    let finishBig!: () => void;
    const taken: string[] = [];
    const opening = openFile('.gpx', (_t, name) => {
      taken.push(name);
      if (name === 'big.gpx') return new Promise<void>((resolve) => (finishBig = resolve));
    });
    await vi.waitFor(() => expect(taken).toEqual(['big.gpx']));
    await new Promise((r) => setTimeout(r, 0));
    expect(readTextFile).toHaveBeenCalledTimes(1);
    finishBig();
    await opening;
    expect(taken).toEqual(['big.gpx', 'small.gpx']);
  });
});

describe('saving through the host', () => {
  it('offers the name in the remembered folder with the filter of its type and writes the text', async () => {
    localStorage.setItem('vmd-last-save-dir', '/out');
    loadRememberedFolders();
    const save = vi.fn(async () => ({ path: '/chosen/Точки_1.wpt' }));
    const writeTextFile = vi.fn(async () => {});
    install({ dialogs: { save }, files: { writeTextFile } });
    await saveExport({ ok: true, fileName: 'Точки_1.wpt', mimeType: 'text/plain', text: 'a\r\nb' });
    expect(save).toHaveBeenCalledWith({ defaultPath: '/out/Точки_1.wpt', filters: [{ name: 'Waypoint files', extensions: ['wpt'] }] });
    expect(writeTextFile).toHaveBeenCalledWith('/chosen/Точки_1.wpt', 'a\r\nb');
    expect(dialogFolders.lastSaveDir).toBe('/chosen');
    expect(localStorage.getItem('vmd-last-save-dir')).toBe('/chosen');
    expect(document.getElementById('toast')?.textContent).toBe('✓ Сохранено: Точки_1.wpt');
  });

  it('cancelling writes and shows nothing; a failed write falls back to a download', async () => {
    const writeTextFile = vi.fn(async () => {
      throw new Error('disk full');
    });
    const answers: unknown[] = [null, '/x/tracks.plt'];
    install({ dialogs: { save: async () => answers.shift() as string }, files: { writeTextFile } });
    await downloadText('tracks.plt', 'text/plain', 't');
    expect(writeTextFile).not.toHaveBeenCalled();
    expect(document.getElementById('toast')?.textContent).toBe('');
    const clicked: string[] = [];
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(`${this.download} ${this.href}`);
    });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const blobs: Blob[] = [];
    URL.createObjectURL = vi.fn((blob: Blob) => {
      blobs.push(blob);
      return 'blob:velmora/1';
    });
    URL.revokeObjectURL = vi.fn();
    await downloadText('tracks.plt', 'text/plain', 't 1');
    expect(clicked).toEqual(['tracks.plt blob:velmora/1']);
    expect(blobs[0].type).toBe('text/plain;charset=utf-8');
    const saved = await new Promise<string>((resolve) => {
      const reader = new FileReader();
      reader.onload = () => resolve(String(reader.result));
      reader.readAsText(blobs[0]);
    });
    expect(saved).toBe('t 1');
    expect(document.getElementById('toast')?.textContent).toBe('✓ Сохранено: tracks.plt');
    click.mockRestore();
    warn.mockRestore();
  });
});
