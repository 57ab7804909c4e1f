// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { parseGpx } from './gpx-read';
import { garminSymbolMap, garminToEmoji } from './symbols';

const gpx = (body: string) =>
  `<?xml version="1.0" encoding="UTF-8"?><gpx version="1.1" creator="t" xmlns="http://www.topografix.com/GPX/1/1">${body}</gpx>`;
const wpt = (inner: string, lat = '55.5', lon = '37.5') => gpx(`<wpt lat="${lat}" lon="${lon}">${inner}</wpt>`);
const one = (text: string) => parseGpx(text).waypoints[0];

describe('symbol names', () => {
  it('holds the 79 names of the table', () => {
    expect(Object.keys(garminSymbolMap)).toHaveLength(79);
  });

  it.each([
    [' Flag, Blue ', '🔵'],
    ['FLAG', '🚩'],
    ['navaid, amber', '📡'],
    ['Dot', '⬤'],
    ['Scenic Area', 'Scenic Area'],
    [' Odd ', ' Odd '],
    ['', '⬤'],
    ['   ', '⬤'],
    [undefined, '⬤'],
  ])('%j → %j', (name, symbol) => {
    expect(garminToEmoji(name)).toBe(symbol);
  });
});

describe('reading waypoints', () => {
  it('reads position, name, description, symbol, colour and radius', () => {
    const text = wpt(
      '<name> Старт </name><desc>Въезд &amp; брод</desc><sym>Flag, Blue</sym>' +
        '<extensions><vmd:color>#1A2b3C</vmd:color><vmd:radius>12,5</vmd:radius></extensions>',
    );
    expect(one(text)).toEqual({ lat: 55.5, lng: 37.5, name: 'Старт', desc: 'Въезд & брод', icon: '🔵', color: '#1A2b3C', radius: 12.5 });
  });

  it('leaves out what the file does not give, for the model defaults', () => {
    expect(one(wpt(''))).toEqual({ lat: 55.5, lng: 37.5, name: '', desc: '', icon: null, color: null, radius: null });
    expect(one(wpt('<sym></sym>')).icon).toBe('⬤');
  });

  it.each([
    ['a colour word', '<color>Red</color>', null],
    ['a short hex colour', '<color>#abc</color>', null],
    ['Garmin display colour in hex', '<gpxx:DisplayColor>#00ff00</gpxx:DisplayColor>', '#00ff00'],
    ['colour before display colour', '<color>#111111</color><displaycolor>#222222</displaycolor>', '#111111'],
  ])('colour: %s', (_label, ext, color) => {
    expect(one(wpt(`<extensions>${ext}</extensions>`)).color).toBe(color);
  });

  it.each([
    ['vmd:radius 0 with a proximity of 50', '<vmd:radius>0</vmd:radius><gpxx:Proximity>50</gpxx:Proximity>', 50],
    ['proximity written by GPSBabel', '<gpxx:WaypointExtension><gpxx:Proximity>50.000000</gpxx:Proximity></gpxx:WaypointExtension>', 50],
    ['both absent', '<vmd:color>#112233</vmd:color>', null],
    ['radius 0 alone', '<vmd:radius>0</vmd:radius>', null],
    ['negative radius', '<vmd:radius>-5</vmd:radius>', null],
  ])('radius: %s', (_label, ext, radius) => {
    expect(one(wpt(`<extensions>${ext}</extensions>`)).radius).toBe(radius);
  });

  it.each([
    ['non-numeric latitude', 'abc', '37', 0],
    ['missing longitude', '55', '', 0],
    ['leading number with junk', '55.5xyz', '37.5 ', 1],
    ['latitude out of range', '91', '37', 0],
    ['longitude out of range', '55', '-180.5', 0],
    ['0,0 is a valid waypoint', '0', '0', 1],
  ])('position: %s', (_label, lat, lon, count) => {
    const r = parseGpx(wpt('<name>x</name>', lat, lon));
    expect([r.waypoints.length, r.skippedWaypoints]).toEqual([count, 1 - count]);
  });

  it('finds wpt anywhere, whatever the prefix, after a byte-order mark', () => {
    const text =
      '\ufeff<?xml version="1.0"?><g:gpx xmlns:g="urn:x"><g:metadata><g:wpt lat="1" lon="2"><g:name>a</g:name></g:wpt></g:metadata>' +
      '<G:WPT lat="3" lon="4"><NAME><![CDATA[b<1>]]></NAME></G:WPT></g:gpx>';
    expect(parseGpx(text).waypoints.map((w) => [w.name, w.lat, w.lng])).toEqual([
      ['a', 1, 2],
      ['b<1>', 3, 4],
    ]);
  });
});

