// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { gpxReading, parseGpx } from './gpx-read';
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
    ['surrounding spaces', ' 55.5 ', '37.5 ', 1],
    ['an exponent', '5.55e1', '3.75E1', 1],
    ['a decimal comma (80 km off when read as 55)', '55,7305', '37.5', 0],
    ['a number with junk after it', '55.5xyz', '37.5', 0],
    ['hexadecimal', '0x37', '37.5', 0],
    ['Infinity', 'Infinity', '37.5', 0],
    ['latitude out of range', '91', '37', 0],
    ['longitude out of range', '55', '-180.5', 0],
    ['0,0 is a valid waypoint', '0', '0', 1],
  ])('position: %s', (_label, lat, lon, count) => {
    const r = parseGpx(wpt('<name>x</name>', lat, lon));
    expect([r.waypoints.length, r.skippedWaypoints]).toEqual([count, 1 - count]);
  });

  it('reads a waypoint after a byte-order mark, with CDATA text and upper-case names', () => {
    const text = '\ufeff<?xml version="1.0"?><GPX><WPT lat="3" lon="4"><NAME><![CDATA[b<1>]]></NAME></WPT></GPX>';
    expect(parseGpx(text).waypoints.map((w) => [w.name, w.lat, w.lng])).toEqual([['b<1>', 3, 4]]);
  });
});

