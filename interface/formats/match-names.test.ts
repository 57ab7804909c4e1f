// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest';

type Model = typeof import('../model');
type Formats = typeof import('./index');
let model: Model;
let formats: Formats;

beforeEach(async () => {
  vi.resetModules();
  model = await import('../model');
  formats = await import('./index');
});

/** Degrees of latitude for a distance north, on the 6,371 km sphere. */
const north = (metres: number) => metres / ((6_371_000 * Math.PI) / 180);
const BASE = { lat: 55, lng: 37 };

function waypointAt(metresNorth: number, name: string, radius = 30) {
  return model.addWaypointRecord({ lat: BASE.lat + north(metresNorth), lng: BASE.lng }, name, { radius })!;
}

describe('matching a checkpoint to a waypoint', () => {
  it('a checkpoint labelled КП1, 40 m from кп1 and 10 m from Лес, links to Лес', () => {
    waypointAt(40, 'кп1');
    const les = waypointAt(10, 'Лес');
    expect(formats.findWaypointMatch(BASE, 'КП1')).toBe(les);
  });

  it.each([
    ['a same-named waypoint within 25 m wins over a nearer one', [[20, ' КП1 '], [5, 'other']], 'кп1', 0],
    ['a same-named waypoint between 25 m and 60 m only wins when nearest', [[40, 'кп1'], [50, 'other']], 'КП1', 0],
    ['nothing within 60 m', [[61, 'КП1']], 'КП1', null],
    ['no label: the nearest within 60 m', [[30, 'a'], [20, 'b']], '', 1],
    ['equal distances: the first in list order', [[15, 'a'], [15, 'b']], 'x', 0],
  ])('%s', (_label, placed, label, expectedIndex) => {
    const wps = (placed as [number, string][]).map(([d, n]) => waypointAt(d, n));
    const found = formats.findWaypointMatch(BASE, label);
    expect(found).toBe(expectedIndex === null ? null : wps[expectedIndex as number]);
  });

  it('linking keeps the file’s own radius and link, and fills the rest from the match', () => {
    const les = waypointAt(10, 'Лес', 75);
    const route = {
      points: [BASE, BASE, BASE, { lat: 10, lng: 10 }],
      labels: ['Лес', 'x', 'y', 'far'],
      pointRadii: [0, 40, 0, 0],
      pointWaypointIds: [null, null, 'wp-given', null],
    };
    expect(formats.linkRouteCheckpoints(route)).toEqual({
      pointRadii: [75, 40, 75, 0],
      pointWaypointIds: [les.wpData.id, les.wpData.id, 'wp-given', null],
    });
  });
});

describe('file names', () => {
  it.each([
    ['Точки/1', 'Точки_1.gpx'],
    ['', 'waypoints.gpx'],
    ['Set 2 (day)', 'Set_2__day_.gpx'],
    ['Ёлки-палки', '_лки-палки.gpx'],
    ['a😀b', 'a_b.gpx'],
  ])('export name of %j is %j', (name, file) => {
    expect(formats.exportFileName(name, 'waypoints', 'gpx')).toBe(file);
  });

  it('sync names keep spaces; stored documents keep their points', () => {
    expect(formats.syncFileName('Day 1/2', 'x')).toBe('Day 1_2.gpx');
    expect(formats.syncStoredGpxName('my.trip v1.gpx')).toBe('my.trip v1.gpx');
  });

  it.each([
    ['Заезд.gpx', 'Заезд', 'Заезд'],
    ['a.b.wpt', 'a.b', 'a.b'],
    ['.gpx', 'GPX', 'Импорт'],
    ['noext', 'noext', 'noext'],
  ])('set names from %j', (file, gpxSet, wptSet) => {
    expect([formats.gpxSetName(file), formats.wptSetName(file)]).toEqual([gpxSet, wptSet]);
  });
});
