// Where the snapshot is kept and when: local storage (`vmd-state`, every 30 s and at unload),
// the state file `session.json` in the working directory (every 60 s), the choice between the
// two at start-up, and the remembered map view (`vmd-map-view`).
import { setShellHooks } from '../shell/hooks';
import { hostBridge } from '../shell/host';
import { readStored, writeStored } from '../shell/storage';
import { runInSlices } from '../shell/task-slices';
import { showToast } from '../shell/toast';
import { applyState, applyStateInSteps, parseAppState, snapshotMapHooks, snapshotParts, snapshotText, waypointEntryText, waypoints, type StagedSnapshot } from '../model';
import { joinedParts, readStateHead, readStateText, readStateTracks, stateRouteAvailable, writeStatePieces, writeStateText } from './state-route';
import { sessionFilePath } from './workdir';

export const STATE_KEY = 'vmd-state';
export const MAP_VIEW_KEY = 'vmd-map-view';
export const LOCAL_SAVE_INTERVAL_MS = 30_000;
export const FILE_SAVE_INTERVAL_MS = 60_000;
export const SESSION_RESTORED_MESSAGE = '✓ Сессия восстановлена';

// Until the start-up restore has run, saving is held back: a timer tick or a closed window during
// start-up would otherwise write the still empty state over the stored one. That includes the
// tracks of a state file applied after the map is usable: a save before the last of them would
// write a session without the rest.
let restoreSettled = false;

/** True once the start-up restore has run (whatever it found), its held-back tracks included. */
export function isStateRestored(): boolean {
  return restoreSettled;
}

// The held-back tracks of the last state file applied in steps, while they are applied.
let heldTracks: Promise<void> | null = null;
let restoreGeneration = 0;

/** Resolves once the tracks of a state file applied in steps are all in place (at once when none are pending). */
export function whenStateComplete(): Promise<void> {
  return heldTracks ?? Promise.resolve();
}

/** Writes the snapshot as compact JSON to local storage; a failure (the quota) is only a warning. */
export function saveState(): boolean {
  if (!restoreSettled) return false;
  // a save asked for soon is done by this one
  if (soonTimer !== null) {
    clearTimeout(soonTimer);
    soonTimer = null;
  }
  soonRun++;
  warming = false;
  try {
    globalThis.localStorage.setItem(STATE_KEY, snapshotText(''));
    return true;
  } catch (error) {
    console.warn('Save state failed:', error);
    return false;
  }
}

/** How long a save asked for soon waits: the frames that show what an import made come first. */
export const SAVE_SOON_DELAY_MS = 250;

let soonTimer: ReturnType<typeof setTimeout> | null = null;
/** Counts saves: a save asked for soon gives up once another one ran. */
let soonRun = 0;
let warming = false;

/**
 * saveState a little later, once for however many calls come before it (or none, when a save runs
 * meanwhile): an import of a large file does not also serialise the whole state in the task that
 * drew it, nor right after it, next to the work of its first frames. The waypoint entries are
 * written to the snapshot text's cache first, in slices; the save then takes those still the same
 * and writes the state as it is when it runs.
 */
export function saveStateSoon(): void {
  if (soonTimer !== null || warming) return;
  soonTimer = setTimeout(() => {
    soonTimer = null;
    const run = ++soonRun;
    warming = true;
    const list = waypoints.slice();
    const save = () => {
      if (run !== soonRun) return;
      warming = false;
      saveState();
    };
    const pending = runInSlices(list.length, (i) => {
      if (run === soonRun) waypointEntryText(list[i], '');
    });
    if (pending) void pending.then(save);
    else save();
  }, SAVE_SOON_DELAY_MS);
}

/** Applies a snapshot text; a throw part-way is logged under `label` and leaves what was applied. */
function applyText(text: unknown, label: string): boolean {
  const state = parseAppState(text);
  if (!state) {
    console.warn(label, 'not a snapshot of version 1');
    return false;
  }
  try {
    applyState(state);
    return true;
  } catch (error) {
    console.warn(label, error);
    return false;
  }
}

