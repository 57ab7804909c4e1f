// @vitest-environment node
import { beforeAll, describe, expect, it } from 'vitest';
import { makeRouteRecord, makeTrackRecord } from '../model';
import type { Track, WaypointData } from '../model';
import { linkRouteCheckpoints } from './match';
import {
  dateToOziSerial,
  formatOziDate,
  formatOziTime,
  hexToOziColor,
  oziColorToHex,
  oziSerialToIso,
  parseOziLatLon,
  parseTrackLatLng,
} from './ozi-fields';
import { isTrackHeaderRow, oziWaypointDescription, parsePlt, parseRte, parseWpt } from './ozi-read';
import { MAX_OZI_LINE, splitOziLine } from './ozi-text';
import { buildOziTrackPointRow, buildRoutesRTE, buildTracksPLT, buildWaypointsWPT } from './ozi-write';

beforeAll(() => {
  // The PLT date and time texts are local; fix the zone (UTC+3 all year).
  process.env.TZ = 'Europe/Moscow';
});

const CRLF = '\r\n';
const WPT_HEAD = ['OziExplorer Waypoint File Version 1.1', 'WGS 84', 'Reserved 2', 'Reserved 3'];
const PLT_HEAD = ['OziExplorer Track Point File Version 2.1', 'WGS 84', 'Altitude is in Feet', 'Reserved 3'];
const RTE_HEAD = ['OziExplorer Route File Version 1.0', 'WGS 84', 'Reserved 1', 'Reserved 2'];

function wpData(over: Partial<WaypointData>): WaypointData {
  return {
    id: 'wp-1',
    name: 'A',
    desc: '',
    icon: '⬤',
    color: '#df7a4a',
    radius: 30,
    lat: 55.5,
    lng: 37.5,
    num: 1,
    createdAt: '2024-01-01T00:00:00.000Z',
    updatedAt: '2024-01-01T00:00:00.000Z',
    source: 'desktop',
    syncedAt: null,
    ...over,
  };
}

function trackOf(name: string, points: [number, number][], data: Track['pointsData'] = [], color = '#df7a4a'): Track {
  const t = makeTrackRecord(
    points.map(([lat, lng]) => ({ lat, lng })),
    name,
    { color },
  );
  t.pointsData = data;
  return t;
}

describe('field forms', () => {
  it.each([
    ['#df7a4a', 4881119],
    ['DF7A4A', 4881119],
    ['#000000', 0],
    ['#ffffff', 16777215],
    ['#abc', 255],
    ['red', 255],
    [undefined, 255],
  ])('colour %j → %d', (hex, n) => {
    expect(hexToOziColor(hex)).toBe(n);
  });

  it.each([
    [4881119, '#df7a4a'],
    ['4881119', '#df7a4a'],
    ['', '#000000'],
    [' 255 ', '#ff0000'],
    [16777216 + 255, '#ff0000'],
    ['-1', 'fallback'],
    ['12.5', 'fallback'],
    ['abc', 'fallback'],
    ['0xff', 'fallback'],
    ['255 red', 'fallback'],
    [undefined, 'fallback'],
  ])('colour number %j → %j', (n, hex) => {
    expect(oziColorToHex(n, 'fallback')).toBe(hex);
  });

  it('date numbers count days since 1899-12-30 UTC', () => {
    expect(dateToOziSerial(new Date(Date.UTC(2024, 5, 1, 12)))).toBe(45444.5);
    expect(oziSerialToIso('45444.5')).toBe('2024-06-01T12:00:00.000Z');
    expect(oziSerialToIso('45444,5')).toBe('2024-06-01T12:00:00.000Z');
    expect(oziSerialToIso('45444.50011574')).toBe('2024-06-01T12:00:10.000Z');
    for (const bad of ['0', '-1', '', 'abc', '1e300', '45444.5x', '0xb184', undefined]) expect(oziSerialToIso(bad)).toBeNull();
  });

  it('local date and time texts are zero-padded', () => {
    const d = new Date(Date.UTC(2024, 0, 2, 21, 4, 5)); // 00:04:05 on 3 January in Moscow
    expect([formatOziDate(d), formatOziTime(d)]).toEqual(['03.01.2024', '00:04:05']);
  });

  it('coordinate fields are read strictly, with a decimal comma, within the limit', () => {
    expect([parseOziLatLon(' 55,5 ', 90), parseOziLatLon('-180', 180), parseOziLatLon('90.1', 90), parseOziLatLon('55x', 90), parseOziLatLon('', 90), parseOziLatLon('0x37', 90)]).toEqual([
      55.5,
      -180,
      NaN,
      NaN,
      NaN,
      NaN,
    ]);
    expect(parseTrackLatLng('0', '0')).toBeNull();
    expect(parseTrackLatLng('0', '0', true)).toEqual({ lat: 0, lng: 0 });
    expect(parseTrackLatLng('1e-13', '0')).toBeNull();
  });
});

