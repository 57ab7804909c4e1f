// Loopback HTTP tile server whose answers the request controls, for host suites and benchmarks:
//   ?status=N       answer with that status (default 200)
//   ?delay=MS       wait before answering
//   ?redirects=N    answer N redirects in a chain before the tile
//   ?size=BYTES     body length (default 1024)
//   ?stall=1        send the headers, then nothing until the client goes
//   ?png=1          the body starts with the PNG signature (an image to the host's checks)
import { createServer, type Server } from 'node:http';

export interface TileStub {
  origin: string;
  /** Requests answered so far. */
  count(): number;
  close(): Promise<void>;
}

export async function startTileStub(port = 0): Promise<TileStub> {
  let answered = 0;
  const server: Server = createServer((req, res) => {
    const url = new URL(req.url ?? '/', 'http://127.0.0.1');
    const q = (name: string, fallback: number) => {
      const v = Number(url.searchParams.get(name));
      return Number.isFinite(v) && url.searchParams.has(name) ? v : fallback;
    };
    const respond = () => {
      answered++;
      const redirects = q('redirects', 0);
      if (redirects > 0) {
        url.searchParams.set('redirects', String(redirects - 1));
        return res.writeHead(302, { location: url.pathname + url.search }).end();
      }
      const size = q('size', 1024);
      if (url.searchParams.get('stall') === '1') {
        res.writeHead(200, { 'content-type': 'image/png', 'content-length': String(size) });
        res.flushHeaders();
        return;
      }
      res.writeHead(q('status', 200), { 'content-type': 'image/png', 'content-length': String(size) });
      const body = Buffer.alloc(size, 0x5a);
      if (url.searchParams.get('png') === '1') Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]).copy(body);
      res.end(body);
    };
    const delay = q('delay', 0);
    if (delay > 0) setTimeout(respond, delay);
    else respond();
  });
  server.keepAliveTimeout = 1000;
  await new Promise<void>((r) => server.listen(port, '127.0.0.1', r));
  const { port: bound } = server.address() as { port: number };
  return {
    origin: `http://127.0.0.1:${bound}`,
    count: () => answered,
    close: () =>
      new Promise<void>((r) => {
        server.closeAllConnections();
        server.close(() => r());
      }),
  };
}
