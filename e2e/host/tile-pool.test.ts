// File commands never wait behind the network: with every tile thread held by a server that trickles
// bytes (never silent, never done), a file write still completes, before any of the tiles.
import { createServer, type Server } from 'node:http';
import type { Socket } from 'node:net';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { startApp, type RunningApp } from './harness';

let app: RunningApp;
let server: Server;
const sockets = new Set<Socket>();
let requests = 0;

beforeAll(async () => {
  server = createServer((req, res) => {
    requests++;
    res.writeHead(200, { 'content-type': 'image/png' });
    const timer = setInterval(() => res.write('x'), 500);
    req.socket.once('close', () => clearInterval(timer));
  });
  server.on('connection', (s) => {
    sockets.add(s);
    s.once('close', () => sockets.delete(s));
  });
  await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
  app = await startApp();
});
afterAll(async () => {
  for (const s of sockets) s.destroy();
  await new Promise((r) => server?.close(r));
  await app?.stop();
});

async function until(what: string, test: () => boolean | Promise<boolean>) {
  for (let i = 0; i < 300; i++) {
    if (await test()) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`timed out waiting for ${what}`);
}

it('writes a file while 200 tile fetches hang on a trickling server, and every tile settles', async () => {
  const { port } = server.address() as { port: number };
  await app.session.run(`
    window.__tiles = { settled: 0, failed: 0 };
    for (let i = 0; i < 200; i++) {
      window.__VELMORA__.invoke('fetch_tile_bytes', { url: 'http://127.0.0.1:' + args[0] + '/' + i + '.png' }).then(
        () => { window.__tiles.settled++; },
        () => { window.__tiles.settled++; window.__tiles.failed++; });
    }`, port);
  // Every tile thread is taken (at least eight) before the file command is sent.
  await until('the tile requests', () => requests >= 8);

  const file = path.join(app.documents, 'Velmora', 'session.json');
  const write = await app.session.run(`
    const b = window.__VELMORA__;
    await b.files.mkdir(args[0], { recursive: true });
    const written = b.files.writeTextFile(args[1], '{"version":1}').then(() => 'written', (e) => String(e));
    // A guard against hanging the suite, not a measure of speed.
    const outcome = await Promise.race([written, new Promise((r) => setTimeout(() => r('never settled'), 20000))]);
    return { outcome, tilesSettled: window.__tiles.settled };`, path.dirname(file), file);
  expect(write).toEqual({ outcome: 'written', tilesSettled: 0 });
  expect(existsSync(file) && readFileSync(file, 'utf8')).toBe('{"version":1}');

  // The server goes away: the held tiles fail, and so do the queued ones, each with its text.
  for (const s of sockets) s.destroy();
  server.close();
  await until('every tile to settle', async () => (await app.session.run(`return window.__tiles.settled;`)) === 200);
  expect(await app.session.run(`return window.__tiles;`)).toEqual({ settled: 200, failed: 200 });
}, 120_000);