describe('WPT', () => {
  it('writes the header and one 21-field line per waypoint, CR LF, no final break', () => {
    const text = buildWaypointsWPT([
      wpData({ num: 3, name: 'A,B', desc: 'say "hi"', radius: 12.5 }),
      wpData({ num: 4, name: 'C', color: '', radius: -3, lat: -1.2345678, lng: 100 }),
    ]);
    expect(text).toBe(
      [
        ...WPT_HEAD,
        '3,A\u00d1B,55.500000,37.500000,1,1,0,0,4881119,say "hi",0,0,,12.5,-777,,,,,,',
        '4,C,-1.234568,100.000000,1,1,0,0,4881119,,0,0,,0,-777,,,,,,',
      ].join(CRLF),
    );
    // No quoting: programs that split at every comma see the same 21 columns.
    expect(text.split(CRLF)[4].split(',').length).toBe(21);
  });

  const line = (fields: string) => [...WPT_HEAD, fields].join(CRLF);
  const read = (fields: string) => parseWpt(line(fields)).waypoints[0];

  it.each([
    ['field 14 gives the radius', '1,A,55,37,1,1,0,0,0,d,0,0,,45,-777,,,,,,', 45],
    ['field 14 of 0 is no circle, not the default', '1,A,55,37,1,1,0,0,0,d,0,0,,0,-777,,,,,,', 0],
    ['fields 13–16 empty: the radius is in field 17', '1,A,55,37,1,1,0,0,0,d,0,0,,,,,70', 70],
    ['fields 13–16 and 17 empty: the default', '1,A,55,37,1,1,0,0,0,d,0,0,,,,,', null],
    ['-777 never counts', '1,A,55,37,1,1,0,0,0,d,0,0,,-777,-777,,,,,,', null],
    ['a decimal comma in a quoted field', '1,A,55,37,1,1,0,0,0,d,0,0,,"12,5",-777', 12.5],
    ['a short line', '1,A,55,37', null],
  ])('radius: %s', (_label, fields, radius) => {
    expect(read(fields).radius).toBe(radius);
  });

  it.each([
    ['this program: description in field 10, 0 in field 11', '1,A,55,37,1,1,0,0,0,Брод,0,0', 'Брод'],
    ['this program: a numeric description', '1,A,55,37,1,1,0,0,0,123,0,0', '123'],
    ['OziExplorer: background colour in 10, description in 11', '1,A,55,37,45444.5,0,1,3,0,65535,Брод у моста,0,0', 'Брод у моста'],
    ['OziExplorer: a numeric description', '1,A,55,37,45444.5,0,1,3,0,65535,12,0,0', '12'],
    ['OziExplorer: no description', '1,A,55,37,45444.5,0,1,3,0,65535,,0,0', ''],
    ['OziExplorer: empty background colour', '1,A,55,37,45444.5,0,1,3,0,,Брод,0,0', 'Брод'],
    ['a short line', '1,A,55,37', ''],
  ])('description: %s', (_label, fields, desc) => {
    expect(oziWaypointDescription(fields.split(','))).toBe(desc);
    expect(read(fields).desc).toBe(desc);
  });

  it.each([
    ['a colour number', '1,A,55,37,1,1,0,0,4881119', '#df7a4a'],
    ['an empty field reads as black', '1,A,55,37,1,1,0,0,,d', '#000000'],
    ['a missing field gives the default', '1,A,55,37', null],
    ['a non-numeric field gives the default', '1,A,55,37,1,1,0,0,blue', null],
  ])('colour: %s', (_label, fields, color) => {
    expect(read(fields).color).toBe(color);
  });

  it('skips the first four lines whatever they hold, and lines without a usable position', () => {
    const text = ['1,H1,55,37', '1,H2,55,37', 'x', 'y', '1,ok, 55.5 ,37.5', '1,bad,north,37', '1,junk,55.5,37.5x', '1,hex,0x37,37', '1,far,95,37', '1,,1', '', '2,  ,1,2'].join('\n');
    const r = parseWpt(text);
    expect(r.waypoints.map((w) => [w.name, w.lat, w.lng])).toEqual([
      ['ok', 55.5, 37.5],
      ['', 1, 2],
    ]);
    expect(r.skipped).toBe(5);
  });

  it('reads back what it writes', () => {
    const input = [
      wpData({ num: 1, name: 'A,B', desc: 'Описание, с "кавычками"', color: '#123456', radius: 0 }),
      wpData({ num: 2, name: 'Лес', desc: '', color: '#df7a4a', radius: 55.5, lat: -12.3456789, lng: -45.6789012 }),
    ];
    expect(parseWpt(buildWaypointsWPT(input)).waypoints).toEqual([
      { lat: 55.5, lng: 37.5, name: 'A,B', desc: 'Описание, с "кавычками"', icon: null, color: '#123456', radius: 0 },
      { lat: -12.345679, lng: -45.678901, name: 'Лес', desc: '', icon: null, color: '#df7a4a', radius: 55.5 },
    ]);
  });
});

