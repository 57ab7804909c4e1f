// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Track } from './types';

type Model = typeof import('./index');
let model: Model;
let shown: string[];

beforeEach(async () => {
  vi.resetModules();
  model = await import('./index');
  model.installModelUndoHandlers();
  shown = [];
  model.setUndoFeedback((text) => shown.push(text));
});

const at = (lat: number, lng = 37) => ({ lat, lng });

describe('stack limit', () => {
  it('keeps the newest 50 entries; the 51st undo has nothing to undo', () => {
    for (let i = 0; i < 51; i++) model.addWaypointRecord(at(i));
    expect(model.undoStack).toHaveLength(50);
    expect(model.MAX_UNDO).toBe(50);
    // the oldest (wp1) was dropped
    expect(model.undoStack[0]).toMatchObject({ type: 'addWaypoint', marker: { wpData: { name: 'wp2' } } });

    for (let i = 0; i < 50; i++) expect(model.undoLastAction()).toBe('↩ Отменено: добавление точки');
    expect(model.waypoints.map((w) => w.wpData.name)).toEqual(['wp1']);
    expect(model.undoLastAction()).toBe('Нечего отменять');
    expect(shown).toHaveLength(51);
    expect(shown.at(-1)).toBe('Нечего отменять');
  });

  it('ignores malformed entries', () => {
    model.pushUndo(null as never);
    model.pushUndo({} as never);
    expect(model.undoStack).toHaveLength(0);
  });
});

describe('waypoint kinds', () => {
  it('undoing an add removes the waypoint from the list and every set and tells the views', () => {
    const hooks = { waypointRemoved: vi.fn(), waypointsChanged: vi.fn() };
    model.modelEvents.on('waypointRemoved', hooks.waypointRemoved);
    model.modelEvents.on('waypointsChanged', hooks.waypointsChanged);
    const wp = model.addWaypointRecord(at(55))!;
    expect(model.undoLastAction()).toBe('↩ Отменено: добавление точки');
    expect(model.waypoints).toHaveLength(0);
    expect(model.waypointSets[0].waypoints).toHaveLength(0);
    expect(hooks.waypointRemoved).toHaveBeenCalledWith(wp);
    expect(hooks.waypointsChanged).toHaveBeenCalledTimes(1);
  });

  it('undoing an add whose waypoint is already gone only shows its text', () => {
    const removed = vi.fn();
    model.modelEvents.on('waypointRemoved', removed);
    const wp = model.addWaypointRecord(at(55))!;
    model.clearWaypointRecords([wp]);
    removed.mockClear();
    expect(model.undoLastAction()).toBe('↩ Отменено: добавление точки');
    expect(removed).not.toHaveBeenCalled();
    expect(shown).toEqual(['↩ Отменено: добавление точки']);
  });

  it('undoing a deletion puts the waypoint back into its set with its circle', () => {
    const restored = vi.fn();
    model.modelEvents.on('waypointRestored', restored);
    const set = model.createWaypointSet('S');
    const keep = model.addWaypointRecord(at(1))!;
    const wp = model.addWaypointRecord(at(2), 'КП1', { radius: 50 })!;
    model.deleteWaypointRecord(wp);
    expect(model.undoStack.at(-1)).toEqual({ type: 'deleteWaypoint', marker: wp, hadCircle: true });
    expect(set.waypoints).toEqual([keep]);

    expect(model.undoLastAction()).toBe('↩ Восстановлена точка: КП1');
    expect(model.waypoints).toEqual([keep, wp]);
    expect(set.waypoints).toEqual([keep, wp]);
    expect(wp.setId).toBe(set.id);
    expect(restored).toHaveBeenCalledWith({ waypoint: wp, hadCircle: true });
  });

  it('a deleted waypoint without a radius comes back without a circle', () => {
    const restored = vi.fn();
    model.modelEvents.on('waypointRestored', restored);
    const wp = model.addWaypointRecord(at(2), undefined, { radius: 0 })!;
    model.deleteWaypointRecord(wp);
    model.undoLastAction();
    expect(restored).toHaveBeenCalledWith({ waypoint: wp, hadCircle: false });
  });

  it('undoing the deletion of a waypoint whose set was deleted makes it an orphan', () => {
    const other = model.createWaypointSet('Other');
    const doomed = model.createWaypointSet('Doomed');
    const wp = model.addWaypointRecord(at(3))!;
    model.deleteWaypointRecord(wp);
    model.removeWaypointSetRecord(doomed.id);

    expect(model.undoLastAction()).toBe('↩ Восстановлена точка: wp1');
    expect(model.waypoints).toEqual([wp]);
    expect(model.isOrphanWaypoint(wp)).toBe(true);
    expect(other.waypoints).toHaveLength(0);
    // a later set never takes over the dead id
    expect(model.createWaypointSet('New').waypoints).toHaveLength(0);
  });

  it('brings a deleted waypoint back even after everything was cleared, above the restarted numbering', () => {
    model.addWaypointRecord(at(1));
    const wp = model.addWaypointRecord(at(2))!;
    model.deleteWaypointRecord(wp);
    model.clearWaypointRecords([...model.waypoints]);
    expect(model.wpCounter).toBe(1);

    model.undoLastAction();
    expect(model.waypoints).toEqual([wp]);
    expect(model.waypointSets[0].waypoints).toEqual([wp]);
    expect(model.addWaypointRecord(at(3))!.wpData.num).toBe(3);
  });

  it('undo does not touch metadata', () => {
    const wp = model.addWaypointRecord(at(1), 'x', { updatedAt: '2024-01-01', source: 'android', syncedAt: '2024-01-02' })!;
    const before = { ...wp.wpData };
    model.deleteWaypointRecord(wp);
    model.undoLastAction();
    expect(wp.wpData).toEqual(before);
  });
});

