import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

type Model = typeof import('../model');
type Workspace = typeof import('./index');
type Hooks = typeof import('../shell/hooks');
let model: Model;
let workspace: Workspace;
let shell: Hooks;

/** The host's file and path services over an in-memory folder tree. */
class FakeHost {
  files = new Map<string, string>();
  dirs = new Set<string>();
  writes: string[] = [];
  failMkdir: (path: string) => boolean = () => false;
  constructor(public documents: string | null = '/home/u/Documents') {}
  bridge() {
    return {
      invoke: async () => null,
      paths: { documentDir: async () => this.documents },
      files: {
        exists: async (p: string) => this.files.has(p) || this.dirs.has(p),
        mkdir: async (p: string, opts?: { recursive?: boolean }) => {
          if (this.failMkdir(p)) throw new Error(`cannot create the folder ${p}: Permission denied`);
          if (!opts?.recursive) throw new Error('expected a recursive mkdir');
          this.dirs.add(p);
        },
        readTextFile: async (p: string) => {
          const text = this.files.get(p);
          if (text === undefined) throw new Error(`cannot read ${p}: No such file or directory`);
          return text;
        },
        writeTextFile: async (p: string, text: string) => {
          this.writes.push(p);
          this.files.set(p, text);
        },
      },
    };
  }
}

const SESSION = '/home/u/Documents/Velmora/session.json';
let host: FakeHost;

/** A fresh document start: new module instances over the same storage and host folder. */
async function start(withHost = true) {
  vi.resetModules();
  (globalThis as { __VELMORA__?: unknown }).__VELMORA__ = withHost ? host.bridge() : undefined;
  document.body.innerHTML = '<div id="toast" hidden></div>';
  model = await import('../model');
  workspace = await import('./index');
  shell = await import('../shell/hooks');
  model.installModelUndoHandlers();
  workspace.installWorkingDirectoryHooks();
}

/** The start-up steps that belong here, as the start-up sequence runs them. */
async function startUp(): Promise<string | null> {
  await workspace.initWorkingDirectory();
  const from = await workspace.restoreWorkingState();
  workspace.restoreMapView();
  return from;
}

const toast = () => document.getElementById('toast')!.textContent;
const state = (waypointNames: string[], extra: Record<string, unknown> = {}) =>
  JSON.stringify({
    version: 1,
    waypointSets: [{ id: 1, name: 'A', visible: true }],
    waypoints: waypointNames.map((name, i) => ({ id: `wp-${name}`, lat: 55, lng: 37 + i / 10, name, num: i + 1, setId: 1 })),
    ...extra,
  });
const names = () => model.waypoints.map((w) => w.wpData.name);

beforeEach(() => {
  localStorage.clear();
  host = new FakeHost();
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  delete (globalThis as { __VELMORA__?: unknown }).__VELMORA__;
});

describe('working directory', () => {
  it.each([
    ['/home/u/Documents', '/home/u/Documents/Velmora'],
    ['/home/u/Documents/', '/home/u/Documents/Velmora'],
  ])('under %s it is %s, with its six subfolders', async (documents, folder) => {
    host = new FakeHost(documents);
    await start();
    expect(await workspace.initWorkingDirectory()).toBe(folder);
    expect([...host.dirs].sort()).toEqual(
      [folder, ...['waypoints', 'tracks', 'routes', 'maps', 'gpx', 'backup'].map((s) => `${folder}/${s}`)].sort(),
    );
    expect(shell.shellHooks.workingDirectory()).toBe(folder);
  });

  it('is none outside the host, without a documents folder, or when the folder cannot be made', async () => {
    await start(false);
    expect(await workspace.initWorkingDirectory()).toBeNull();
    host = new FakeHost('');
    await start();
    expect(await workspace.initWorkingDirectory()).toBeNull();
    host = new FakeHost();
    host.failMkdir = (p) => p.endsWith('/Velmora');
    await start();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(await workspace.initWorkingDirectory()).toBeNull();
    expect(shell.shellHooks.workingDirectory()).toBeNull();
    expect(warn).toHaveBeenCalled();
  });

  it('a subfolder that cannot be made is only a warning', async () => {
    host.failMkdir = (p) => p.endsWith('/maps');
    await start();
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(await workspace.initWorkingDirectory()).toBe('/home/u/Documents/Velmora');
    expect(host.dirs.has('/home/u/Documents/Velmora/gpx')).toBe(true);
  });
});

