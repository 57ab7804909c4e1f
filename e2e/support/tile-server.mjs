// Loopback tile server for the browser suites and the map benchmark. Every tile is a PNG that
// shows its first path segment (the host role) and the z/x/y it decoded from the address, so a
// screenshot tells the layers apart. Every request is recorded; GET /__log answers the record
// (?client=ID keeps the requests of one browser context, which sets the cookie vmd-client=ID),
// POST /__reset empties it. CORS is answered for any origin, since only loopback reaches it.
//   node e2e/support/tile-server.mjs [--port N] [--host 127.0.0.1]
import http from 'node:http';
import { deflateSync } from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'ascii');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

/** Encodes RGBA pixels (width × height × 4 bytes) as a PNG: no filter, one IDAT. */
export function encodePng(width, height, rgba) {
  const raw = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; y++) {
    raw[y * (width * 4 + 1)] = 0;
    rgba.copy(raw, y * (width * 4 + 1) + 1, y * width * 4, (y + 1) * width * 4);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bit depth
  header[9] = 6; // RGBA
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(raw)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// 3 × 5 glyphs, one string of 15 bits per character, rows top to bottom.
const GLYPHS = {
  0: '111101101101111', 1: '010110010010111', 2: '111001111100111', 3: '111001111001111', 4: '101101111001001',
  5: '111100111001111', 6: '111100111101111', 7: '111001001001001', 8: '111101111101111', 9: '111101111001111',
  a: '010101111101101', b: '110101110101110', c: '011100100100011', d: '110101101101110', e: '111100110100111',
  f: '111100110100100', g: '011100101101011', h: '101101111101101', i: '111010010010111', j: '001001001101010',
  k: '101101110101101', l: '100100100100111', m: '101111111101101', n: '110101101101101', o: '010101101101010',
  p: '110101110100100', q: '010101101110011', r: '110101110101101', s: '011100010001110', t: '111010010010010',
  u: '101101101101111', v: '101101101101010', w: '101101111111101', x: '101101010101101', y: '101101010010010',
  z: '111001010100111', '/': '001001010100100', '-': '000000111000000', _: '000000000000111', '.': '000000000000010',
  '=': '000111000111000', '?': '111001010000010', '&': '010101010101011', ':': '000010000010000',
};

const SIZE = 256;
const SCALE = 3;
const ADVANCE = 4 * SCALE;

function drawTile(lines, seed) {
  const px = Buffer.alloc(SIZE * SIZE * 4);
  const hue = [(seed * 67) % 256, (seed * 151) % 256, (seed * 29) % 256].map((v) => 150 + (v % 100));
  for (let i = 0; i < SIZE * SIZE; i++) px.set([hue[0], hue[1], hue[2], 255], i * 4);
  const dot = (x, y, rgb) => {
    if (x >= 0 && y >= 0 && x < SIZE && y < SIZE) px.set([...rgb, 255], (y * SIZE + x) * 4);
  };
  for (let i = 0; i < SIZE; i++) {
    dot(i, 0, [40, 40, 40]);
    dot(0, i, [40, 40, 40]);
  }
  let row = 8;
  for (const line of lines) {
    const chars = [...line.toLowerCase()];
    for (let start = 0; start < chars.length; start += Math.floor((SIZE - 16) / ADVANCE)) {
      chars.slice(start, start + Math.floor((SIZE - 16) / ADVANCE)).forEach((ch, col) => {
        const glyph = GLYPHS[ch];
        if (!glyph) return;
        for (let gy = 0; gy < 5; gy++)
          for (let gx = 0; gx < 3; gx++)
            if (glyph[gy * 3 + gx] === '1')
              for (let sy = 0; sy < SCALE; sy++)
                for (let sx = 0; sx < SCALE; sx++) dot(8 + col * ADVANCE + gx * SCALE + sx, row + gy * SCALE + sy, [20, 20, 60]);
      });
      row += 6 * SCALE + 2;
    }
    row += 4;
  }
  return encodePng(SIZE, SIZE, px);
}

function quadKeyToTile(key) {
  let x = 0;
  let y = 0;
  for (const digit of key) {
    x <<= 1;
    y <<= 1;
    if (digit === '1' || digit === '3') x |= 1;
    if (digit === '2' || digit === '3') y |= 1;
  }
  return { z: key.length, x, y };
}

/** The tile numbers of an address, as far as its form tells them. */
export function decodeTile(pathname, searchParams) {
  const pairs = new Map(searchParams);
  for (const m of pathname.matchAll(/([xyz])=(\d+)/g)) pairs.set(m[1], m[2]);
  if (pairs.has('x') && pairs.has('y') && pairs.has('z')) {
    return { z: Number(pairs.get('z')), x: Number(pairs.get('x')), y: Number(pairs.get('y')), form: 'query' };
  }
  const bing = pathname.match(/\/tiles\/[ahr]([0-3]*)$/);
  if (bing) return { ...quadKeyToTile(bing[1]), form: 'quadkey', quadkey: bing[1] };
  const numbers = pathname.replace(/\.(png|jpe?g|webp)$/, '').split('/').filter((s) => /^\d+$/.test(s)).map(Number);
  if (numbers.length < 3) return null;
  const [a, b, c] = numbers.slice(-3);
  // ArcGIS servers put the row before the column.
  return pathname.includes('/MapServer/tile/') ? { z: a, y: b, x: c, form: 'zyx' } : { z: a, x: b, y: c, form: 'zxy' };
}

function clientOf(req) {
  const m = /(?:^|;\s*)vmd-client=([^;]+)/.exec(req.headers.cookie ?? '');
  return m ? decodeURIComponent(m[1]) : null;
}

export function startTileServer({ port = 0, host = '127.0.0.1', delayMs = 0 } = {}) {
  const log = [];
  const server = http.createServer((req, res) => {
    const url = new URL(req.url ?? '/', 'http://tiles.invalid');
    const cors = {
      'Access-Control-Allow-Origin': req.headers.origin ?? '*',
      'Access-Control-Allow-Credentials': 'true',
      Vary: 'Origin',
    };
    if (req.method === 'OPTIONS') {
      res.writeHead(204, { ...cors, 'Access-Control-Allow-Methods': 'GET, POST', 'Access-Control-Allow-Headers': '*' });
      res.end();
      return;
    }
    if (url.pathname === '/__log') {
      const client = url.searchParams.get('client');
      const since = Number(url.searchParams.get('since') ?? 0);
      const entries = log.slice(since).filter((e) => client === null || e.client === client);
      res.writeHead(200, { ...cors, 'Content-Type': 'application/json', 'Cache-Control': 'no-store' });
      res.end(JSON.stringify({ total: log.length, entries }));
      return;
    }
    if (url.pathname === '/__reset') {
      log.length = 0;
      res.writeHead(204, cors);
      res.end();
      return;
    }
    const role = url.pathname.split('/')[1] ?? '';
    const tile = decodeTile(url.pathname, url.searchParams);
    log.push({ n: log.length, time: Date.now(), client: clientOf(req), path: url.pathname, search: url.search, role, tile });
    if (!tile || !role) {
      res.writeHead(404, { ...cors, 'Content-Type': 'text/plain' });
      res.end('not a tile address');
      return;
    }
    const seed = [...role].reduce((h, ch) => (h * 31 + ch.charCodeAt(0)) >>> 0, 7);
    const body = drawTile([role, `${tile.z}/${tile.x}/${tile.y}`, tile.quadkey ? `q ${tile.quadkey}` : ''], seed);
    const send = () => {
      res.writeHead(200, { ...cors, 'Content-Type': 'image/png', 'Content-Length': body.length, 'Cache-Control': 'no-store' });
      res.end(body);
    };
    if (delayMs > 0) setTimeout(send, delayMs);
    else send();
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      const address = server.address();
      resolve({
        url: `http://${host}:${address.port}`,
        port: address.port,
        log,
        close: () => new Promise((done) => server.close(() => done())),
        server,
      });
    });
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const { values } = parseArgs({
    options: { port: { type: 'string', default: '0' }, host: { type: 'string', default: '127.0.0.1' }, delay: { type: 'string', default: '0' } },
  });
  const running = await startTileServer({ port: Number(values.port), host: values.host, delayMs: Number(values.delay) });
  process.stderr.write(`tile server on ${running.url}\n`);
  const stop = () => running.close().then(() => process.exit(0));
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}