describe('track kinds', () => {
  function track(n: number, name = 'T'): Track {
    const t = model.makeTrackRecord(
      Array.from({ length: n }, (_, i) => at(i + 1)),
      name,
      { updatedAt: '2024-01-01', source: 'android', syncedAt: '2024-01-02T00:00:00.000Z' },
    );
    t.pointsData = t.points.map((_, i) => ({ ele: i }));
    model.appendTrack(t);
    return t;
  }

  it('addTrackPoint removes the last point and its data while the track exists', () => {
    const changed = vi.fn();
    model.modelEvents.on('trackGeometryChanged', changed);
    const t = track(3);
    model.pushUndo({ type: 'addTrackPoint', track: t });
    expect(model.undoLastAction()).toBe('↩ Отменено: точка трека');
    expect(t.points).toEqual([at(1), at(2)]);
    expect(t.pointsData).toEqual([{ ele: 0 }, { ele: 1 }]);
    expect(changed).toHaveBeenCalledWith(t);

    // a point without data: the shorter data list stays as it is
    t.points.push(at(9));
    model.pushUndo({ type: 'addTrackPoint', track: t });
    model.undoLastAction();
    expect(t.pointsData).toHaveLength(2);

    const empty = track(0);
    model.pushUndo({ type: 'addTrackPoint', track: empty });
    expect(model.undoLastAction()).toBe('↩ Отменено: точка трека');
    expect(empty.points).toEqual([]);
  });

  it('trackGeometry restores points, data and the snapshot metadata', () => {
    const t = track(3);
    const snap = model.snapshotTrackGeometry(t);
    t.points.reverse();
    t.pointsData.reverse();
    t.points.push(at(50));
    model.touchTrack(t);
    model.pushUndo({ type: 'trackGeometry', track: t, snapshot: snap });

    expect(model.undoLastAction()).toBe('↩ Отменено: геометрия трека');
    expect(t.points).toEqual([at(1), at(2), at(3)]);
    expect(t.pointsData).toEqual([{ ele: 0 }, { ele: 1 }, { ele: 2 }]);
    expect(t).toMatchObject({ updatedAt: '2024-01-01T00:00:00.000Z', source: 'android', syncedAt: '2024-01-02T00:00:00.000Z' });
    // the restored lists are copies: editing the track later leaves the snapshot intact
    t.points[0].lat = 99;
    expect(snap.points[0].lat).toBe(1);
  });

  it('a snapshot without syncedAt leaves the track value; missing parts fall back', () => {
    const t = track(2);
    t.syncedAt = '2025-05-05T00:00:00.000Z';
    const snap = { points: [at(7), at(8)], pointsData: [], updatedAt: null, source: '' };
    model.applyTrackGeometrySnapshot(t, snap);
    expect(t).toMatchObject({ syncedAt: '2025-05-05T00:00:00.000Z', source: 'android', updatedAt: '2024-01-01T00:00:00.000Z' });
    expect(t.points).toEqual([at(7), at(8)]);
    expect(t.pointsData).toEqual([]);
  });

  it('snapshots fill missing point data with empty records', () => {
    const t = track(3);
    t.pointsData = [{ ele: 5 }];
    expect(model.snapshotTrackGeometry(t).pointsData).toEqual([{ ele: 5 }, {}, {}]);
  });

  it.each([
    ['no track', (t: Track) => ({ type: 'trackGeometry' as const, track: null, snapshot: model.snapshotTrackGeometry(t) })],
    ['no snapshot', (t: Track) => ({ type: 'trackGeometry' as const, track: t, snapshot: null })],
    [
      'split without original',
      (t: Track) => ({ type: 'splitTrack' as const, originalTrack: null, snapshot: model.snapshotTrackGeometry(t), originalIndex: 0, createdTracks: [t] }),
    ],
  ])('an entry with %s is dropped without effect', (_label, make) => {
    const t = track(2);
    const before = JSON.stringify(model.tracks);
    model.pushUndo(make(t));
    expect(model.undoLastAction()).toBeNull();
    expect(JSON.stringify(model.tracks)).toBe(before);
    expect(shown).toEqual([]);
  });

  it('splitTrack removes both parts and puts the original back at its index', () => {
    const restored = vi.fn();
    const removed = vi.fn();
    model.modelEvents.on('trackRestored', restored);
    model.modelEvents.on('trackRemoved', removed);
    const first = track(2, 'first');
    const orig = track(3, 'orig');
    const last = track(2, 'last');
    const snap = model.snapshotTrackGeometry(orig);
    const index = model.tracks.indexOf(orig);
    model.removeTrackRecord(orig);
    const p1 = track(2, 'orig (1)');
    const p2 = track(2, 'orig (2)');
    model.pushUndo({ type: 'splitTrack', originalTrack: orig, snapshot: snap, originalIndex: index, createdTracks: [p1, p2] });
    removed.mockClear();

    expect(model.undoLastAction()).toBe('↩ Отменено: разбиение трека');
    expect(model.tracks.map((t) => t.name)).toEqual(['first', 'orig', 'last']);
    expect(removed.mock.calls.map((c) => c[0])).toEqual([p1, p2]);
    expect(restored).toHaveBeenCalledWith(orig);
    expect(orig.points).toEqual([at(1), at(2), at(3)]);
    expect(model.tracks).toContain(first);
    expect(model.tracks).toContain(last);
  });

  it.each([
    [99, ['a', 'b', 'orig']],
    [-3, ['orig', 'a', 'b']],
    [1.5, ['a', 'b', 'orig']],
    [Number.NaN, ['a', 'b', 'orig']],
    [1, ['a', 'orig', 'b']],
  ])('the original index %d is clamped (non-integers append)', (index, order) => {
    track(2, 'a');
    track(2, 'b');
    const orig = model.makeTrackRecord([at(1), at(2)], 'orig');
    model.pushUndo({ type: 'splitTrack', originalTrack: orig, snapshot: model.snapshotTrackGeometry(orig), originalIndex: index, createdTracks: [] });
    model.undoLastAction();
    expect(model.tracks.map((t) => t.name)).toEqual(order);
  });
});