/** Applies `vmd-state`; nothing happens when it is missing, not JSON or of another version. */
export function restoreState(): boolean {
  const text = readStored(STATE_KEY);
  if (text === null) return false;
  return applyText(text, 'Restore state failed:');
}

// The names of the point lists the host holds from the last write of `heldPath` (see writeStatePieces).
const heldPieces = new Set<string>();
let heldPath: string | null = null;

/** Through the host's scheme: the parts it already holds are not sent again. */
async function writeStateFile(path: string): Promise<void> {
  const parts = snapshotParts('  ');
  if (heldPath !== path) heldPieces.clear();
  heldPath = path;
  let outcome = await writeStatePieces(path, parts, heldPieces);
  if (outcome === 'stale') outcome = await writeStatePieces(path, parts, heldPieces);
  if (outcome !== 'written') await writeStateText(path, joinedParts(parts));
}

/** Writes `session.json` (indented by two spaces) when there is a working directory. */
export async function saveStateToFile(): Promise<boolean> {
  if (!restoreSettled) return false;
  const path = sessionFilePath();
  const files = hostBridge()?.files;
  const direct = stateRouteAvailable();
  if (path === null || (!direct && typeof files?.writeTextFile !== 'function')) return false;
  try {
    if (direct) await writeStateFile(path);
    else await files!.writeTextFile!.call(files, path, snapshotText('  '));
    return true;
  } catch (error) {
    console.warn('Auto-save to file failed:', error);
    return false;
  }
}

/** After the next frame, or a moment when there are no frames (a hidden window). */
function afterNextPaint(): Promise<void> {
  return new Promise((resolve) => {
    const done = () => resolve();
    if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => setTimeout(done, 0));
    setTimeout(done, 200);
  });
}

/**
 * The tracks held back from a state file, in tasks of their own so the usable map answers between
 * them. If they cannot be had (the file changed since its head was read), the whole file is read
 * and applied as one, else the local copy.
 */
async function applyHeldTracks(path: string, file: string, count: number, staged: StagedSnapshot, generation: number): Promise<void> {
  const label = 'Load state from file failed:';
  try {
    // the usable map is drawn first: the tracks' bytes arriving would hold its frames back
    await afterNextPaint();
    const tracks = await readStateTracks(path, file);
    if (!tracks || tracks.count !== count) throw new Error('the state file changed while it was read');
    // parsing and applying one entry at a time keeps only one entry's objects alive beside the bytes;
    // a newer restore makes the remaining steps do nothing
    await runInSlices(tracks.count, (i) => {
      if (generation === restoreGeneration) staged.addTracks([tracks.entry(i)]);
    });
    if (generation === restoreGeneration) staged.finish();
  } catch (error) {
    if (generation !== restoreGeneration) return;
    console.warn(label, error);
    let whole: string | null = null;
    try {
      whole = await readStateText(path);
    } catch (again) {
      console.warn(label, again);
    }
    if (generation !== restoreGeneration) return;
    if (whole === null || !applyText(whole, label)) restoreState();
  }
}

/**
 * Applies `session.json`; true only when it existed, was a version-1 snapshot and was applied. In
 * the host a large file's tracks follow in tasks after this answers (whenStateComplete).
 */
export async function loadStateFromFile(): Promise<boolean> {
  const path = sessionFilePath();
  const files = hostBridge()?.files;
  const direct = stateRouteAvailable();
  if (path === null || (!direct && typeof files?.readTextFile !== 'function')) return false;
  const generation = ++restoreGeneration;
  let text: string;
  try {
    if (direct) {
      const head = await readStateHead(path);
      if (head === null) return false;
      if (head.kind === 'split') return applyInSteps(path, head.text, head.file, head.tracks, generation);
      text = head.text;
    } else {
      if (typeof files!.exists === 'function' && (await files!.exists.call(files, path)) !== true) return false;
      text = await files!.readTextFile!.call(files, path);
    }
  } catch (error) {
    console.warn('Load state from file failed:', error);
    return false;
  }
  return applyText(text, 'Load state from file failed:');
}

