import { describe, expect, it } from 'vitest';
import {
  isRecent,
  liveDiamondFill,
  liveHeaderText,
  liveLabel,
  liveMarkerColor,
  liveMarkerGeometry,
  liveMarkerId,
  readDeviceListBody,
  readLiveDevice,
  NameRanks,
  sortForList,
  type LiveDevice,
} from './devices';
import { liveStatusGlyph, liveStatusInfo } from './statuses';
import { appendTrailPoint, LIVE_TRAIL_MAX_POINTS } from './trail';
import { PollHealth } from './poll-health';

const NOW = Date.UTC(2027, 0, 15, 8, 0, 0);
const ago = (ms: number) => new Date(NOW - ms).toISOString();
const device = (fields: Record<string, unknown>): LiveDevice => readLiveDevice({ uniqueId: 'x', lat: 55, lon: 37, ...fields })!;

describe('device records', () => {
  it('reads what it can of bad records and never throws', () => {
    const list = readDeviceListBody({
      ok: true,
      devices: [null, 7, 'x', [], { name: 5 }, { uniqueId: ' ab ', lat: '55.5', lon: 'abc' }, { deviceId: 'cd', lat: 0, lon: 37 }, { uniqueId: 'e', lat: 55, lon: 37, name: '<img src=x>' }],
    })!;
    expect(list.map((d) => [d.id, d.name, d.lat, d.lon])).toEqual([
      [null, '5', null, null],
      ['AB', 'Unknown', null, null],
      ['CD', 'Unknown', null, null],
      ['E', '<img src=x>', 55, 37],
    ]);
  });

  it.each([[null], ['<html>'], [{ ok: false, devices: [] }], [{ ok: true, devices: {} }], [{ ok: 'true', devices: [] }]])(
    'refuses %j as a device list',
    (body) => expect(readDeviceListBody(body)).toBeNull(),
  );

  it('falls back to the first status for unknown codes and reads codes in any case', () => {
    expect(liveStatusInfo('teleport').code).toBe('none');
    expect(liveStatusInfo(undefined).code).toBe('none');
    expect(liveStatusInfo(' SOS ').code).toBe('sos');
    expect(liveStatusGlyph(liveStatusInfo('sos'))).toBe('SOS');
    expect(liveStatusGlyph(liveStatusInfo('tourism'))).toBe('🏕');
  });
});

