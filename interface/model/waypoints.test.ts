// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest';

type Model = typeof import('./index');
let model: Model;

beforeEach(async () => {
  vi.resetModules();
  model = await import('./index');
  model.installModelUndoHandlers();
});

const at = (lat: number, lng = 37) => ({ lat, lng });
const names = (list: readonly { wpData: { name: string } }[]) => list.map((w) => w.wpData.name);

describe('adding waypoints', () => {
  it('the first waypoint creates "Набор 1", makes it active and becomes wp1', () => {
    const wp = model.addWaypointRecord(at(55))!;
    expect(model.waypointSets).toHaveLength(1);
    expect(model.waypointSets[0]).toMatchObject({ id: 1, name: 'Набор 1', visible: true });
    expect(model.activeSetId).toBe(1);
    expect(wp.setId).toBe(1);
    expect(model.waypointSets[0].waypoints).toEqual([wp]);
    expect(wp.wpData).toMatchObject({ name: 'wp1', num: 1, icon: '⬤', color: '#df7a4a', radius: 30, desc: '', source: 'desktop', syncedAt: null });
    expect(wp.wpData.updatedAt).toBe(wp.wpData.createdAt);
    expect(model.wpCounter).toBe(2);
    expect(model.undoStack.at(-1)).toEqual({ type: 'addWaypoint', marker: wp });
  });

  it('takes what the caller gives, and the settings where it gives nothing', () => {
    const wp = model.addWaypointRecord(
      at(55),
      'Imported name longer than sixteen',
      { id: ' wp-x ', desc: 'd', icon: 'Flag, Blue', radius: -5, importedAt: '2024-05-01', source: 'android', syncedAt: '2024-05-02' },
      { color: '#112233', radius: 50 },
    )!;
    expect(wp.wpData).toMatchObject({
      id: 'wp-x',
      name: 'Imported name longer than sixteen',
      desc: 'd',
      icon: 'Flag, Blue',
      color: '#112233',
      radius: 0,
      createdAt: '2024-05-01T00:00:00.000Z',
      updatedAt: '2024-05-01T00:00:00.000Z',
      source: 'android',
      syncedAt: '2024-05-02T00:00:00.000Z',
    });
    expect(model.addWaypointRecord(at(56), undefined, { radius: '12' }, { radius: 50 })!.wpData.radius).toBe(50);
  });

  it.each([
    [undefined, 30],
    ['', 30],
    ['abc', 30],
    [-1, 30],
    [0, 0],
    ['45', 45],
    [12.7, 12],
    ['0x10', 30],
    ['45 м', 30],
  ])('default radius setting %j reads as %d', (setting, expected) => {
    expect(model.readDefaultRadius(setting)).toBe(expected);
  });

  it.each([
    [{ lat: 91, lng: 0 }],
    [{ lat: 0, lng: -181 }],
    [{ lat: NaN, lng: 0 }],
    [null],
  ])('refuses an unusable position %j without changing anything', (pos) => {
    expect(model.addWaypointRecord(pos as never)).toBeNull();
    expect(model.waypoints).toHaveLength(0);
    expect(model.waypointSets).toHaveLength(0);
    expect(model.wpCounter).toBe(1);
    expect(model.undoStack).toHaveLength(0);
  });

  it('goes into the active set even when another set was created first', () => {
    const a = model.createWaypointSet('A');
    const b = model.createWaypointSet('');
    expect(b.name).toBe('Набор 2');
    expect(model.activeSetId).toBe(b.id);
    model.addWaypointRecord(at(1));
    model.setActiveSet(a.id);
    model.addWaypointRecord(at(2));
    expect(names(a.waypoints)).toEqual(['wp2']);
    expect(names(b.waypoints)).toEqual(['wp1']);
    expect(names(model.getActiveSetWaypoints())).toEqual(['wp2']);
  });
});