describe('reading tracks', () => {
  const pt = (lat: number, lon: number, inner = '') => `<trkpt lat="${lat}" lon="${lon}">${inner}</trkpt>`;

  it('joins all segments into one track, in document order', () => {
    const r = parseGpx(gpx(`<trk><name>Север</name><trkseg>${pt(55, 37)}${pt(55.1, 37)}</trkseg><trkseg>${pt(55.2, 37)}</trkseg></trk>`));
    expect(r.tracks).toHaveLength(1);
    expect(r.tracks[0].name).toBe('Север');
    expect(r.tracks[0].points).toEqual([
      { lat: 55, lng: 37 },
      { lat: 55.1, lng: 37 },
      { lat: 55.2, lng: 37 },
    ]);
  });

  it('skips and counts bad points and drops tracks left with fewer than 2', () => {
    const r = parseGpx(
      gpx(
        `<trk><trkseg>${pt(0, 0)}${pt(91, 37)}<trkpt lat="x" lon="37"/>${pt(55, 37)}${pt(55.1, 37.1)}</trkseg></trk>` +
          `<trk><name>short</name><trkseg>${pt(55, 37)}${pt(0, 0)}</trkseg></trk><trk/>`,
      ),
    );
    expect(r.tracks.map((t) => t.points.length)).toEqual([2]);
    expect(r.tracks[0].name).toBe('');
    expect([r.skippedTrackPoints, r.droppedTracks]).toEqual([4, 2]);
  });

  it('reads point data from direct children and from any vendor extension', () => {
    const inner =
      '<ele>150.5</ele><time> 2024-06-01T12:00:00Z </time><name>p</name><desc>d</desc><hdop>1.5</hdop><vdop>2</vdop><pdop>2.5</pdop>' +
      '<sat>7</sat><speed>3.5</speed><course>90</course><extensions><gpxtpx:TrackPointExtension><gpxtpx:hr>120</gpxtpx:hr>' +
      '<gpxtpx:cad>80</gpxtpx:cad><gpxtpx:atemp>21.5</gpxtpx:atemp></gpxtpx:TrackPointExtension><power>250</power></extensions>';
    const r = parseGpx(gpx(`<trk><trkseg>${pt(55, 37, inner)}${pt(55.1, 37, '<ele>abc</ele><extensions><hr></hr></extensions>')}</trkseg></trk>`));
    expect(r.tracks[0].pointsData[0]).toEqual({
      ele: 150.5,
      time: '2024-06-01T12:00:00Z',
      name: 'p',
      desc: 'd',
      hdop: 1.5,
      vdop: 2,
      pdop: 2.5,
      sat: 7,
      speed: 3.5,
      course: 90,
      hr: 120,
      cad: 80,
      temp: 21.5,
      power: 250,
    });
    // No usable elevation and an empty heart rate: not set; the course is filled in.
    expect(Object.keys(r.tracks[0].pointsData[1])).toEqual(['course']);
  });

  it('fills speed from distance over time and course from the previous point', () => {
    // 100 m north of 55,37 is 0.000899321 degrees of latitude on the 6,371 km sphere.
    const dLat = 100 / ((6_371_000 * Math.PI) / 180);
    const r = parseGpx(
      gpx(
        `<trk><trkseg>${pt(55, 37, '<time>2024-06-01T12:00:00Z</time>')}${pt(55 + dLat, 37, '<time>2024-06-01T12:00:10Z</time>')}` +
          `${pt(55 + 2 * dLat, 37, '<time>2024-06-01T12:00:10Z</time>')}${pt(55 + 2 * dLat, 37.001, '<speed>7</speed>')}</trkseg></trk>`,
      ),
    );
    const d = r.tracks[0].pointsData;
    expect(d[0].speed).toBeUndefined();
    expect(d[0].course).toBeUndefined();
    expect(d[1].speed).toBeCloseTo(10, 6);
    expect(d[1].course).toBeCloseTo(0, 6);
    expect(d[2].speed).toBeUndefined(); // same time as the previous point
    expect(d[3]).toMatchObject({ speed: 7 });
    expect(d[3].course).toBeCloseTo(90, 0);
  });

  it.each([
    ['vmd style', '<extensions><vmd:color>#112233</vmd:color><vmd:width>5</vmd:width><vmd:pointSize>0</vmd:pointSize></extensions>', { color: '#112233', width: 5, pointSize: 0 }],
    ['Garmin colour taken as it stands', '<extensions><gpxx:TrackExtension><gpxx:DisplayColor>Red</gpxx:DisplayColor></gpxx:TrackExtension></extensions>', { color: 'Red', width: 3, pointSize: 3 }],
    ['width 0 and a non-numeric point size', '<extensions><vmd:width>0</vmd:width><vmd:pointSize>big</vmd:pointSize></extensions>', { color: null, width: 3, pointSize: 3 }],
    ['no extensions', '', { color: null, width: 3, pointSize: 3 }],
  ])('style: %s', (_label, ext, style) => {
    const r = parseGpx(gpx(`<trk><name>t</name>${ext}<trkseg>${pt(55, 37)}${pt(55.1, 37)}</trkseg></trk>`));
    expect(r.tracks[0]).toMatchObject(style);
  });
});

