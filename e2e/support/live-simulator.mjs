// Simulated crews for the live server: each crew drives along a track (a GPX file's track
// points, or a generated loop) at a chosen speed and reports its position, speed, battery and
// status to POST /api/live2/report every interval, under one sync account of its own.
//   node e2e/support/live-simulator.mjs --web URL --live URL [--email E] [--crews N] [--speed KMH]
//        [--interval MS] [--statuses race,sos,none] [--gpx FILE]... [--center LAT,LON] [--answer 1]
// The account is registered on the web API (the first device of a new e-mail gets its key).
import { readFileSync } from 'node:fs';
import http from 'node:http';
import { fileURLToPath } from 'node:url';

const EARTH_M = 6371000;
const rad = (d) => (d * Math.PI) / 180;

export function distanceM(a, b) {
  const dLat = rad(b.lat - a.lat);
  const dLon = rad(b.lon - a.lon);
  const h = Math.sin(dLat / 2) ** 2 + Math.cos(rad(a.lat)) * Math.cos(rad(b.lat)) * Math.sin(dLon / 2) ** 2;
  return 2 * EARTH_M * Math.asin(Math.sqrt(h));
}

/** The track points of a GPX text (trkpt, else rtept), in order. */
export function gpxPoints(text) {
  const points = [];
  for (const tag of ['trkpt', 'rtept']) {
    const re = new RegExp(`<${tag}\\b([^>]*)>`, 'g');
    for (const m of text.matchAll(re)) {
      const lat = Number(/\blat\s*=\s*["']([^"']+)["']/.exec(m[1])?.[1]);
      const lon = Number(/\blon\s*=\s*["']([^"']+)["']/.exec(m[1])?.[1]);
      if (Number.isFinite(lat) && Number.isFinite(lon)) points.push({ lat, lon });
    }
    if (points.length) break;
  }
  return points;
}

/** A closed loop of `radiusM` around a centre, as 72 points; `phase` turns the start. */
export function loopTrack(center, radiusM, phase = 0) {
  const points = [];
  for (let i = 0; i <= 72; i++) {
    const a = phase + (i / 72) * 2 * Math.PI;
    points.push({
      lat: center.lat + ((radiusM * Math.cos(a)) / EARTH_M) * (180 / Math.PI),
      lon: center.lon + ((radiusM * Math.sin(a)) / (EARTH_M * Math.cos(rad(center.lat)))) * (180 / Math.PI),
    });
  }
  return points;
}

/** Position after `metres` along the track, going round when it is closed and back when it is not. */
export function positionAlong(track, metres) {
  const legs = [];
  let total = 0;
  for (let i = 1; i < track.length; i++) {
    const d = distanceM(track[i - 1], track[i]);
    legs.push(d);
    total += d;
  }
  if (total === 0) return { ...track[0] };
  let left = metres % (2 * total);
  const forward = left <= total;
  if (!forward) left -= total;
  const pts = forward ? track : track.slice().reverse();
  const ls = forward ? legs : legs.slice().reverse();
  for (let i = 0; i < ls.length; i++) {
    if (left <= ls[i] || i === ls.length - 1) {
      const f = ls[i] === 0 ? 0 : Math.min(1, left / ls[i]);
      return { lat: pts[i].lat + (pts[i + 1].lat - pts[i].lat) * f, lon: pts[i].lon + (pts[i + 1].lon - pts[i].lon) * f };
    }
    left -= ls[i];
  }
  return { ...pts[pts.length - 1] };
}

/**
 * One HTTP request over `agent` (a keep-alive agent bounds the connections: the server limits
 * how many one address may hold). Resolves with the status and the body text.
 */
export function httpRequest(url, { method = 'GET', headers = {}, body, agent } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request(url, { method, headers, agent }, (res) => {
      let text = '';
      res.setEncoding('utf8');
      res.on('data', (chunk) => (text += chunk));
      res.on('end', () => resolve({ status: res.statusCode ?? 0, text }));
      res.on('error', reject);
    });
    req.on('error', reject);
    req.end(body);
  });
}

export async function registerAccount(web, email, deviceId = 'LIVE-SIMULATOR') {
  const res = await fetch(`${web}/api/email/register`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email, deviceId, deviceType: 'simulator' }),
  });
  const body = await res.json().catch(() => ({}));
  if (!body.ok || !body.syncKey) throw new Error(`register ${email}: ${body.error ?? res.status}`);
  return body.syncKey;
}

/**
 * Starts the crews; `stop()` ends them. Each tick every crew reports once, at most `concurrency`
 * at a time over as many connections, so a slow server delays ticks instead of piling requests up.
 */
