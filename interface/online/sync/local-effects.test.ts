// What a pull leaves behind locally: the deletion list the model's removals feed, and the
// sync files in the working directory.
import { beforeEach, describe, expect, it, vi } from 'vitest';

type Model = typeof import('../../model');
let model: Model;

beforeEach(async () => {
  vi.resetModules();
  localStorage.clear();
  delete (globalThis as { __VELMORA__?: unknown }).__VELMORA__;
  model = await import('../../model');
  model.installModelUndoHandlers();
});

describe('local deletions', () => {
  it('are the removals of edits, not the clearing that applies a snapshot, and an undone deletion is forgotten', async () => {
    const { createDeletionTracker, SYNC_DELETED_KEY } = await import('./deletion-tracker');
    let now = 1000;
    const tracker = createDeletionTracker(() => now);
    tracker.install();
    const a = model.addWaypointRecord({ lat: 55, lng: 37 }, 'A')!;
    const b = model.addWaypointRecord({ lat: 56, lng: 37 }, 'B')!;
    const track = model.makeTrackRecord([{ lat: 55, lng: 37 }, { lat: 56, lng: 38 }], 'T');
    model.appendTrack(track);
    model.addImportedGpxFile({ id: 'gpx-1', name: 'f.gpx', content: '<gpx/>' });
    model.applyState(model.collectState());
    expect(tracker.list()).toEqual([]);

    const restored = model.waypoints.find((w) => w.wpData.id === a.wpData.id)!;
    model.deleteWaypointRecord(restored);
    now = 2000;
    model.removeWaypointRecord(model.waypoints.find((w) => w.wpData.id === b.wpData.id)!);
    model.removeTrackRecord(model.tracks[0]);
    model.removeImportedGpxFile('gpx-1');
    expect(tracker.list()).toEqual([
      { key: `waypoints:id:${a.wpData.id}`, at: 1000 },
      { key: `waypoints:id:${b.wpData.id}`, at: 2000 },
      { key: `tracks:id:${track.id}`, at: 2000 },
      { key: 'gpx:id:gpx-1', at: 2000 },
    ]);
    model.undoLastAction();
    expect(tracker.list().map((d) => d.key)).not.toContain(`waypoints:id:${a.wpData.id}`);
    expect(JSON.parse(localStorage.getItem(SYNC_DELETED_KEY)!)).toEqual(tracker.list());
    expect(createDeletionTracker().list()).toEqual(tracker.list());
  });
});

describe('sync files', () => {
  it('writes one file per set, track, route and stored document of the merged state, stored documents included', async () => {
    const written = new Map<string, string>();
    (globalThis as { __VELMORA__?: unknown }).__VELMORA__ = {
      invoke: async () => null,
      paths: { documentDir: async () => '/home/u/Documents' },
      files: {
        exists: async () => true,
        mkdir: async () => undefined,
        writeTextFile: async (p: string, text: string) => void written.set(p, text),
      },
    };
    const workspace = await import('../../workspace');
    await workspace.initWorkingDirectory();
    const { normalizeSyncPullState } = await import('./pull-state');
    const { mergeSyncState, ALL_KINDS } = await import('./merge');
    const { writeSyncFiles } = await import('./write-files');
    const pulled = normalizeSyncPullState(
      {
        data: {
          waypoints: { items: [{ id: 'w', lat: 55, lng: 37, name: 'Брод', setId: 1 }], waypointSets: [{ id: 1, name: 'День 1' }] },
          tracks: { items: [{ id: 3, name: 'Север', points: [{ lat: 55, lng: 37 }] }] },
          routes: { items: [{ id: 4, name: '', points: [], labels: [] }] },
          gpx: { items: [{ id: 'gpx-9', name: 'raid.v2.gpx', content: '<gpx>original</gpx>' }] },
        },
      },
      null,
    );
    const merged = mergeSyncState(model.collectState() as never, pulled, ALL_KINDS);
    expect(await writeSyncFiles(merged, ALL_KINDS)).toBe(4);
    expect([...written.keys()]).toEqual([
      '/home/u/Documents/Velmora/waypoints/День 1.gpx',
      '/home/u/Documents/Velmora/tracks/Север.gpx',
      '/home/u/Documents/Velmora/routes/route_4.gpx',
      '/home/u/Documents/Velmora/gpx/raid.v2.gpx',
    ]);
    expect(written.get('/home/u/Documents/Velmora/gpx/raid.v2.gpx')).toBe('<gpx>original</gpx>');
    expect(await writeSyncFiles(merged, { waypoints: false, tracks: true, routes: false, gpx: false })).toBe(1);
  });
});