describe('set rules', () => {
  it('asking for the active set when none is marked marks the first one', () => {
    model.restoreWaypointSet({ id: 4, name: 'Four' });
    model.restoreWaypointSet({ id: 9, name: 'Nine', visible: false });
    expect(model.activeSetId).toBeNull();
    expect(model.getActiveSet()!.id).toBe(4);
    expect(model.activeSetId).toBe(4);
    expect(model.waypointSets[1].visible).toBe(false);
  });

  it('an active id naming a set that is gone counts as none marked', () => {
    model.createWaypointSet('A');
    model.clearDataForSnapshot();
    expect(model.activeSetId).toBe(1);
    const restored = model.restoreWaypointSet({ id: 5, name: 'Five' });
    expect(model.getActiveSet()).toBe(restored);
    expect(model.activeSetId).toBe(5);
  });

  it('without sets there is no active set until one is ensured', () => {
    expect(model.getActiveSet()).toBeNull();
    expect(model.getActiveSetWaypoints()).toBe(model.waypoints);
    expect(model.ensureActiveSet().name).toBe('Набор 1');
    expect(model.ensureActiveSet()).toBe(model.waypointSets[0]);
    expect(model.waypointSets).toHaveLength(1);
  });

  it('deleting the active set removes its waypoints and activates the first remaining set', () => {
    const first = model.createWaypointSet('First');
    model.addWaypointRecord(at(1));
    const doomed = model.createWaypointSet('Doomed');
    for (let i = 0; i < 12; i++) model.addWaypointRecord(at(10 + i));
    const removed: string[] = [];
    model.modelEvents.on('waypointRemoved', (wp) => removed.push(wp.wpData.name));

    expect(model.removeWaypointSetRecord(doomed.id)).toBe(12);
    expect(removed).toHaveLength(12);
    expect(model.waypointSets).toEqual([first]);
    expect(model.activeSetId).toBe(first.id);
    expect(names(model.waypoints)).toEqual(['wp1']);
    expect(model.undoStack.filter((e) => e.type === 'deleteWaypoint')).toHaveLength(0);
  });

  it('deleting a set that is not active keeps the active one; deleting the last leaves none', () => {
    const a = model.createWaypointSet('A');
    const b = model.createWaypointSet('B');
    model.setActiveSet(a.id);
    model.removeWaypointSetRecord(b.id);
    expect(model.activeSetId).toBe(a.id);
    model.removeWaypointSetRecord(a.id);
    expect(model.activeSetId).toBeNull();
    expect(model.removeWaypointSetRecord(a.id)).toBeNull();
  });

  it('never reuses a set id, whatever is deleted or restored', () => {
    const a = model.createWaypointSet('A');
    model.removeWaypointSetRecord(a.id);
    const b = model.createWaypointSet('B');
    expect(b.id).toBe(2);
    model.clearWaypointSets();
    model.restoreWaypointSet({ id: 7, name: 'S' });
    model.restoreWaypointSet({ id: 7, name: 'duplicate id in a broken snapshot' });
    expect(model.waypointSets.map((s) => s.id)).toEqual([7, 8]);
    model.takeSnapshotCounters({ waypointSetIdCounter: 3 });
    expect(model.waypointSetIdCounter).toBe(9);
    expect(model.createWaypointSet('next').id).toBe(9);
  });

  it('renames only to a non-blank name and reports set changes to the selector', () => {
    const changed = vi.fn();
    model.modelEvents.on('setsChanged', changed);
    const s = model.createWaypointSet('Old');
    expect(model.renameWaypointSetRecord(s.id, '   ')).toBe(false);
    expect(model.renameWaypointSetRecord(s.id, '  New  ')).toBe(true);
    expect(s.name).toBe('New');
    model.setWaypointSetVisibility(s.id, false);
    expect(s.visible).toBe(false);
    expect(model.setActiveSet(999)).toBe(false);
    expect(changed).toHaveBeenCalledTimes(3);
  });
});

