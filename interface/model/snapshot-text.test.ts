import { beforeEach, describe, expect, it, vi } from 'vitest';

type Model = typeof import('./index');
type Text = typeof import('./snapshot-text');
let model: Model;
let text: Text;

beforeEach(async () => {
  vi.resetModules();
  localStorage.clear();
  model = await import('./index');
  text = await import('./snapshot-text');
});

/** A track long enough for its point lists to be cached, with awkward values among the ordinary. */
function longTrack(n: number, name: unknown) {
  const points = Array.from({ length: n }, (_, i) => ({ lat: 55 + i * 1e-5, lng: 37 - i * 1e-5 }));
  const track = model.makeTrackRecord(points, name, { color: '#112233' });
  track.pointsData = points.map((_, i) => (i % 3 ? { ele: 100 + i, time: new Date(Date.UTC(2025, 0, 1) + i * 1000).toISOString() } : {}));
  model.appendTrack(track);
  return track;
}

function expectSameAsJson(): void {
  for (const gap of ['', '  '] as const) expect(text.snapshotText(gap)).toBe(JSON.stringify(model.collectState(), null, gap));
}

describe('snapshot text', () => {
  it('is the bytes of JSON.stringify, compact and indented, after each kind of change to a cached track', () => {
    model.addWaypointRecord({ lat: 55.1, lng: 37 }, 'Старт\n"кавычки"', { icon: 'Flag, Blue', radius: 50 });
    const big = longTrack(1200, 'Трек\u2028А');
    const other = longTrack(800, 'Б');
    longTrack(3, 'короткий');
    const drawing = model.makeTrackRecord([{ lat: 56, lng: 37 }, { lat: 56.1, lng: 37 }]);
    drawing.isNew = true;
    model.appendTrack(drawing);
    model.addImportedGpxFile({ id: 'g', name: 'a.gpx', content: '<gpx>\n  <wpt/>\n</gpx>' });
    expectSameAsJson();
    // again from the cache
    expectSameAsJson();

    const changes: [string, () => void][] = [
      ['a point replaced, as a drag does', () => (big.points[500] = { lat: 1, lng: 2 })],
      ['a point changed in place', () => (big.points[10].lat = 44)],
      ['a point inserted', () => { big.points.splice(7, 0, { lat: 3, lng: 4 }); big.pointsData.splice(7, 0, {}); }],
      ['the track reversed', () => { big.points.reverse(); big.pointsData.reverse(); }],
      ['a point datum replaced', () => (big.pointsData[2] = { ele: 5 })],
      ['a time changed in place', () => (big.pointsData[4].time = '2030-01-01T00:00:00.000Z')],
      ['the point data dropped', () => (big.pointsData = [])],
      ['renamed and recoloured', () => { big.name = 'Новое'; big.color = '#000000'; }],
      ['a point list cut short', () => (other.points.length = 600)],
      ['a track removed', () => model.removeTrackRecord(other)],
    ];
    for (const [what, change] of changes) {
      change();
      expect.soft(text.snapshotText('  '), what).toBe(JSON.stringify(model.collectState(), null, 2));
      expect.soft(text.snapshotText(''), what).toBe(JSON.stringify(model.collectState()));
    }
  });

  it('is the bytes of JSON.stringify after each kind of change to a waypoint whose entry is cached', () => {
    const [a, b] = [
      model.addWaypointRecord({ lat: 55.1, lng: 37 }, 'А\u2028"б"', { icon: 'Flag, Blue', radius: 50 })!,
      model.addWaypointRecord({ lat: 55.2, lng: 37.1 }, 'Б', { desc: 'брод' })!,
    ];
    model.addWaypointRecord({ lat: 55.3, lng: 37.2 }, 'В');
    expectSameAsJson();
    const changes: [string, () => void][] = [
      ['moved, as a drag does', () => (a.wpData.lat = 56.5)],
      ['renamed', () => (a.wpData.name = 'Новое')],
      ['another symbol name', () => (a.wpData.icon = 'Anchor')],
      ['the radius and colour', () => { b.wpData.radius = 0; b.wpData.color = '#123456'; }],
      ['touched', () => model.touchWaypoint(b)],
      ['synced', () => (b.wpData.syncedAt = '2026-01-01T00:00:00.000Z')],
      ['a date written another way, completed as a snapshot completes it', () => (b.wpData.updatedAt = '2026-01-02')],
      ['out of its set', () => (a.setId = null)],
      ['a name that is not text', () => ((a.wpData as { name: unknown }).name = { toJSON: () => 'x' })],
      ['deleted', () => model.deleteWaypointRecord(b)],
      ['one added', () => model.addWaypointRecord({ lat: 1, lng: 2 }, 'Г')],
    ];
    for (const [what, change] of changes) {
      change();
      expect.soft(text.snapshotText('  '), what).toBe(JSON.stringify(model.collectState(), null, 2));
      expect.soft(text.snapshotText(''), what).toBe(JSON.stringify(model.collectState()));
    }
  });

  it('writes an empty state as JSON does', () => {
    expectSameAsJson();
  });
});
