// A loopback tile server that counts the requests for every path, answers each tile as a solid PNG
// of the colour set now, with or without cross-origin permission, and can play a dead network
// (every request is counted and its connection dropped without an answer) without giving up its port.
import { createServer, type Server, type ServerResponse } from 'node:http';
import type { Socket } from 'node:net';
import { solidPng } from './png';

export interface CountingTileServer {
  readonly origin: string;
  /** Requests per path (query included) since the last reset. */
  readonly hits: Map<string, number>;
  set(options: { cors?: boolean; down?: boolean; rgb?: [number, number, number]; delayMs?: number }): void;
  reset(): void;
  close(): Promise<void>;
}

export async function startCountingTileServer(port = 0, size = 256): Promise<CountingTileServer> {
  let cors = true;
  let down = false;
  let delayMs = 0;
  let png = solidPng(size, size, [0, 128, 255]);
  const hits = new Map<string, number>();
  const sockets = new Set<Socket>();
  const server: Server = createServer((req, res: ServerResponse) => {
    const path = req.url ?? '/';
    hits.set(path, (hits.get(path) ?? 0) + 1);
    if (down) {
      req.socket.destroy();
      return;
    }
    const headers: Record<string, string> = { 'content-type': 'image/png', 'cache-control': 'no-store' };
    if (cors) headers['access-control-allow-origin'] = req.headers.origin ?? '*';
    const body = png;
    const send = () => res.writeHead(/\/\d+\/\d+\/\d+\.png$/.test(path) ? 200 : 404, headers).end(body);
    if (delayMs > 0) setTimeout(send, delayMs);
    else send();
  });
  server.keepAliveTimeout = 1000;
  server.on('connection', (socket: Socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve());
  });
  const address = server.address() as { port: number };
  return {
    origin: `http://127.0.0.1:${address.port}`,
    hits,
    set(options) {
      if (options.cors !== undefined) cors = options.cors;
      if (options.rgb) png = solidPng(size, size, options.rgb);
      if (options.delayMs !== undefined) delayMs = options.delayMs;
      if (options.down !== undefined) down = options.down;
    },
    reset() {
      hits.clear();
    },
    close: () =>
      new Promise<void>((resolve) => {
        for (const s of sockets) s.destroy();
        server.close(() => resolve());
      }),
  };
}