describe('choosing the copy at start-up', () => {
  it('with both copies only the file is applied, with the toast', async () => {
    host.files.set(SESSION, state(['из файла']));
    localStorage.setItem('vmd-state', state(['из хранилища', 'ещё']));
    await start();
    expect(await startUp()).toBe('file');
    expect(names()).toEqual(['из файла']);
    expect(toast()).toBe('✓ Сессия восстановлена');
  });

  it.each([
    ['missing', undefined],
    ['not JSON', '{"version":1,"waypoints":['],
    ['of another version', state(['v2'], { version: 2 })],
    ['foreign', '{"type":"FeatureCollection"}'],
  ])('a file that is %s gives way to the local copy, without the toast', async (_label, text) => {
    if (text !== undefined) host.files.set(SESSION, text);
    localStorage.setItem('vmd-state', state(['локально']));
    await start();
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(await startUp()).toBe('storage');
    expect(names()).toEqual(['локально']);
    expect(toast()).toBe('');
  });

  it('a corrupt local copy and no file start empty; a version-2 local copy is not applied', async () => {
    localStorage.setItem('vmd-state', '{"version":1');
    await start();
    expect(await startUp()).toBeNull();
    expect(model.waypoints).toHaveLength(0);
    localStorage.setItem('vmd-state', state(['v2'], { version: 2 }));
    await start(false);
    expect(await startUp()).toBeNull();
    expect(model.waypoints).toHaveLength(0);
  });

  it('a file that fails part-way is replaced by the local copy, and the program goes on', async () => {
    host.files.set(SESSION, state(['из файла'], { map: { layer: 'boom' } }));
    localStorage.setItem('vmd-state', state(['локально']));
    await start();
    model.setSnapshotMapHooks({
      view: () => null,
      setLayer: () => {
        throw new Error('layer exploded');
      },
      setView: () => {},
      onMoveEnd: () => {},
    });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(await startUp()).toBe('storage');
    expect(names()).toEqual(['локально']);
    expect(warn).toHaveBeenCalledWith('Load state from file failed:', expect.any(Error));
  });

  it('a local copy that fails part-way keeps what was applied before the failure', async () => {
    localStorage.setItem('vmd-state', state(['локально'], { map: { layer: 'boom' } }));
    await start(false);
    model.setSnapshotMapHooks({ view: () => null, setLayer: () => { throw new Error('layer exploded'); }, setView: () => {}, onMoveEnd: () => {} });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(await startUp()).toBeNull();
    expect(names()).toEqual(['локально']);
    expect(warn).toHaveBeenCalledWith('Restore state failed:', expect.any(Error));
  });
});

describe('saving', () => {
  it('holds back until the start-up restore has run, so an early save cannot wipe the stored state', async () => {
    localStorage.setItem('vmd-state', state(['сохранено']));
    host.files.set(SESSION, state(['сохранено']));
    await start();
    workspace.installSnapshotAutosave();
    await workspace.initWorkingDirectory();
    window.dispatchEvent(new Event('pagehide'));
    expect(workspace.saveState()).toBe(false);
    expect(await workspace.saveStateToFile()).toBe(false);
    expect(JSON.parse(localStorage.getItem('vmd-state')!).waypoints).toHaveLength(1);
    expect(JSON.parse(host.files.get(SESSION)!).waypoints).toHaveLength(1);
    await workspace.restoreWorkingState();
    expect(workspace.saveState()).toBe(true);
  });

  it('local storage gets compact JSON, the file the same snapshot indented by two spaces', async () => {
    await start();
    await startUp();
    model.addWaypointRecord({ lat: 55, lng: 37 }, 'A');
    expect(workspace.saveState()).toBe(true);
    expect(await workspace.saveStateToFile()).toBe(true);
    const local = localStorage.getItem('vmd-state')!;
    const file = host.files.get(SESSION)!;
    expect(local).not.toContain('\n');
    expect(file.startsWith('{\n  "version": 1,\n  "map": {\n    "center"')).toBe(true);
    expect(file).toBe(JSON.stringify(JSON.parse(local), null, 2));
  });

  it('outside the host there is no file and saving it does nothing', async () => {
    await start(false);
    await startUp();
    expect(await workspace.saveStateToFile()).toBe(false);
  });

  it('a failed file write is a warning only', async () => {
    await start();
    await startUp();
    const bridge = (globalThis as { __VELMORA__?: ReturnType<FakeHost['bridge']> }).__VELMORA__!;
    bridge.files.writeTextFile = async () => {
      throw new Error('cannot write: No space left on device');
    };
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(await workspace.saveStateToFile()).toBe(false);
    expect(warn).toHaveBeenCalledWith('Auto-save to file failed:', expect.any(Error));
  });

  it('full local storage skips the save with a warning; the file keeps everything and the next start uses it', async () => {
    await start();
    await startUp();
    model.addWaypointRecord({ lat: 55, lng: 37 }, 'старое');
    expect(workspace.saveState()).toBe(true);
    const before = localStorage.getItem('vmd-state');
    const big = `<gpx>${'<wpt lat="55" lon="37"/>'.repeat(20000)}</gpx>`;
    model.addImportedGpxFile({ id: 'gpx-big', name: 'big.gpx', content: big });
    const realSetItem = Storage.prototype.setItem;
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(function (this: Storage, key: string, value: string) {
      if (value.length > 100_000) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      realSetItem.call(this, key, value);
    });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(workspace.saveState()).toBe(false);
    expect(warn).toHaveBeenCalledWith('Save state failed:', expect.any(DOMException));
    expect(localStorage.getItem('vmd-state')).toBe(before);
    expect(await workspace.saveStateToFile()).toBe(true);

    await start();
    expect(await startUp()).toBe('file');
    expect(model.importedGpxFiles.map((g) => [g.id, g.content.length])).toEqual([['gpx-big', big.length]]);
  });
});