describe('registry', () => {
  it('addRoutePoint waits for the route builder to register it', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    model.pushUndo({ type: 'addRoutePoint' });
    expect(model.undoLastAction()).toBeNull();
    expect(warn).toHaveBeenCalled();
    expect(model.undoStack).toHaveLength(0);

    const handler = vi.fn(() => '↩ Отменено: точка маршрута');
    model.registerUndoHandler('addRoutePoint', handler);
    model.pushUndo({ type: 'addRoutePoint' });
    expect(model.undoLastAction()).toBe('↩ Отменено: точка маршрута');
    expect(handler).toHaveBeenCalledWith({ type: 'addRoutePoint' });
    expect(shown).toEqual(['↩ Отменено: точка маршрута']);
    warn.mockRestore();
  });

  it('a failing handler or view neither escapes nor blocks the next undo', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    model.registerUndoHandler('addRoutePoint', () => {
      throw new Error('boom');
    });
    model.modelEvents.on('waypointsChanged', () => {
      throw new Error('view broke');
    });
    model.addWaypointRecord(at(1));
    model.pushUndo({ type: 'addRoutePoint' });
    expect(model.undoLastAction()).toBeNull();
    expect(model.undoLastAction()).toBe('↩ Отменено: добавление точки');
    expect(model.waypoints).toHaveLength(0);
    expect(warn).toHaveBeenCalledTimes(2);
    warn.mockRestore();
  });
});
