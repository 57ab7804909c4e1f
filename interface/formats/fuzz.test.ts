// @vitest-environment node
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import { makeRouteRecord, makeTrackRecord } from '../model';
import { FIXTURE_DIR } from './fixtures/gpsbabel';
import { checkAllReaders, fuzzCorpus, fuzzReaders, parsedProblem } from './fuzz';
import type { FuzzFailure } from './fuzz';
import { buildGPXWithData, buildRoutesGPX, buildTracksGPX, buildWaypointsGPX } from './gpx-write';
import { parseGpx } from './gpx-read';
import { buildRoutesRTE, buildTracksPLT, buildWaypointsWPT } from './ozi-write';

function corpus(): string[] {
  return fuzzCorpus(readFileSync(path.join(FIXTURE_DIR, 'rich.gpx'), 'utf8'), readFileSync(path.join(FIXTURE_DIR, 'garmin.gpx'), 'utf8'));
}

describe('fuzzing the readers', () => {
  it('random mutations of the sample files never make a reader throw or break its promises', () => {
    const report = fuzzReaders({ corpus: corpus(), seed: 20240601, maxInputs: 3000 });
    expect(report.inputs).toBe(3000);
    expect(report.failures.slice(0, 3)).toEqual([]);
  });

  it.each([
    ['a track point out of range', { tracks: [{ name: '', color: null, width: 3, pointSize: 3, points: [{ lat: 95, lng: 0 }, { lat: 1, lng: 1 }], pointsData: [{}, {}] }] }],
    ['point data out of step', { tracks: [{ name: '', color: null, width: 3, pointSize: 3, points: [{ lat: 1, lng: 1 }, { lat: 2, lng: 2 }], pointsData: [{}] }] }],
    ['a NaN elevation', { tracks: [{ name: '', color: null, width: 3, pointSize: 3, points: [{ lat: 1, lng: 1 }, { lat: 2, lng: 2 }], pointsData: [{ ele: NaN }, {}] }] }],
    ['a one-point route', { routes: [{ name: '', color: null, width: 3, dashArray: '', points: [{ lat: 1, lng: 1 }], labels: ['a'], pointRadii: [0], pointWaypointIds: [null] }] }],
    ['a negative radius', { waypoints: [{ lat: 1, lng: 1, name: '', desc: '', icon: null, color: null, radius: -1 }] }],
  ])('the checks report %s', (_label, parsed) => {
    // Otherwise the fuzz test would prove nothing beyond "no exception".
    expect(parsedProblem(parsed)).not.toBeNull();
  });

  it.each([
    ['a 200 MB GPX of unusable points', () => '<gpx>' + '<wpt lat="x" lon="y"><name>n</name></wpt>'.repeat(5_000_000) + '</gpx>'],
    ['200 MB of fields without a line break', () => '1,"'.repeat(70_000_000)],
  ])('%s is read through without error', (_label, make) => {
    const text = make();
    expect(text.length).toBeGreaterThan(200_000_000);
    const failures: FuzzFailure[] = [];
    checkAllReaders(text, failures);
    expect(failures.map((f) => `${f.reader}: ${f.error}`)).toEqual([]);
  }, 120_000);
});
