// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest';

type Model = typeof import('../model');
type Tracks = typeof import('./index');
let m: Model;
let t: Tracks;

beforeEach(async () => {
  vi.resetModules();
  t = await import('./index');
  m = await import('../model');
});

const M = 180 / (Math.PI * 6_371_000);
const north = (metres: number) => ({ lat: 55 + metres * M, lng: 37 });

describe('measuring', () => {
  it('two points 1,234 m apart northwards: leg "1.23 км · 0°", total 1.23 км', () => {
    expect(t.addRulerPoint(north(0))).toEqual({ added: true, leg: null, message: '📐 Линейка: 0.00 км · 1 точка' });
    const { leg, message } = t.addRulerPoint(north(1234));
    expect(leg!.label).toBe('1.23 км · 0°');
    expect(leg!.mid.lat).toBeCloseTo(55 + 617 * M, 9);
    expect(message).toBe('📐 Линейка: 1.23 км · 2 точки');
    expect(t.rulerPanelTexts()).toEqual({ totalText: '1.23 км', countText: '2 точки', canSave: true });
  });

  it('measured southwards the bearing is 180°', () => {
    t.addRulerPoint(north(1234));
    expect(t.addRulerPoint(north(0)).leg!.label).toBe('1.23 км · 180°');
  });

  it('the total is the sum of the legs; a silent point shows no toast', () => {
    t.addRulerPoint(north(0));
    t.addRulerPoint(north(1000));
    expect(t.addRulerPoint({ lat: 55 + 1000 * M, lng: 37.01 }, { silent: true }).message).toBeNull();
    expect(t.rulerLegs).toHaveLength(2);
    expect(t.rulerTotalDist).toBeCloseTo(t.rulerLegs[0].distance + t.rulerLegs[1].distance, 9);
    expect(t.rulerLegs[1].label).toMatch(/^0\.64 км · 90°$/);
  });

  it('an unusable position is not a point', () => {
    expect(t.addRulerPoint({ lat: NaN, lng: 1 })).toEqual({ added: false, leg: null, message: null });
    expect(t.rulerPoints).toHaveLength(0);
  });
});

describe('undo and clear', () => {
  it('three points and "↩" leave two points and the first leg; twice more ends empty', () => {
    for (const d of [0, 1000, 3000]) t.addRulerPoint(north(d), { silent: true });
    expect(t.undoRulerPoint()).toEqual({ changed: true, message: 'Убрана последняя точка линейки' });
    expect(t.rulerPoints).toHaveLength(2);
    expect(t.rulerLegs.map((l) => l.label)).toEqual(['1.00 км · 0°']);
    expect(t.rulerTotalDist).toBeCloseTo(1000, 6);
    expect(t.undoRulerPoint().message).toBe('Убрана последняя точка линейки');
    expect(t.rulerTotalDist).toBe(0);
    expect(t.undoRulerPoint()).toEqual({ changed: true, message: 'Линейка очищена' });
    expect(t.rulerPoints).toHaveLength(0);
    expect(t.undoRulerPoint()).toEqual({ changed: false, message: null });
    // the ruler keeps nothing on the application's undo stack
    expect(m.undoStack).toHaveLength(0);
  });

  it('starting from a point drops the old measurement', () => {
    t.addRulerPoint(north(0));
    t.addRulerPoint(north(500));
    expect(t.startRulerFrom(north(9000)).message).toBe('📐 Линейка: 0.00 км · 1 точка');
    expect(t.rulerPoints).toEqual([north(9000)]);
    expect(t.rulerLegs).toHaveLength(0);
  });

  it('the panel shows in ruler mode or while points remain', () => {
    expect(t.rulerPanelVisible('ruler')).toBe(true);
    expect(t.rulerPanelVisible('hand')).toBe(false);
    t.addRulerPoint(north(0));
    expect(t.rulerPanelVisible('hand')).toBe(true);
    expect(t.rulerPanelTexts().canSave).toBe(false);
    t.clearRuler();
    expect(t.rulerPanelVisible('hand')).toBe(false);
  });
});

describe('"〜 В трек"', () => {
  it('refuses below 2 points', () => {
    t.addRulerPoint(north(0));
    expect(t.saveRulerAsTrackRecord()).toEqual({ ok: false, track: null, message: 'Нужно минимум 2 точки линейки' });
    expect(m.tracks).toHaveLength(0);
    expect(t.rulerPoints).toHaveLength(1);
  });

  it('makes a "ruler" track named after its id from copies of the points, selects it and clears the ruler', () => {
    m.appendTrack(m.makeTrackRecord([north(0), north(1)], 'Прежний'));
    for (const d of [0, 1000, 2500]) t.addRulerPoint(north(d), { silent: true });
    const points = [...t.rulerPoints];
    const { ok, track, message } = t.saveRulerAsTrackRecord();
    expect(ok).toBe(true);
    expect(track).toMatchObject({ id: 2, name: 'Линейка 2', color: '#ff6a00', width: 3, pointSize: 3, source: 'ruler', syncedAt: null });
    expect(track!.createdAt).toBe(track!.updatedAt);
    expect(track!.points).toEqual(points);
    expect(track!.points[0]).not.toBe(points[0]);
    expect(track!.pointsData).toEqual([{}, {}, {}]);
    expect(message).toBe('✓ Трек создан из линейки: Линейка 2 · 2.50 км');
    expect(m.tracks.at(-1)).toBe(track);
    expect(t.selectedTrackId).toBe(2);
    expect(t.rulerPoints).toHaveLength(0);
    expect(m.trackIdCounter).toBe(3);
  });

  it('the saved track keeps "ruler" until it is edited', () => {
    for (const d of [0, 1000, 2000]) t.addRulerPoint(north(d), { silent: true });
    const { track } = t.saveRulerAsTrackRecord();
    t.toggleTrackVisible(track!.id);
    expect(track!.source).toBe('ruler');
    t.reverseTrack(track!);
    expect(track!.source).toBe('desktop');
  });
});