describe('counters and their resets', () => {
  it('single and bulk deletions keep the numbering; clearing the last waypoints restarts it', () => {
    const a = model.createWaypointSet('A');
    model.addWaypointRecord(at(1));
    model.addWaypointRecord(at(2));
    const b = model.createWaypointSet('B');
    model.addWaypointRecord(at(3));

    model.deleteWaypointRecord(model.waypoints[0]);
    model.removeWaypointRecords([model.waypoints[0]]);
    expect(model.wpCounter).toBe(4);

    // A is empty now but B still holds wp3: no reset until B is cleared too
    model.setActiveSet(a.id);
    expect(model.clearWaypointRecords(model.getActiveSetWaypoints())).toBe(0);
    expect(model.wpCounter).toBe(4);
    model.setActiveSet(b.id);
    expect(model.clearWaypointRecords(model.getActiveSetWaypoints())).toBe(1);
    expect(model.wpCounter).toBe(1);
    expect(model.addWaypointRecord(at(4))!.wpData.name).toBe('wp1');
  });

  it('clearing one set while another still holds waypoints keeps the numbering', () => {
    model.createWaypointSet('A');
    model.addWaypointRecord(at(1));
    const b = model.createWaypointSet('B');
    model.addWaypointRecord(at(2));
    model.clearWaypointRecords(b.waypoints);
    expect(model.wpCounter).toBe(3);
    expect(b.waypoints).toHaveLength(0);
  });

  it('a snapshot reset restarts waypoint, track and route numbering but not set ids or the active set', () => {
    model.addWaypointRecord(at(1));
    model.appendTrack(model.makeTrackRecord([at(1), at(2)]));
    model.appendRoute(model.makeRouteRecord([at(1), at(2)]));
    model.addImportedGpxFile({ name: 'a.gpx', content: '<gpx/>' });
    model.putLoadedSourceFile(model.makeLoadedSourceRecord({ name: 'a.gpx', format: 'gpx', path: '/x/a.gpx' }));
    const removed = vi.fn();
    for (const event of ['waypointRemoved', 'trackRemoved', 'routeRemoved'] as const) model.modelEvents.on(event, removed);

    model.clearDataForSnapshot();
    expect([model.wpCounter, model.trackIdCounter, model.routeIdCounter]).toEqual([1, 1, 1]);
    expect(model.waypointSetIdCounter).toBe(2);
    expect(model.activeSetId).toBe(1);
    expect(model.hasAnyData()).toBe(false);
    expect(model.waypointSets).toHaveLength(0);
    expect(removed).toHaveBeenCalledTimes(3);
  });

  it('restoring waypoints 1 to 5 without snapshot counters leaves the counter at 6', () => {
    model.restoreWaypointSet({ id: 1, name: 'S' });
    for (const num of [3, 1, 5, 2, 4]) model.restoreWaypointRecord({ lat: 55, lng: 37, num, setId: 1, name: `p${num}` });
    expect(model.wpCounter).toBe(6);
    model.takeSnapshotCounters({ wpCounter: 40, trackIdCounter: 'x', routeIdCounter: 0 });
    expect([model.wpCounter, model.trackIdCounter, model.routeIdCounter]).toEqual([40, 1, 1]);
  });

  it('track and route ids: explicit integers raise the counter, others take the next', () => {
    expect(model.makeTrackRecord([]).id).toBe(1);
    expect(model.makeTrackRecord([], '', { id: 10 }).id).toBe(10);
    expect(model.makeTrackRecord([], '', { id: 4 }).id).toBe(4);
    expect(model.makeTrackRecord([], '', { id: '12' }).id).toBe(11);
    expect(model.makeRouteRecord([], '', null, { id: 3 }).id).toBe(3);
    expect(model.makeRouteRecord([]).id).toBe(4);
  });
});

describe('restoring from a snapshot', () => {
  it('joins the named set, or stays an orphan carrying its set id', () => {
    model.restoreWaypointSet({ id: 2, name: 'Two' });
    const member = model.restoreWaypointRecord({ lat: 55, lng: 37, num: 1, setId: 2, name: 'in' })!;
    const orphan = model.restoreWaypointRecord({ lat: 55, lng: 37, num: 2, setId: 99, name: 'out' })!;
    expect(model.waypointSets[0].waypoints).toEqual([member]);
    expect(orphan.setId).toBe(99);
    expect(model.isOrphanWaypoint(orphan)).toBe(true);
    expect(model.isOrphanWaypoint(member)).toBe(false);
    expect(model.waypoints).toEqual([member, orphan]);
    expect(model.undoStack).toHaveLength(0);
  });

  it('completes data without touching and skips unusable entries', () => {
    const wp = model.restoreWaypointRecord({
      lat: 55,
      lng: 37,
      num: 3,
      radius: -4,
      createdAt: '2024-05-01',
      source: 'android',
      syncedAt: '2024-05-03T00:00:00.000Z',
    })!;
    expect(wp.wpData).toMatchObject({
      name: 'wp3',
      radius: 0,
      icon: '⬤',
      createdAt: '2024-05-01T00:00:00.000Z',
      updatedAt: '2024-05-01T00:00:00.000Z',
      source: 'android',
      syncedAt: '2024-05-03T00:00:00.000Z',
    });
    expect(wp.wpData.id).toMatch(/^wp-/);
    expect(model.restoreWaypointRecord({ lat: 'x', lng: 37 })).toBeNull();
    // Number() would read these as 0 and put the waypoint on the equator or the zero meridian.
    for (const lat of [null, '', ' ', [], false]) expect(model.restoreWaypointRecord({ lat, lng: 37 })).toBeNull();
    expect(model.restoreWaypointRecord({ lat: 55, lng: null })).toBeNull();
    expect(model.restoreWaypointRecord({ lat: 95, lng: 37 })).toBeNull();
    expect(model.restoreWaypointRecord(null as never)).toBeNull();
    expect(model.waypoints).toHaveLength(1);
  });

  it('finds waypoints by number (first match) and by trimmed id', () => {
    const a = model.restoreWaypointRecord({ id: 'wp-a', lat: 1, lng: 1, num: 2 })!;
    model.restoreWaypointRecord({ id: 'wp-b', lat: 1, lng: 1, num: 2 })!;
    expect(model.findWaypointByNum(2)).toBe(a);
    expect(model.findWaypointByNum('2')).toBe(a);
    expect(model.findWaypointByNum(5)).toBeNull();
    expect(model.findWaypointById(' wp-b ')!.wpData.id).toBe('wp-b');
    expect(model.findWaypointById('')).toBeNull();
  });
});