function applyInSteps(path: string, text: string, file: string, count: number, generation: number): boolean {
  const label = 'Load state from file failed:';
  const state = parseAppState(text);
  if (!state) {
    console.warn(label, 'not a snapshot of version 1');
    return false;
  }
  let staged: StagedSnapshot | null;
  try {
    staged = applyStateInSteps(state);
  } catch (error) {
    console.warn(label, error);
    return false;
  }
  if (!staged) return false;
  const pending = applyHeldTracks(path, file, count, staged, generation);
  heldTracks = pending;
  void pending.finally(() => {
    if (heldTracks === pending) heldTracks = null;
  });
  return true;
}

/**
 * Start-up: the state file when it is usable (then the toast), else the local copy. A file that
 * fails part-way is replaced by the local copy when that one is usable. Answers once the map is
 * usable; saving stays held back until held-back tracks are in place too.
 */
export async function restoreWorkingState(): Promise<'file' | 'storage' | null> {
  const settle = () => {
    restoreSettled = true;
    // for automation and the benchmarks: when the stored state was all in place
    performance.mark('vmd-restore-complete');
  };
  try {
    if (await loadStateFromFile()) {
      showToast(SESSION_RESTORED_MESSAGE);
      return 'file';
    }
    return restoreState() ? 'storage' : null;
  } finally {
    // for automation and the benchmarks: when the map was usable with the stored state
    performance.mark('vmd-restored');
    const pending = heldTracks;
    if (pending) void pending.then(settle);
    else settle();
  }
}

// ---- the remembered map view ----

export interface MapViewRecord {
  lat: number;
  lng: number;
  zoom: number;
}

/** A stored map view, or null when it is missing or malformed. */
export function readMapViewRecord(text: unknown): MapViewRecord | null {
  if (typeof text !== 'string') return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null) return null;
  const { lat, lng, zoom } = value as Record<string, unknown>;
  if (typeof lat !== 'number' || typeof lng !== 'number' || typeof zoom !== 'number') return null;
  if (!Number.isFinite(lng) || !Number.isFinite(zoom) || !(Math.abs(lat) <= 90)) return null;
  return { lat, lng, zoom };
}

function storeMapView(): void {
  const view = snapshotMapHooks()?.view();
  if (!view) return;
  writeStored(MAP_VIEW_KEY, JSON.stringify({ lat: view.center.lat, lng: view.center.lng, zoom: view.zoom }));
}

let rememberingMapView = false;

/** Start-up, after the snapshot: the stored view wins over the snapshot's; from now on every move end is stored. */
export function restoreMapView(): void {
  const hooks = snapshotMapHooks();
  if (!hooks) return;
  const record = readMapViewRecord(readStored(MAP_VIEW_KEY));
  if (record) hooks.setView({ lat: record.lat, lng: record.lng }, record.zoom);
  if (rememberingMapView) return;
  rememberingMapView = true;
  hooks.onMoveEnd(storeMapView);
}

// ---- timers ----

let localAutosave = false;
let fileAutosave = false;

/** Local storage every 30 s and when the window unloads; also what "Сохранить" in the settings writes. */
export function installSnapshotAutosave(): void {
  if (localAutosave) return;
  localAutosave = true;
  setInterval(saveState, LOCAL_SAVE_INTERVAL_MS);
  // WebKitGTK fires pagehide (not beforeunload) when the window is closed; browsers fire both.
  let savedForUnload = false;
  const onUnload = () => {
    if (savedForUnload) return;
    savedForUnload = true;
    saveState();
  };
  globalThis.addEventListener('beforeunload', onUnload);
  globalThis.addEventListener('pagehide', onUnload);
  globalThis.addEventListener('pageshow', () => (savedForUnload = false));
  setShellHooks({ saveSnapshot: saveState });
}

/** `session.json` every 60 s and at no other time, so the file may lag by up to a minute. */
export function installStateFileAutosave(): void {
  if (fileAutosave) return;
  fileAutosave = true;
  setInterval(() => void saveStateToFile(), FILE_SAVE_INTERVAL_MS);
}
