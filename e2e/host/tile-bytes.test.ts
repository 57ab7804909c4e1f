// Online tiles fetched by the host on its own scheme: for a service that sends no cross-origin
// permission the page still gets the bytes, once, as a response body; what is not an image is refused.
import { createServer, type Server } from 'node:http';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { startApp, type RunningApp } from './harness';
import { solidPng } from '../support/png';

const TILE = solidPng(3, 2, [0, 200, 0]);
let app: RunningApp;
let server: Server;
let port = 0;
const hits = new Map<string, number>();

beforeAll(async () => {
  server = createServer((req, res) => {
    hits.set(req.url ?? '', (hits.get(req.url ?? '') ?? 0) + 1);
    // No cross-origin header on any answer.
    if (req.url === '/tile.png' || req.url === '/tile?x=1&y=2&lang=ru') {
      return res.writeHead(200, { 'content-type': 'image/png' }).end(TILE);
    }
    if (req.url === '/page.png') return res.writeHead(200, { 'content-type': 'text/html' }).end('<html>quota</html>');
    if (req.url === '/empty.png') return res.writeHead(200, { 'content-type': 'image/png' }).end();
    res.writeHead(404).end('no');
  });
  await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
  port = (server.address() as { port: number }).port;
  app = await startApp();
});
afterAll(async () => {
  await app?.stop();
  await new Promise((r) => server?.close(r));
});

async function fetchThroughHost(url: string): Promise<{ status: number; type: string; bytes: number[]; text: string }> {
  return app.session.run(`
    const r = await fetch('/tile-bytes?url=' + encodeURIComponent(args[0]));
    const buf = new Uint8Array(await r.arrayBuffer());
    return { status: r.status, type: r.headers.get('content-type') || '', bytes: Array.from(buf),
             text: r.ok ? '' : new TextDecoder().decode(buf) };`, url);
}

it('gives the page the tile bytes of a service without cross-origin permission, with one request', async () => {
  const direct = await app.session.run(`
    try { await fetch(args[0]); return 'read'; } catch (e) { return 'refused'; }`, `http://127.0.0.1:${port}/tile.png`);
  expect(direct).toBe('refused');
  hits.clear();
  const got = await fetchThroughHost(`http://127.0.0.1:${port}/tile.png`);
  expect(got.status).toBe(200);
  expect(got.type).toBe('image/png');
  expect(Buffer.from(got.bytes).equals(TILE)).toBe(true);
  expect(hits.get('/tile.png')).toBe(1);
});

it('keeps the own query of a tile address whole', async () => {
  hits.clear();
  const got = await fetchThroughHost(`http://127.0.0.1:${port}/tile?x=1&y=2&lang=ru`);
  expect(got.status).toBe(200);
  expect(Buffer.from(got.bytes).equals(TILE)).toBe(true);
  expect([...hits.keys()]).toEqual(['/tile?x=1&y=2&lang=ru']);
});

it.each([
  ['an HTML page sent as success', '/page.png', 'Ответ сервера не является изображением'],
  ['an empty body', '/empty.png', 'Ответ сервера не является изображением'],
  ['a missing tile', '/missing.png', 'HTTP status 404'],
])('answers %s as no tile (404, so the page does not ask again) with the reason', async (_what, p, reason) => {
  const got = await fetchThroughHost(`http://127.0.0.1:${port}${p}`);
  expect(got.status).toBe(404);
  expect(got.text).toContain(reason);
});

it('answers a service that cannot be reached as a failure (502)', async () => {
  const got = await fetchThroughHost('http://127.0.0.1:9/tile.png');
  expect(got.status).toBe(502);
});

it.each([
  ['file:///etc/passwd', 'Разрешены только http/https тайлы'],
  ['not a url', 'Некорректный URL тайла'],
])('refuses the address %s before any request', async (url, reason) => {
  const got = await fetchThroughHost(url);
  expect(got).toMatchObject({ status: 502, text: reason });
});
