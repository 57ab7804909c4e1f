// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { makeRouteRecord, makeTrackRecord } from '../model';
import type { Route, Track } from '../model';
import { planSyncGpxFiles } from './sync-files';

function track(over: Partial<Track> = {}): Track {
  const made = makeTrackRecord(
    [
      { lat: 55.1, lng: 37.1 },
      { lat: 55.2, lng: 37.2 },
    ],
    'Север',
    { id: 7, color: '#112233', width: 4, pointSize: 0 },
  );
  return Object.assign(made, over);
}

function route(over: Partial<Route> = {}): Route {
  const made = makeRouteRecord(
    [
      { lat: 55.1, lng: 37.1 },
      { lat: 55.2, lng: 37.2 },
    ],
    'Гонка',
    ['Старт', ''],
    { id: 3 },
  );
  return Object.assign(made, over);
}

describe('sync files', () => {
  it('plan one file per set with waypoints, per track, per route and per stored document', () => {
    const files = planSyncGpxFiles(
      {
        waypointSets: [
          { id: 1, name: 'Точки/1 день' },
          { id: 2, name: 'Пустой' },
          { id: 3, name: '' },
        ],
        waypoints: [
          { lat: 1, lng: 2, name: 'a', setId: 1 },
          { lat: 1, lng: 2, name: 'b', setId: 3 },
          { lat: 1, lng: 2, name: 'c', setId: 9 },
        ],
        tracks: [track(), track({ id: 8, name: '' })],
        routes: [route({ name: 'Ёлки' })],
        gpxFiles: [{ name: 'my file.v2.gpx', content: '<gpx/>' }, { name: '' }],
      },
      { waypoints: true, tracks: true, routes: true, gpxFiles: true },
    );
    expect(files.map((f) => f.path)).toEqual([
      'waypoints/Точки_1 день.gpx',
      'waypoints/waypoints.gpx',
      'tracks/Север.gpx',
      'tracks/track_8.gpx',
      'routes/_лки.gpx',
      'gpx/my file.v2.gpx',
      'gpx/imported.gpx',
    ]);
    expect(files[5].content).toBe('<gpx/>');
    expect(planSyncGpxFiles({ waypoints: [{ lat: 1, lng: 2, setId: 1 }] }, { waypoints: true }).map((f) => f.path)).toEqual([
      'waypoints/Synced.gpx',
    ]);
    expect(planSyncGpxFiles({ tracks: [track()] }, { waypoints: true })).toEqual([]);
  });
});
