// Loopback stand-in for the place search and road routing services, answering in their formats:
// GET /nominatim/search (JSON array of {display_name, lat, lon}) and
// GET /osrm/route/v1/driving/<lng>,<lat>;<lng>,<lat> ({code, routes[{geometry, distance, duration}]}).
// Which answer comes is decided by the request itself, so parallel tests never share a mode:
//   search: the places of PLACES whose key starts the lower-cased text; "медленно…" is held until
//           GET /__release?q=<text>; "не json…" answers an HTML 502; otherwise [].
//   route:  A = B gives one route of 0 m; a latitude below 0 gives "NoRoute" (HTTP 400, as the
//           service does); above 80 an HTML 502; otherwise three routes.
// Every request is recorded with its User-Agent: GET /__log. CORS for any origin, like the public services.
//   node e2e/support/geo-server.mjs [--port N]     (default: the port of TEST_GEO_SERVER)
import http from 'node:http';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { loadBuildInfo } from '../../interface/build/settings.mjs';

export const PLACES = {
  тула: [{ display_name: 'Тула, городской округ Тула, Тульская область, Центральный федеральный округ, Россия', lat: '54.1930321', lon: '37.6173089' }],
  'ясная поляна': [{ display_name: 'Ясная Поляна, Щёкинский район, Тульская область, Россия', lat: '54.0694800', lon: '37.5266000' }],
  разметка: [{ display_name: `<img src=x onerror="window.__xss=1">Кафе "У О'Брайена" & <b>Ко</b>, Тула, Россия`, lat: '54.2000000', lon: '37.6200000' }],
  'текст вместо': [
    { display_name: 'Без широты, Нигде', lat: 'пятьдесят', lon: '37.6' },
    { display_name: 'Годная, Тула', lat: '54.1', lon: '37.5' },
  ],
  город: Array.from({ length: 7 }, (_, i) => ({ display_name: `Город ${i + 1}, Область ${i + 1}, Россия, Земля`, lat: String(54 + i / 10), lon: String(37 + i / 10) })),
  быстро: [{ display_name: 'Быстрое место, Тула, Россия', lat: '54.15', lon: '37.55' }],
  медленно: [{ display_name: 'Медленное место, Тула, Россия', lat: '54.25', lon: '37.65' }],
};

const cors = { 'Access-Control-Allow-Origin': '*' };

function searchAnswer(q) {
  const text = q.trim().toLowerCase();
  for (const [key, places] of Object.entries(PLACES)) if (text.startsWith(key)) return places;
  return [];
}

function haversine(a, b) {
  const rad = Math.PI / 180;
  const dLat = (b.lat - a.lat) * rad;
  const dLng = (b.lng - a.lng) * rad;
  const h = Math.sin(dLat / 2) ** 2 + Math.cos(a.lat * rad) * Math.cos(b.lat * rad) * Math.sin(dLng / 2) ** 2;
  return 2 * 6371000 * Math.asin(Math.sqrt(h));
}

/** A bent line from a to b: 21 points, the middle pushed sideways by `bend` degrees. */
function bentLine(a, b, bend) {
  const coords = [];
  for (let i = 0; i <= 20; i++) {
    const t = i / 20;
    const push = Math.sin(Math.PI * t) * bend;
    coords.push([a.lng + (b.lng - a.lng) * t + push, a.lat + (b.lat - a.lat) * t - push]);
  }
  return coords;
}

function routeAnswer(a, b) {
  if (a.lat < 0 || b.lat < 0) return { status: 400, json: { code: 'NoRoute', message: 'Impossible route between points', routes: [] } };
  if (a.lat > 80 || b.lat > 80) return { status: 502, text: '<html><body>502 Bad Gateway</body></html>' };
  if (a.lat === b.lat && a.lng === b.lng) {
    return { status: 200, json: { code: 'Ok', routes: [{ geometry: { type: 'LineString', coordinates: [[a.lng, a.lat], [b.lng, b.lat]] }, distance: 0, duration: 0 }] } };
  }
  const direct = haversine(a, b);
  const routes = [0, 0.03, -0.05].map((bend, k) => {
    const distance = Math.round(direct * (1 + k * 0.15) * 10) / 10;
    return { geometry: { type: 'LineString', coordinates: bentLine(a, b, bend) }, distance, duration: Math.round(distance / (60 / 3.6)) };
  });
  return { status: 200, json: { code: 'Ok', routes, waypoints: [] } };
}

export function startGeoServer({ port = 0, host = '127.0.0.1' } = {}) {
  const log = [];
  const held = new Map();
  const server = http.createServer((req, res) => {
    const url = new URL(req.url ?? '/', 'http://loopback');
    const send = (status, body, type = 'application/json; charset=utf-8') => {
      if (res.writableEnded || res.destroyed) return;
      res.writeHead(status, { ...cors, 'Content-Type': type });
      res.end(typeof body === 'string' ? body : JSON.stringify(body));
    };
    if (url.pathname === '/__log') return send(200, log);
    if (url.pathname === '/__release') {
      const q = url.searchParams.get('q') ?? '';
      const waiting = held.get(q) ?? [];
      held.delete(q);
      for (const answer of waiting) answer();
      return send(200, { released: waiting.length });
    }
    log.push({ path: url.pathname, query: Object.fromEntries(url.searchParams), userAgent: req.headers['user-agent'] ?? '', origin: req.headers.origin ?? '' });
    if (url.pathname === '/nominatim/search') {
      const q = url.searchParams.get('q') ?? '';
      const limit = Number(url.searchParams.get('limit') ?? '10');
      if (q.trim().toLowerCase().startsWith('не json')) return send(502, '<html><body>Bad Gateway</body></html>', 'text/html');
      const answer = () => send(200, searchAnswer(q).slice(0, limit));
      if (q.trim().toLowerCase().startsWith('медленно')) {
        held.set(q, [...(held.get(q) ?? []), answer]);
        return;
      }
      return answer();
    }
    const route = /^\/osrm\/route\/v1\/driving\/([^/;]+),([^/;]+);([^/;]+),([^/;]+)$/.exec(url.pathname);
    if (route) {
      const [lngA, latA, lngB, latB] = route.slice(1).map(Number);
      if ([lngA, latA, lngB, latB].some((n) => !Number.isFinite(n))) return send(400, { code: 'InvalidUrl', message: 'URL string malformed' });
      const r = routeAnswer({ lat: latA, lng: lngA }, { lat: latB, lng: lngB });
      return r.json ? send(r.status, r.json) : send(r.status, r.text, 'text/html');
    }
    send(404, { code: 'InvalidUrl' });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      resolve({
        url: `http://${host}:${server.address().port}`,
        log,
        close: () => new Promise((done) => {
          for (const waiting of held.values()) for (const answer of waiting) answer();
          server.closeAllConnections?.();
          server.close(() => done());
        }),
      });
    });
  });
}

export function geoServerPort() {
  return Number(new URL(loadBuildInfo('test').settings.TEST_GEO_SERVER).port);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const { values } = parseArgs({ options: { port: { type: 'string' } } });
  const running = await startGeoServer({ port: values.port ? Number(values.port) : geoServerPort() });
  process.stderr.write(`geo services on ${running.url}\n`);
  const stop = () => running.close().then(() => process.exit(0));
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}