describe('PLT', () => {
  it('a point at 2024-06-01 12:00:00 UTC gets the date number 45444.5 and local texts', () => {
    expect(buildOziTrackPointRow({ lat: 55.1, lng: 37.2 }, { ele: 100, time: '2024-06-01T12:00:00Z' }, 0)).toBe(
      '55.10000000,37.20000000,0,328.08400000,45444.50000000,01.06.2024,15:00:00',
    );
    expect(buildOziTrackPointRow({ lat: 55.1, lng: 37.2 }, { time: 'not a date' }, 1)).toBe(
      '55.10000000,37.20000000,1,0.00000000,0.00000000,,',
    );
  });

  const north = trackOf('Северный', [
    [55, 37],
    [55.1, 37.1],
  ], [{ ele: 10, time: '2024-06-01T12:00:00Z' }, { ele: 20 }], '#df7a4a');
  const middle = trackOf('Средний', [
    [56, 38],
    [0, 0],
    [95, 38],
    [56.1, 38.1],
  ]);
  const south = trackOf('Южный', [
    [57, 39],
    [57.1, 39.1],
    [57.2, 39.2],
  ]);
  const broken = trackOf('Битый', [
    [55, 37],
    [0, 0],
  ]);

  it('exports three tracks under one header: first name + " + 2", break flags on later track starts', () => {
    const text = buildTracksPLT([north, broken, middle, south])!;
    const lines = text.split(CRLF);
    expect(text.endsWith('\r\n')).toBe(false);
    expect(lines.slice(0, 6)).toEqual([...PLT_HEAD, '0,2,4881119,Северный + 2,1,0,2,8421376', '7']);
    expect(lines.slice(6).map((l) => l.split(',').slice(0, 3).join(','))).toEqual([
      '55.00000000,37.00000000,0',
      '55.10000000,37.10000000,0',
      '56.00000000,38.00000000,1',
      '56.10000000,38.10000000,0',
      '57.00000000,39.00000000,1',
      '57.10000000,39.10000000,0',
      '57.20000000,39.20000000,0',
    ]);
  });

  it('reading that file back gives one track with all points', () => {
    const r = parsePlt(buildTracksPLT([north, middle, south])!, 'tracks.plt');
    expect(r.tracks).toHaveLength(1);
    expect(r.tracks[0].name).toBe('Северный + 2');
    expect(r.tracks[0].color).toBe('#df7a4a');
    expect(r.tracks[0].points).toHaveLength(7);
    expect(r.tracks[0].pointsData[0].ele).toBeCloseTo(10, 9);
    expect(r.tracks[0].pointsData[0].time).toBe('2024-06-01T12:00:00.000Z');
    expect(r.tracks[0].pointsData[1].ele).toBeCloseTo(20, 9);
    expect(r.tracks[0].pointsData[1].time).toBeUndefined();
  });

  it('one track keeps its own name; no valid track gives nothing to write', () => {
    expect(buildTracksPLT([north])!.split(CRLF)[4]).toBe('0,2,4881119,Северный,1,0,2,8421376');
    expect(buildTracksPLT([broken, trackOf('', [])])).toBeNull();
    expect(buildTracksPLT([Object.assign(trackOf('x', [[1, 1], [2, 2]]), { name: '' }), north])!.split(CRLF)[4]).toBe('0,2,4881119,Треки + 1,1,0,2,8421376');
  });

  it.each([
    ['OziExplorer header with tail', '0,2,255,Трек 1,0,0,2,8421376', true],
    ['text name, no tail', '0,2,0,Мой трек', true],
    ['numeric name with tail and colour 255', '0,2,255,123,0,0,2', true],
    ['whole-degree point row', '55,37,0,-777,45444.5,,', false],
    ['whole-degree point row, colour 1', '55,37,1,300,45444.5,,', false],
    ['empty colour counts as 0', '0,2,,12', false],
    ['decimal first field', '55.5,37.1,0,Name', false],
    ['too few fields', '0,2,255', false],
    ['negative colour', '0,2,-1,Name', false],
    ['hexadecimal colour', '0,2,0xff,Name', false],
  ])('header test: %s', (_label, row, expected) => {
    expect(isTrackHeaderRow(row.split(','))).toBe(expected);
  });

  it.each([
    ['black', '#000000'],
    ['colour number 1', '#010000'],
  ])('a %s track with a number for a name reads back as itself, not as a point at 0,2', (_label, color) => {
    const r = parsePlt(buildTracksPLT([trackOf('12', [[55.1, 37.1], [55.2, 37.2]], [], color)])!, 'x.plt');
    expect(r.tracks.map((t) => [t.name, t.color, t.points])).toEqual([['12', color, [{ lat: 55.1, lng: 37.1 }, { lat: 55.2, lng: 37.2 }]]]);
  });

  it('reads a file without the OziExplorer first line from its first line, named after the file', () => {
    const r = parsePlt('55.1,37.1,0,328.084,45444.5\n55.2,37.2,0,-777,0\n55.3,37.3\n55.4,37.4,0,328ft,45444.5x\n', 'Заезд.2024.plt');
    expect(r.tracks.map((t) => [t.name, t.color, t.points.length])).toEqual([['Заезд.2024 1', null, 4]]);
    expect(r.tracks[0].pointsData.map((d) => d.ele)).toEqual([100, undefined, undefined, undefined]);
    expect(r.tracks[0].pointsData[3]).toEqual({});
  });

  it('starts a track at each header, skips the count line, and drops tracks of fewer than 2 points', () => {
    const text = [
      ...PLT_HEAD,
      '0,2,255,Первый,0,0,2,8421376',
      '2',
      '55.1,37.1,0,0,0,,',
      '0,0,0,0,0,,',
      'garbage line',
      '0,2,65280,,0,0,2,8421376',
      '3',
      '56.1,38.1,0,0,0,,',
      '56.2,38.2,0,0,0,,',
      '57',
    ].join(CRLF);
    const r = parsePlt(text, 'x.plt');
    expect(r.tracks.map((t) => [t.name, t.color, t.points.length])).toEqual([['x 1', '#00ff00', 2]]);
    expect(r.droppedTracks).toBe(1);
  });
});