describe('reading routes', () => {
  const rpt = (lat: string, lon: string, inner = '') => `<rtept lat="${lat}" lon="${lon}">${inner}</rtept>`;

  it('reads labels, own radii and links, numbering default labels in document order', () => {
    const r = parseGpx(
      gpx(
        `<rte><name>Гонка</name><extensions><vmd:color>#aa0000</vmd:color><vmd:width>4</vmd:width><vmd:dashArray></vmd:dashArray></extensions>` +
          rpt('55', '37', '<name>Старт</name><extensions><vmd:radius>40</vmd:radius><vmd:waypointId> wp-1 </vmd:waypointId></extensions>') +
          rpt('bad', '37') +
          rpt('55.1', '37.1', '<extensions><gpxx:Proximity>25</gpxx:Proximity></extensions>') +
          rpt('55.2', '37.2') +
          '</rte>',
      ),
    );
    expect(r.routes).toEqual([
      {
        name: 'Гонка',
        color: '#aa0000',
        width: 4,
        dashArray: '',
        points: [
          { lat: 55, lng: 37 },
          { lat: 55.1, lng: 37.1 },
          { lat: 55.2, lng: 37.2 },
        ],
        labels: ['Старт', 'КП3', 'КП4'],
        pointRadii: [40, 25, 0],
        pointWaypointIds: ['wp-1', null, null],
      },
    ]);
    expect(r.skippedRoutePoints).toBe(1);
  });

  it('a route without a dash element gets "8 4"; fewer than 2 checkpoints drop it', () => {
    const r = parseGpx(gpx(`<rte>${rpt('55', '37')}${rpt('55.1', '37')}</rte><rte>${rpt('55', '37')}</rte>`));
    expect(r.routes.map((x) => [x.name, x.dashArray, x.width, x.color])).toEqual([['', '8 4', 3, null]]);
    expect(r.droppedRoutes).toBe(1);
  });
});

describe('documents that are not GPX', () => {
  it.each([
    ['empty', ''],
    ['plain text', 'hello, world'],
    ['HTML', '<html><body><p>wpt lat=1</p></body></html>'],
    ['binary', String.fromCharCode(...Array.from({ length: 4096 }, (_, i) => (i * 7919) % 256))],
    ['JSON', '{"wpt":{"lat":1,"lon":2}}'],
  ])('%s gives no entities', (_label, text) => {
    const r = parseGpx(text);
    expect([r.waypoints.length, r.tracks.length, r.routes.length]).toEqual([0, 0, 0]);
  });

  it('a truncated document keeps the complete points before the cut', () => {
    const full = gpx(
      '<wpt lat="1" lon="2"><name>a</name></wpt><trk><trkseg><trkpt lat="55" lon="37"/><trkpt lat="55.1" lon="37"/><trkpt lat="55.2" lon="37"/></trkseg></trk>',
    );
    const cut = full.slice(0, full.indexOf('<trkpt lat="55.2"') + 10);
    const r = parseGpx(cut);
    expect(r.waypoints.map((w) => w.name)).toEqual(['a']);
    expect(r.tracks[0].points).toHaveLength(2);
  });
});