describe('GPX elements at their place', () => {
  const GPX11 = 'http://www.topografix.com/GPX/1/1';
  const GPX10 = 'http://www.topografix.com/GPX/1/0';
  const doc = (body: string, root = `<gpx xmlns="${GPX11}" xmlns:vnd="urn:vendor">`) => `<?xml version="1.0"?>${root}${body}</gpx>`;
  const names = (text: string) => parseGpx(text).waypoints.map((w) => w.name);

  it.each([
    ['GPX 1.1', `<gpx version="1.1" xmlns="${GPX11}">`, '</gpx>', ''],
    ['GPX 1.0', `<gpx version="1.0" xmlns="${GPX10}">`, '</gpx>', ''],
    ['no namespace', '<gpx version="1.1">', '</gpx>', ''],
    ['a prefix bound to GPX 1.1', `<g:gpx xmlns:g="${GPX11}">`, '</g:gpx>', 'g:'],
  ])('%s: waypoints, tracks and routes are read', (_label, open, close, p) => {
    const pt = (tag: string, lat: number) => `<${p}${tag} lat="${lat}" lon="37"><${p}name>${tag}${lat}</${p}name></${p}${tag}>`;
    const text =
      open +
      pt('wpt', 55) +
      `<${p}trk><${p}name>T</${p}name><${p}trkseg>${pt('trkpt', 55)}${pt('trkpt', 55.1)}</${p}trkseg></${p}trk>` +
      `<${p}rte>${pt('rtept', 55)}${pt('rtept', 55.1)}</${p}rte>` +
      close;
    const r = parseGpx(text);
    expect([r.waypoints.map((w) => w.name), r.tracks.map((t) => [t.name, t.points.length]), r.routes.map((x) => x.labels)]).toEqual([
      ['wpt55'],
      [['T', 2]],
      [['rtept55', 'rtept55.1']],
    ]);
  });

  it.each([
    ['a vendor element named wpt beside the GPX ones', '<vnd:wpt lat="1.5" lon="1.5"><vnd:name>x</vnd:name></vnd:wpt>'],
    ['a wpt inside the root extensions', '<extensions><wpt lat="1.5" lon="1.5"><name>x</name></wpt></extensions>'],
    ['a wpt inside metadata', '<metadata><wpt lat="1.5" lon="1.5"><name>x</name></wpt></metadata>'],
    ['a wpt inside a track', '<trk><wpt lat="1.5" lon="1.5"><name>x</name></wpt></trk>'],
    ['a wpt inside another waypoint', '<wpt lat="2" lon="2"><name>outer</name><extensions><wpt lat="1.5" lon="1.5"><name>x</name></wpt></extensions></wpt>'],
    ['a prefix nobody declared', '<u:wpt lat="1.5" lon="1.5"><u:name>x</u:name></u:wpt>'],
  ])('no waypoint from %s', (_label, body) => {
    expect(names(doc(body)).filter((n) => n !== 'outer')).toEqual([]);
  });

  it.each([
    ['a root in another namespace', '<gpx xmlns="urn:not-gpx">'],
    ['a vendor root named gpx', '<v:gpx xmlns:v="urn:vendor">'],
  ])('a document whose root is %s has no entities', (_label, root) => {
    const close = root.startsWith('<v:') ? '</v:gpx>' : '</gpx>';
    const text = `${root}<wpt lat="1" lon="2"><name>x</name></wpt>${close}`;
    expect(parseGpx(text).waypoints).toEqual([]);
  });

  it('a name, description or symbol in extensions or in another namespace is not the waypoint’s', () => {
    const text = doc(
      '<wpt lat="1" lon="2"><extensions><vnd:info><name>Wrong</name><desc>Wrong</desc><sym>Flag</sym></vnd:info></extensions>' +
        '<vnd:name>Wrong too</vnd:name></wpt>' +
        '<wpt lat="3" lon="4"><extensions><name>Wrong</name></extensions><name>Right</name></wpt>',
    );
    expect(parseGpx(text).waypoints.map((w) => [w.name, w.desc, w.icon])).toEqual([
      ['', '', null],
      ['Right', '', null],
    ]);
  });

  it('known extensions are still read by local name, also where GPX 1.0 puts them (directly below the point)', () => {
    const text = doc(
      '<wpt lat="1" lon="2"><vnd:proximity>50</vnd:proximity><vnd:displaycolor>#00ff00</vnd:displaycolor></wpt>' +
        '<trk><vnd:color>#112233</vnd:color><trkseg><trkpt lat="55" lon="37"><vnd:hr>120</vnd:hr></trkpt><trkpt lat="55.1" lon="37"/></trkseg></trk>',
      `<gpx version="1.0" xmlns="${GPX10}" xmlns:vnd="urn:vendor">`,
    );
    const r = parseGpx(text);
    expect([r.waypoints[0].radius, r.waypoints[0].color, r.tracks[0].color, r.tracks[0].pointsData[0].hr]).toEqual([50, '#00ff00', '#112233', 120]);
  });

  it('points inside extensions or in another namespace are not points, and their fields are not the point’s', () => {
    const text = doc(
      '<trk><name>T</name><extensions><trkseg><trkpt lat="10" lon="10"/><trkpt lat="11" lon="11"/></trkseg></extensions>' +
        '<vnd:trkseg><trkpt lat="12" lon="12"/></vnd:trkseg>' +
        '<trkseg><trkpt lat="55" lon="37"><ele>100</ele><extensions><vnd:x><trkpt lat="13" lon="13"/><ele>999</ele><time>2000-01-01T00:00:00Z</time></vnd:x></extensions></trkpt>' +
        '<vnd:trkpt lat="14" lon="14"/><trkpt lat="55.1" lon="37"/></trkseg></trk>' +
        '<rte><extensions><rtept lat="15" lon="15"/></extensions><rtept lat="55" lon="37"/><vnd:rtept lat="16" lon="16"/><rtept lat="55.1" lon="37"/></rte>' +
        '<extensions><trk><trkseg><trkpt lat="1" lon="1"/><trkpt lat="2" lon="2"/></trkseg></trk><rte><rtept lat="1" lon="1"/><rtept lat="2" lon="2"/></rte></extensions>',
    );
    const r = parseGpx(text);
    expect(r.tracks.map((t) => t.points)).toEqual([
      [
        { lat: 55, lng: 37 },
        { lat: 55.1, lng: 37 },
      ],
    ]);
    expect(r.tracks[0].pointsData[0]).toEqual({ ele: 100 });
    expect(r.routes.map((x) => [x.points.length, x.labels])).toEqual([[2, ['КП1', 'КП2']]]);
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

  it.each([
    ['ele', '<ele>150,5</ele>'],
    ['ele', '<ele>12 m</ele>'],
    ['speed', '<speed>0x10</speed>'],
    ['sat', '<sat>7 sats</sat>'],
    ['hr', '<extensions><hr>120bpm</hr></extensions>'],
    ['temp', '<extensions><atemp>21,5</atemp></extensions>'],
  ])('a %s that is not wholly a number is not set: %s', (key, inner) => {
    const r = parseGpx(gpx(`<trk><trkseg>${pt(55, 37, inner)}${pt(55.1, 37)}</trkseg></trk>`));
    expect(r.tracks[0].pointsData[0]).not.toHaveProperty(key);
  });

  it('times that are not ISO 8601 give no speed, whatever the engine makes of them', () => {
    const r = parseGpx(gpx(`<trk><trkseg>${pt(55, 37, '<time>1</time>')}${pt(55.1, 37, '<time>2</time>')}</trkseg></trk>`));
    expect(r.tracks[0].pointsData[1].speed).toBeUndefined();
    expect(r.tracks[0].pointsData[1].time).toBe('2'); // the text is kept as the file has it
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
    ['a width with a unit and a fractional point size', '<extensions><vmd:width>5px</vmd:width><vmd:pointSize>2.5</vmd:pointSize></extensions>', { color: null, width: 3, pointSize: 2 }],
    ['no extensions', '', { color: null, width: 3, pointSize: 3 }],
  ])('style: %s', (_label, ext, style) => {
    const r = parseGpx(gpx(`<trk><name>t</name>${ext}<trkseg>${pt(55, 37)}${pt(55.1, 37)}</trkseg></trk>`));
    expect(r.tracks[0]).toMatchObject(style);
  });
});

describe('plain track points read straight from the text', () => {
  // A comment inside a point sends it the general way; both ways must make the same records.
  const general = (point: string) => point.replace(/^(<trkpt[^>]*>)/, '$1<!---->');
  const points = [
    '<trkpt lat="55.75" lon="37.6"><ele>150.5</ele><time>2024-06-01T06:00:00Z</time></trkpt>',
    '<trkpt lat="55.76" lon="37.61"><time> 2024-06-01T06:00:02Z </time></trkpt>',
    '<trkpt\n  lat=" 55.77 "  lon="37.62" >\n  <ele></ele>\n  <time></time>\n</trkpt>',
    '<trkpt lat="55.78" lon="37.63"><ele> 12 </ele></trkpt>',
    '<trkpt lat="55.79" lon="37.64"><ele>abc</ele><time>x</time></trkpt>',
    '<trkpt lat="55.8" lon="37.65"></trkpt>',
    '<trkpt lat="0" lon="0"><ele>1</ele></trkpt>',
    '<trkpt lat="91" lon="37"><ele>1</ele></trkpt>',
    '<trkpt lat="55,8" lon="37.6"><ele>1</ele></trkpt>',
    '<trkpt lat="" lon="37.6"></trkpt>',
    '<trkpt lat="1e1" lon="-180"><ele>-0</ele></trkpt>',
  ];

  it.each(points.map((p) => [p]))('%s', (point) => {
    const doc = (p: string) => gpx(`<trk><trkseg><trkpt lat="50" lon="30"/>${p}<trkpt lat="50.1" lon="30.1"/></trkseg></trk>`);
    expect(general(point)).not.toBe(point);
    expect(parseGpx(doc(point))).toEqual(parseGpx(doc(general(point))));
  });

  it('a default namespace that is not GPX makes the same point no point at all', () => {
    const doc = `<gpx xmlns="urn:other"><trk><trkseg>${points[0]}${points[1]}</trkseg></trk></gpx>`;
    expect(parseGpx(doc).tracks).toEqual([]);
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

describe('reading in steps', () => {
  const rich = readFileSync(path.join(__dirname, 'fixtures', 'rich.gpx'), 'utf8');
  // Entities that span many stops: a track whose plain and general points, a route and
  // waypoints with namespaced extensions are cut between any two of their elements.
  const many = gpx(
    Array.from({ length: 40 }, (_, i) => `<wpt lat="55.${i}" lon="37.${i}"><name>КП ${i}</name><extensions><v:radius xmlns:v="urn:v">${i + 1}</v:radius></extensions></wpt>`).join('') +
      `<trk><name>т</name><extensions><color>#ff0000</color></extensions><trkseg>${Array.from({ length: 200 }, (_, i) =>
        i % 3 ? `<trkpt lat="50.${i}" lon="30.${i}"><ele>${i}</ele></trkpt>` : `<trkpt lat="50.${i}" lon="30.${i}"><!----><hdop>1</hdop></trkpt>`).join('')}</trkseg></trk>` +
      `<rte>${Array.from({ length: 60 }, (_, i) => `<rtept lat="51.${i}" lon="31.${i}"/>`).join('')}</rte>`,
  );

  it.each([
    ['the rich sample file', rich, 1],
    ['many entities', many, 10],
  ])('stopping at every chance gives the same records as one read: %s', (_label, text, minRuns) => {
    const reading = gpxReading(text);
    let parsed = reading.run(() => true);
    let runs = 1;
    for (; parsed === null; runs++) parsed = reading.run(() => true);
    expect(runs).toBeGreaterThanOrEqual(minRuns);
    expect(parsed).toEqual(parseGpx(text));
  });
});