export function startLiveSimulator({
  live,
  email,
  key,
  crews = 3,
  speedKmh = 60,
  intervalMs = 2000,
  statuses = ['race', 'none', 'sos'],
  tracks = [],
  center = { lat: 55.75, lon: 37.62 },
  namePrefix = 'Экипаж',
  idPrefix = 'SIM',
  concurrency = 8,
  onTick = () => {},
}) {
  const started = Date.now();
  const list = Array.from({ length: crews }, (_, i) => ({
    id: `${idPrefix}-${String(i + 1).padStart(3, '0')}`,
    name: `${namePrefix} ${i + 1}`,
    track: tracks.length ? tracks[i % tracks.length] : loopTrack(center, 1500 + (i % 10) * 300, (i * 2 * Math.PI) / Math.max(crews, 1)),
    offsetM: tracks.length ? (Math.floor(i / tracks.length) * 250) : 0,
    status: statuses[i % statuses.length],
  }));
  const headers = { 'Content-Type': 'application/json', 'X-Sync-Email': email, 'X-Sync-Key': key };
  const agent = new http.Agent({ keepAlive: true, maxSockets: concurrency });
  let running = true;
  let timer;
  let wake = () => {};
  const stats = { sent: 0, failed: 0, ticks: 0, latenciesMs: [] };

  async function report(crew, elapsedS) {
    const pos = positionAlong(crew.track, crew.offsetM + (speedKmh / 3.6) * elapsedS);
    const body = {
      deviceId: crew.id,
      name: crew.name,
      lat: pos.lat,
      lon: pos.lon,
      speed: speedKmh,
      altitude: 150,
      battery: Math.max(5, 100 - Math.floor(elapsedS / 60)),
      statusCode: crew.status,
      time: new Date().toISOString(),
    };
    const t0 = performance.now();
    try {
      const res = await httpRequest(`${live}/api/live2/report`, { method: 'POST', headers, body: JSON.stringify(body), agent });
      if (res.status === 200) stats.sent++;
      else stats.failed++;
    } catch {
      stats.failed++;
    }
    stats.latenciesMs.push(performance.now() - t0);
  }

  async function tick() {
    const elapsedS = (Date.now() - started) / 1000;
    const queue = list.slice();
    const workers = Array.from({ length: Math.min(concurrency, queue.length) }, async () => {
      while (running && queue.length) await report(queue.shift(), elapsedS);
    });
    await Promise.all(workers);
    stats.ticks++;
    onTick(stats);
  }

  const done = (async () => {
    while (running) {
      const t0 = Date.now();
      await tick();
      const wait = Math.max(0, intervalMs - (Date.now() - t0));
      await new Promise((r) => {
        wake = r;
        timer = setTimeout(r, wait);
      });
    }
  })();

  return {
    crews: list,
    stats,
    /** The first round of reports has been sent. */
    firstTick: new Promise((resolve) => {
      const check = () => (stats.ticks > 0 ? resolve() : setTimeout(check, 20));
      check();
    }),
    async stop() {
      running = false;
      clearTimeout(timer);
      wake();
      await done;
      agent.destroy();
    },
  };
}

function parseArgs(argv) {
  const o = { gpx: [] };
  for (let i = 0; i < argv.length; i++) {
    const [name, value] = [argv[i], argv[i + 1]];
    const take = () => (i++, value);
    if (name === '--gpx') o.gpx.push(take());
    else if (name.startsWith('--')) o[name.slice(2)] = take();
  }
  return o;
}

export async function runFromCommandLine(argv, defaults = {}) {
  const o = { ...defaults, ...parseArgs(argv) };
  if (!o.web || !o.live) throw new Error('--web and --live are required');
  const email = o.email ?? 'simulator@crews.local';
  const key = o.key ?? (await registerAccount(o.web, email));
  const tracks = o.gpx.map((f) => gpxPoints(readFileSync(f, 'utf8'))).filter((t) => t.length >= 2);
  const [lat, lon] = (o.center ?? '55.75,37.62').split(',').map(Number);
  const sim = startLiveSimulator({
    live: o.live,
    email,
    key,
    crews: Number(o.crews ?? 3),
    speedKmh: Number(o.speed ?? 60),
    intervalMs: Number(o.interval ?? 2000),
    statuses: (o.statuses ?? 'race,none,sos').split(','),
    tracks,
    center: { lat, lon },
  });
  process.stderr.write(`live simulator: ${sim.crews.length} crews at ${o.speed ?? 60} km/h every ${o.interval ?? 2000} ms to ${o.live}\n`);
  if (o.answer === undefined) return sim;
  // --answer 1: every crew answers messages and takes the GPX shares sent to its groups.
  const { startCrewChat } = await import('./live-crew-chat.mjs');
  const chats = sim.crews.map((c) => startCrewChat({ live: o.live, email, key, crewId: c.id }));
  return { ...sim, stop: async () => (await Promise.all(chats.map((c) => c.stop())), sim.stop()) };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const sim = await runFromCommandLine(process.argv.slice(2));
  const stop = () => sim.stop().then(() => process.exit(0));
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}