describe('RTE', () => {
  const routes = [
    makeRouteRecord(
      [
        { lat: 55.1, lng: 37.1 },
        { lat: 55.2, lng: 37.2 },
      ],
      'Этап, 1',
      ['Старт', ''],
      { color: '#df7a4a', pointRadii: [50, 0], pointWaypointIds: ['wp-x', null] },
    ),
    makeRouteRecord(
      [
        { lat: 56, lng: 38 },
        { lat: 56.1, lng: 38.1 },
      ],
      'Второй',
      [],
      { color: 'blue' },
    ),
  ];

  it('writes an R line per route and a W line per checkpoint, without radii or links', () => {
    expect(buildRoutesRTE(routes)).toBe(
      [
        ...RTE_HEAD,
        'R,0,Этап\u00d1 1,,4881119',
        'W,0,1,1,Старт,55.100000,37.100000',
        'W,0,2,2,КП2,55.200000,37.200000',
        'R,1,Второй,,255',
        'W,1,1,1,КП1,56.000000,38.000000',
        'W,1,2,2,КП2,56.100000,38.100000',
      ].join(CRLF),
    );
  });

  it('reads back names, colours, labels and positions', () => {
    const r = parseRte(buildRoutesRTE(routes));
    expect(r.routes.map((x) => [x.name, x.color, x.labels, x.points, x.dashArray, x.width])).toEqual([
      ['Этап, 1', '#df7a4a', ['Старт', 'КП2'], routes[0].points, '8 4', 3],
      ['Второй', '#ff0000', ['КП1', 'КП2'], routes[1].points, '8 4', 3],
    ]);
  });

  it('an RTE line of six fields W, 0, 1, Старт, 55.5, 37.5 (legacy layout) is checkpoint Старт at 55.5, 37.5', () => {
    const r = parseRte(['W,0,1,Лишний,1,1', 'R,0,,,', 'W,0,1,Старт,55.5,37.5', 'W,0,2,2,,56.5,37.5', 'X,1', 'W,0,3,3,bad,95,37'].join('\n'));
    expect(r.routes).toHaveLength(1);
    expect(r.routes[0]).toMatchObject({
      name: '',
      color: null,
      labels: ['Старт', 'КП2'],
      points: [
        { lat: 55.5, lng: 37.5 },
        { lat: 56.5, lng: 37.5 },
      ],
    });
  });

  it('a checkpoint 20 m from a waypoint of the same name links to it and takes its radius', () => {
    const r = parseRte([...RTE_HEAD, 'R,0,Тест,,255', 'W,0,1,1,Лес,55.0,37.0', 'W,0,2,2,Поле,55.1,37.1'].join(CRLF)).routes[0];
    const dLat = 20 / ((6_371_000 * Math.PI) / 180);
    const wp = { wpData: { id: 'wp-les', name: 'лес', radius: 80, lat: 55 + dLat, lng: 37 } } as never;
    expect(linkRouteCheckpoints(r, [wp])).toEqual({ pointRadii: [80, 0], pointWaypointIds: ['wp-les', null] });
  });

  it('routes with fewer than 2 checkpoints are dropped', () => {
    const r = parseRte(['R,0,one,,0', 'W,0,1,1,a,55,37', 'R,1,two,,0', 'W,1,1,1,a,55,37', 'W,1,2,2,b,56,37'].join('\n'));
    expect([r.routes.map((x) => x.name), r.droppedRoutes]).toEqual([['two'], 1]);
  });
});

describe('bad input', () => {
  const inputs = [
    '',
    '\ufeff',
    '\r\n\r\n\r\n\r\n\r\n',
    ',,,,,,,,,,,,,,,,,,,,,,,,,,,',
    '"""""""""',
    String.fromCharCode(...Array.from({ length: 4096 }, (_, i) => (i * 7919) % 256)),
    '1,A,NaN,Infinity\n1,B,1e400,-1e400\nW,0,1,1,x,Infinity,1',
  ];
  it.each(inputs.map((t, i) => [i, t]))('input %d gives no entities and no error', (_i, text) => {
    expect(parseWpt(text as string).waypoints).toEqual([]);
    expect(parsePlt(text as string, 'a.plt').tracks).toEqual([]);
    expect(parseRte(text as string).routes).toEqual([]);
  });
});

describe('line length', () => {
  it('skips a line too long to be a record', () => {
    expect(splitOziLine('1,'.repeat(MAX_OZI_LINE))).toBeNull();
    const text = [...WPT_HEAD, `1,${'x'.repeat(MAX_OZI_LINE)},55,37`, '2,B,56,38'].join(CRLF);
    expect(parseWpt(text).waypoints.map((w) => w.name)).toEqual(['B']);
  });
});
