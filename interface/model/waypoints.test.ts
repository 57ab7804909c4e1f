// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest';

type Model = typeof import('./index');
let m: Model;

beforeEach(async () => {
  vi.resetModules();
  m = await import('./index');
  m.installModelUndoHandlers();
});

const at = (lat: number, lng = 37) => ({ lat, lng });
const names = (list: readonly { wpData: { name: string } }[]) => list.map((w) => w.wpData.name);

describe('adding waypoints', () => {
  it('the first waypoint creates "Набор 1", makes it active and becomes wp1', () => {
    const wp = m.addWaypointRecord(at(55))!;
    expect(m.waypointSets).toHaveLength(1);
    expect(m.waypointSets[0]).toMatchObject({ id: 1, name: 'Набор 1', visible: true });
    expect(m.activeSetId).toBe(1);
    expect(wp.setId).toBe(1);
    expect(m.waypointSets[0].waypoints).toEqual([wp]);
    expect(wp.wpData).toMatchObject({ name: 'wp1', num: 1, icon: '⬤', color: '#df7a4a', radius: 30, desc: '', source: 'desktop', syncedAt: null });
    expect(wp.wpData.updatedAt).toBe(wp.wpData.createdAt);
    expect(m.wpCounter).toBe(2);
    expect(m.undoStack.at(-1)).toEqual({ type: 'addWaypoint', marker: wp });
  });

  it('takes what the caller gives, and the settings where it gives nothing', () => {
    const wp = m.addWaypointRecord(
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
    expect(m.addWaypointRecord(at(56), undefined, { radius: '12' }, { radius: 50 })!.wpData.radius).toBe(50);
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
    expect(m.readDefaultRadius(setting)).toBe(expected);
  });

  it.each([
    [{ lat: 91, lng: 0 }],
    [{ lat: 0, lng: -181 }],
    [{ lat: NaN, lng: 0 }],
    [null],
  ])('refuses an unusable position %j without changing anything', (pos) => {
    expect(m.addWaypointRecord(pos as never)).toBeNull();
    expect(m.waypoints).toHaveLength(0);
    expect(m.waypointSets).toHaveLength(0);
    expect(m.wpCounter).toBe(1);
    expect(m.undoStack).toHaveLength(0);
  });

  it('goes into the active set even when another set was created first', () => {
    const a = m.createWaypointSet('A');
    const b = m.createWaypointSet('');
    expect(b.name).toBe('Набор 2');
    expect(m.activeSetId).toBe(b.id);
    m.addWaypointRecord(at(1));
    m.setActiveSet(a.id);
    m.addWaypointRecord(at(2));
    expect(names(a.waypoints)).toEqual(['wp2']);
    expect(names(b.waypoints)).toEqual(['wp1']);
    expect(names(m.getActiveSetWaypoints())).toEqual(['wp2']);
  });
});

describe('set rules', () => {
  it('asking for the active set when none is marked marks the first one', () => {
    m.restoreWaypointSet({ id: 4, name: 'Four' });
    m.restoreWaypointSet({ id: 9, name: 'Nine', visible: false });
    expect(m.activeSetId).toBeNull();
    expect(m.getActiveSet()!.id).toBe(4);
    expect(m.activeSetId).toBe(4);
    expect(m.waypointSets[1].visible).toBe(false);
  });

  it('an active id naming a set that is gone counts as none marked', () => {
    m.createWaypointSet('A');
    m.clearDataForSnapshot();
    expect(m.activeSetId).toBe(1);
    const restored = m.restoreWaypointSet({ id: 5, name: 'Five' });
    expect(m.getActiveSet()).toBe(restored);
    expect(m.activeSetId).toBe(5);
  });

  it('without sets there is no active set until one is ensured', () => {
    expect(m.getActiveSet()).toBeNull();
    expect(m.getActiveSetWaypoints()).toBe(m.waypoints);
    expect(m.ensureActiveSet().name).toBe('Набор 1');
    expect(m.ensureActiveSet()).toBe(m.waypointSets[0]);
    expect(m.waypointSets).toHaveLength(1);
  });

  it('deleting the active set removes its waypoints and activates the first remaining set', () => {
    const first = m.createWaypointSet('First');
    m.addWaypointRecord(at(1));
    const doomed = m.createWaypointSet('Doomed');
    for (let i = 0; i < 12; i++) m.addWaypointRecord(at(10 + i));
    const removed: string[] = [];
    m.setViewHooks({ waypointRemoved: (wp) => removed.push(wp.wpData.name) });

    expect(m.removeWaypointSetRecord(doomed.id)).toBe(12);
    expect(removed).toHaveLength(12);
    expect(m.waypointSets).toEqual([first]);
    expect(m.activeSetId).toBe(first.id);
    expect(names(m.waypoints)).toEqual(['wp1']);
    expect(m.undoStack.filter((e) => e.type === 'deleteWaypoint')).toHaveLength(0);
  });

  it('deleting a set that is not active keeps the active one; deleting the last leaves none', () => {
    const a = m.createWaypointSet('A');
    const b = m.createWaypointSet('B');
    m.setActiveSet(a.id);
    m.removeWaypointSetRecord(b.id);
    expect(m.activeSetId).toBe(a.id);
    m.removeWaypointSetRecord(a.id);
    expect(m.activeSetId).toBeNull();
    expect(m.removeWaypointSetRecord(a.id)).toBeNull();
  });

  it('never reuses a set id, whatever is deleted or restored', () => {
    const a = m.createWaypointSet('A');
    m.removeWaypointSetRecord(a.id);
    const b = m.createWaypointSet('B');
    expect(b.id).toBe(2);
    m.clearWaypointSets();
    m.restoreWaypointSet({ id: 7, name: 'S' });
    m.restoreWaypointSet({ id: 7, name: 'duplicate id in a broken snapshot' });
    expect(m.waypointSets.map((s) => s.id)).toEqual([7, 8]);
    m.takeSnapshotCounters({ waypointSetIdCounter: 3 });
    expect(m.waypointSetIdCounter).toBe(9);
    expect(m.createWaypointSet('next').id).toBe(9);
  });

  it('renames only to a non-blank name and reports set changes to the selector', () => {
    const changed = vi.fn();
    m.setViewHooks({ setsChanged: changed });
    const s = m.createWaypointSet('Old');
    expect(m.renameWaypointSetRecord(s.id, '   ')).toBe(false);
    expect(m.renameWaypointSetRecord(s.id, '  New  ')).toBe(true);
    expect(s.name).toBe('New');
    m.setWaypointSetVisibility(s.id, false);
    expect(s.visible).toBe(false);
    expect(m.setActiveSet(999)).toBe(false);
    expect(changed).toHaveBeenCalledTimes(3);
  });
});

describe('counters and their resets', () => {
  it('single and bulk deletions keep the numbering; clearing the last waypoints restarts it', () => {
    const a = m.createWaypointSet('A');
    m.addWaypointRecord(at(1));
    m.addWaypointRecord(at(2));
    const b = m.createWaypointSet('B');
    m.addWaypointRecord(at(3));

    m.deleteWaypointRecord(m.waypoints[0]);
    m.removeWaypointRecords([m.waypoints[0]]);
    expect(m.wpCounter).toBe(4);

    // A is empty now but B still holds wp3: no reset until B is cleared too
    m.setActiveSet(a.id);
    expect(m.clearWaypointRecords(m.getActiveSetWaypoints())).toBe(0);
    expect(m.wpCounter).toBe(4);
    m.setActiveSet(b.id);
    expect(m.clearWaypointRecords(m.getActiveSetWaypoints())).toBe(1);
    expect(m.wpCounter).toBe(1);
    expect(m.addWaypointRecord(at(4))!.wpData.name).toBe('wp1');
  });

  it('clearing one set while another still holds waypoints keeps the numbering', () => {
    m.createWaypointSet('A');
    m.addWaypointRecord(at(1));
    const b = m.createWaypointSet('B');
    m.addWaypointRecord(at(2));
    m.clearWaypointRecords(b.waypoints);
    expect(m.wpCounter).toBe(3);
    expect(b.waypoints).toHaveLength(0);
  });

  it('a snapshot reset restarts waypoint, track and route numbering but not set ids or the active set', () => {
    m.addWaypointRecord(at(1));
    m.appendTrack(m.makeTrackRecord([at(1), at(2)]));
    m.appendRoute(m.makeRouteRecord([at(1), at(2)]));
    m.addImportedGpxFile({ name: 'a.gpx', content: '<gpx/>' });
    m.putLoadedSourceFile(m.makeLoadedSourceRecord({ name: 'a.gpx', format: 'gpx', path: '/x/a.gpx' }));
    const removed = vi.fn();
    m.setViewHooks({ waypointRemoved: removed, trackRemoved: removed, routeRemoved: removed });

    m.clearDataForSnapshot();
    expect([m.wpCounter, m.trackIdCounter, m.routeIdCounter]).toEqual([1, 1, 1]);
    expect(m.waypointSetIdCounter).toBe(2);
    expect(m.activeSetId).toBe(1);
    expect(m.hasAnyData()).toBe(false);
    expect(m.waypointSets).toHaveLength(0);
    expect(removed).toHaveBeenCalledTimes(3);
  });

  it('restoring waypoints 1 to 5 without snapshot counters leaves the counter at 6', () => {
    m.restoreWaypointSet({ id: 1, name: 'S' });
    for (const num of [3, 1, 5, 2, 4]) m.restoreWaypointRecord({ lat: 55, lng: 37, num, setId: 1, name: `p${num}` });
    expect(m.wpCounter).toBe(6);
    m.takeSnapshotCounters({ wpCounter: 40, trackIdCounter: 'x', routeIdCounter: 0 });
    expect([m.wpCounter, m.trackIdCounter, m.routeIdCounter]).toEqual([40, 1, 1]);
  });

  it('track and route ids: explicit integers raise the counter, others take the next', () => {
    expect(m.makeTrackRecord([]).id).toBe(1);
    expect(m.makeTrackRecord([], '', { id: 10 }).id).toBe(10);
    expect(m.makeTrackRecord([], '', { id: 4 }).id).toBe(4);
    expect(m.makeTrackRecord([], '', { id: '12' }).id).toBe(11);
    expect(m.makeRouteRecord([], '', null, { id: 3 }).id).toBe(3);
    expect(m.makeRouteRecord([]).id).toBe(4);
  });
});

describe('restoring from a snapshot', () => {
  it('joins the named set, or stays an orphan carrying its set id', () => {
    m.restoreWaypointSet({ id: 2, name: 'Two' });
    const member = m.restoreWaypointRecord({ lat: 55, lng: 37, num: 1, setId: 2, name: 'in' })!;
    const orphan = m.restoreWaypointRecord({ lat: 55, lng: 37, num: 2, setId: 99, name: 'out' })!;
    expect(m.waypointSets[0].waypoints).toEqual([member]);
    expect(orphan.setId).toBe(99);
    expect(m.isOrphanWaypoint(orphan)).toBe(true);
    expect(m.isOrphanWaypoint(member)).toBe(false);
    expect(m.waypoints).toEqual([member, orphan]);
    expect(m.undoStack).toHaveLength(0);
  });

  it('completes data without touching and skips unusable entries', () => {
    const wp = m.restoreWaypointRecord({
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
    expect(m.restoreWaypointRecord({ lat: 'x', lng: 37 })).toBeNull();
    // Number() would read these as 0 and put the waypoint on the equator or the zero meridian.
    for (const lat of [null, '', ' ', [], false]) expect(m.restoreWaypointRecord({ lat, lng: 37 })).toBeNull();
    expect(m.restoreWaypointRecord({ lat: 55, lng: null })).toBeNull();
    expect(m.restoreWaypointRecord({ lat: 95, lng: 37 })).toBeNull();
    expect(m.restoreWaypointRecord(null as never)).toBeNull();
    expect(m.waypoints).toHaveLength(1);
  });

  it('finds waypoints by number (first match) and by trimmed id', () => {
    const a = m.restoreWaypointRecord({ id: 'wp-a', lat: 1, lng: 1, num: 2 })!;
    m.restoreWaypointRecord({ id: 'wp-b', lat: 1, lng: 1, num: 2 })!;
    expect(m.findWaypointByNum(2)).toBe(a);
    expect(m.findWaypointByNum('2')).toBe(a);
    expect(m.findWaypointByNum(5)).toBeNull();
    expect(m.findWaypointById(' wp-b ')!.wpData.id).toBe('wp-b');
    expect(m.findWaypointById('')).toBeNull();
  });
});

describe('working data seen by the shell', () => {
  it('the first-run guide check sees the model lists once the model hooks are installed', async () => {
    const { shellHooks } = await import('../shell/hooks');
    m.installModelShellHooks();
    const { onboardingDue } = await import('../shell/onboarding-rule');
    const nothingStored = () => null;
    expect(onboardingDue(nothingStored, shellHooks.workingDataCounts())).toBe(true);
    m.addWaypointRecord(at(1));
    m.addImportedGpxFile({ name: 'a.gpx', content: '<gpx/>' });
    expect(shellHooks.workingDataCounts()).toEqual({ waypoints: 1, tracks: 0, routes: 0, gpxFiles: 1, sourceFiles: 0 });
    expect(onboardingDue(nothingStored, shellHooks.workingDataCounts())).toBe(false);
  });
});
