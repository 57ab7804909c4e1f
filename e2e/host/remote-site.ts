// A loopback "remote" web site: pages that try to reach the host bridge from outside the app origin.
import { createServer, type Server } from 'node:http';

export interface RemoteSite {
  origin: string;
  requests: string[];
  close(): Promise<void>;
}

/** `attack` is script text run in every page of the site; it ends by posting its findings to the parent. */
export async function startRemoteSite(attack: string): Promise<RemoteSite> {
  const requests: string[] = [];
  const server: Server = createServer((req, res) => {
    requests.push(req.url ?? '');
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    res.end(`<!DOCTYPE html><html><body><p>remote</p><script>${attack}</script></body></html>`);
  });
  await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
  const { port } = server.address() as { port: number };
  return {
    origin: `http://127.0.0.1:${port}`,
    requests,
    close: () => new Promise((r) => server.close(() => r())),
  };
}