describe('age, colour and label rules', () => {
  it('counts a 31 s old report offline while its marker stays yellow', () => {
    const d = device({ lastUpdate: ago(31000) });
    expect(isRecent(d, NOW)).toBe(false);
    expect(isRecent(device({ lastUpdate: ago(29000) }), NOW)).toBe(true);
    expect(liveMarkerColor(d, NOW)).toBe('#FFD600');
  });

  it.each([
    [{ status: 'online', lastUpdate: ago(3600000) }, '#22C55E'],
    [{ lastUpdate: ago(5 * 60000) }, '#FFD600'],
    [{ lastUpdate: ago(5 * 60000 + 1) }, '#FF9800'],
    [{ lastUpdate: ago(30 * 60000 + 1) }, '#888888'],
    [{}, '#888888'],
  ])('age colour of %j is %s', (fields, colour) => expect(liveMarkerColor(device(fields), NOW)).toBe(colour));

  it('fills the diamond with the status colour except for none and sos', () => {
    expect(liveDiamondFill(device({ monitorStatusCode: 'race', lastUpdate: ago(3600000) }), NOW)).toBe('#AB47BC');
    expect(liveDiamondFill(device({ monitorStatusCode: 'SOS', lastUpdate: ago(60000) }), NOW)).toBe('#FFD600');
  });

  it.each([
    ['Четырнадцать14', 'Четырнадцать14'],
    ['Пятнадцать 15 ч', 'Пятнадцать 15…'],
    ['', ''],
  ])('label of %j is %j', (name, label) => expect(liveLabel(name)).toBe(label));

  it('sizes the marker from the two settings, a non-number counting as 3', () => {
    expect(liveMarkerGeometry(1, 1)).toMatchObject({ diamond: 11, label: 8, width: 100 });
    expect(liveMarkerGeometry(3, 3)).toEqual({ diamond: 17, glyph: 7, label: 11, width: 100, height: 48, anchor: [50, 12.5] });
    expect(liveMarkerGeometry(10, 10)).toMatchObject({ diamond: 38, glyph: 17, label: 19, width: 100 });
    expect(liveMarkerGeometry('x', null)).toEqual(liveMarkerGeometry(3, 3));
  });

  it('names markers by identity, then name, then a random id', () => {
    expect(liveMarkerId(device({ uniqueId: 'ab' }))).toBe('AB');
    expect(liveMarkerId(device({ uniqueId: undefined, name: 'Лось' }))).toBe('Лось');
    expect(liveMarkerId(device({ uniqueId: undefined }), () => 0.5)).toBe('live_iiiiii');
  });

  it('lists recent devices first, then by name, and counts the online ones in the header', () => {
    const list = [
      device({ uniqueId: 'a', name: 'Яков', lastUpdate: ago(1000) }),
      device({ uniqueId: 'b', name: 'Борис', lastUpdate: ago(60000) }),
      device({ uniqueId: 'c', name: 'Анна' }),
      device({ uniqueId: 'd', name: 'Вера', lastUpdate: ago(2000) }),
      device({ uniqueId: 'e', name: 'Без места', lat: 'x' }),
    ];
    expect(sortForList(list, NOW).map((d) => d.name)).toEqual(['Вера', 'Яков', 'Анна', 'Борис']);
    expect(liveHeaderText(list, NOW, false)).toBe('Участники (2/5)');
    expect(liveHeaderText([], NOW, true)).toBe('Мои устройства (0/0)');
  });

  it('keeps the name order right across polls whose names come and go', () => {
    const ranks = new NameRanks();
    const poll = (...names: string[]) => sortForList(names.map((name, i) => device({ uniqueId: `u${i}`, name })), NOW, ranks).map((d) => d.name);
    expect(poll('Яков', 'Анна')).toEqual(['Анна', 'Яков']);
    // a new name between the held ones, and one that is gone
    expect(poll('Яков', 'Борис', 'ёж', 'Анна')).toEqual(['Анна', 'Борис', 'ёж', 'Яков']);
    expect(poll('Яков', 'Вера')).toEqual(['Вера', 'Яков']);
    expect(poll('Борис', 'Яков', 'Борис')).toEqual(['Борис', 'Борис', 'Яков']);
  });
});

describe('trails', () => {
  it('adds a point only 8 m or more from the last one', () => {
    const points = [{ lat: 55, lng: 37 }];
    expect(appendTrailPoint(points, { lat: 55.000045, lng: 37 })).toBe(false); // 5 m
    expect(appendTrailPoint(points, { lat: 55.00009, lng: 37 })).toBe(true); // 10 m
    expect(points).toHaveLength(2);
  });

  it('keeps the latest 600 points', () => {
    const points: { lat: number; lng: number }[] = [];
    for (let i = 0; i <= LIVE_TRAIL_MAX_POINTS; i++) appendTrailPoint(points, { lat: 55 + i * 0.001, lng: 37 });
    expect(points).toHaveLength(600);
    expect(points[0].lat).toBeCloseTo(55.001, 6);
  });
});

describe('poll health', () => {
  it('shows the error look from the third failure in a row until a good poll', () => {
    const h = new PollHealth();
    h.fail(h.begin());
    h.fail(h.begin());
    expect(h.inError).toBe(false);
    h.fail(h.begin());
    expect(h.inError).toBe(true);
    expect(h.succeed(h.begin())).toBe(true);
    expect(h.inError).toBe(false);
  });

  it('drops an answer that arrives after a newer one', () => {
    const h = new PollHealth();
    const slow = h.begin();
    const fast = h.begin();
    expect(h.succeed(fast)).toBe(true);
    expect(h.succeed(slow)).toBe(false);
    h.fail(slow);
    expect(h.consecutiveErrors).toBe(0);
  });
});