describe('timers and unload', () => {
  it('local storage every 30 s and at unload, the file every 60 s only', async () => {
    vi.useFakeTimers();
    await start();
    workspace.installSnapshotAutosave();
    workspace.installStateFileAutosave();
    await startUp();
    model.addWaypointRecord({ lat: 55, lng: 37 }, 'A');
    await vi.advanceTimersByTimeAsync(29_999);
    expect(localStorage.getItem('vmd-state')).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(JSON.parse(localStorage.getItem('vmd-state')!).waypoints).toHaveLength(1);
    expect(host.writes).toEqual([]);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(host.writes).toEqual([SESSION]);
    expect(JSON.parse(host.files.get(SESSION)!).waypoints).toHaveLength(1);

    model.addWaypointRecord({ lat: 55, lng: 38 }, 'B');
    window.dispatchEvent(new Event('beforeunload'));
    window.dispatchEvent(new Event('pagehide'));
    expect(JSON.parse(localStorage.getItem('vmd-state')!).waypoints).toHaveLength(2);
    // unload writes local storage only; the file lags until its next minute
    expect(host.writes).toEqual([SESSION]);
  });

  it('a save asked for soon: once for many asks, later than the import, of the state as it is then, none after a save meanwhile', async () => {
    vi.useFakeTimers();
    await start();
    await startUp();
    let writes = 0;
    const set = Storage.prototype.setItem;
    const spy = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(function (this: Storage, key: string, value: string) {
      if (key === 'vmd-state') writes++;
      set.call(this, key, value);
    });
    try {
      model.addWaypointRecord({ lat: 55, lng: 37 }, 'A');
      workspace.saveStateSoon();
      workspace.saveStateSoon();
      await vi.advanceTimersByTimeAsync(workspace.SAVE_SOON_DELAY_MS - 1);
      expect(writes).toBe(0);
      model.addWaypointRecord({ lat: 55, lng: 38 }, 'B');
      await vi.advanceTimersByTimeAsync(1);
      expect(writes).toBe(1);
      expect(JSON.parse(localStorage.getItem('vmd-state')!).waypoints.map((w: { name: string }) => w.name)).toEqual(['A', 'B']);

      // a save right after the ask (the page unloading) writes the state; the asked one is not written over it
      workspace.saveStateSoon();
      model.addWaypointRecord({ lat: 55, lng: 39 }, 'C');
      expect(workspace.saveState()).toBe(true);
      await vi.advanceTimersByTimeAsync(workspace.SAVE_SOON_DELAY_MS * 2);
      expect(writes).toBe(2);
      expect(JSON.parse(localStorage.getItem('vmd-state')!).waypoints).toHaveLength(3);
    } finally {
      spy.mockRestore();
    }
  });

  it('"Сохранить" in the settings window writes the local copy', async () => {
    await start(false);
    workspace.installSnapshotAutosave();
    await startUp();
    model.addWaypointRecord({ lat: 55, lng: 37 }, 'A');
    shell.shellHooks.saveSnapshot();
    expect(JSON.parse(localStorage.getItem('vmd-state')!).waypoints[0].name).toBe('A');
  });
});

describe('the remembered map view', () => {
  function mapHooks() {
    const moved: string[] = [];
    const moveEnd: Array<() => void> = [];
    let view = { center: { lat: 1, lng: 2 }, zoom: 3, layer: 'OpenStreetMap' };
    model.setSnapshotMapHooks({
      view: () => view,
      setLayer: () => {},
      setView: (c, z) => {
        moved.push(`${c.lat} ${c.lng} ${z}`);
        view = { ...view, center: c, zoom: z };
      },
      onMoveEnd: (h) => moveEnd.push(h),
    });
    return { moved, moveEnd: () => moveEnd.forEach((h) => h()) };
  }

  it('wins over the snapshot’s view, and every move end stores the view', async () => {
    host.files.set(SESSION, state(['A'], { map: { center: { lat: 10, lng: 20 }, zoom: 5, layer: 'OpenStreetMap' } }));
    localStorage.setItem('vmd-map-view', JSON.stringify({ lat: 59.9, lng: 30.3, zoom: 11 }));
    await start();
    const map = mapHooks();
    await startUp();
    expect(map.moved).toEqual(['10 20 5', '59.9 30.3 11']);
    map.moveEnd();
    expect(JSON.parse(localStorage.getItem('vmd-map-view')!)).toEqual({ lat: 59.9, lng: 30.3, zoom: 11 });
  });

  it.each(['{"lat":1', '{"lat":"1","lng":2,"zoom":3}', '{"lat":100,"lng":2,"zoom":3}', '[]', 'null'])('ignores the malformed record %s', async (text) => {
    localStorage.setItem('vmd-map-view', text);
    await start(false);
    const map = mapHooks();
    await startUp();
    expect(map.moved).toEqual([]);
  });
});
