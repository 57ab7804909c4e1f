// Loopback HTTPS update server for the host suites. At start it makes a certificate authority and a
// server certificate for 127.0.0.1 with openssl, and writes the authority where the test profile's
// host looks for it (UPDATE_CA_FILE); the host trusts the server only through that file. Packages are
// signed with Debian's minisign: by the build's test key (made when the test build was configured,
// its public half compiled into the host) or by a second key made here.
//
//   const server = await startUpdateServer({ stateDir, port });
//   server.answer = { status: 204 } | { status: 200, json: {...} } | { status: 200, text: '...' };
//   const pkg = server.addPackage('velmora.AppImage', bytes, { key: 'test' | 'other', tamper, truncate, chunked });
//   pkg.url, pkg.signature (base64 of the .minisig file, as a manifest carries it)
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import type http from 'node:http';
import https from 'node:https';
import { tmpdir } from 'node:os';
import path from 'node:path';

function openssl(args: string[], cwd: string): void {
  execFileSync('openssl', args, { cwd, stdio: ['ignore', 'ignore', 'pipe'] });
}

function makeCertificates(dir: string) {
  openssl(['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '2', '-subj', '/CN=Velmora test authority',
    '-keyout', 'ca.key', '-out', 'ca.pem', '-addext', 'basicConstraints=critical,CA:TRUE',
    '-addext', 'keyUsage=critical,keyCertSign,cRLSign'], dir);
  openssl(['req', '-newkey', 'rsa:2048', '-nodes', '-subj', '/CN=127.0.0.1', '-keyout', 'server.key', '-out', 'server.csr'], dir);
  writeFileSync(path.join(dir, 'server.ext'), 'subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n');
  openssl(['x509', '-req', '-in', 'server.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial', '-days', '2',
    '-extfile', 'server.ext', '-out', 'server.pem'], dir);
  return {
    ca: readFileSync(path.join(dir, 'ca.pem')),
    cert: readFileSync(path.join(dir, 'server.pem')),
    key: readFileSync(path.join(dir, 'server.key')),
  };
}

export type UpdateAnswer = { status: 204 } | { status: number; json?: unknown; text?: string };

export interface PackageOptions {
  key?: 'test' | 'other';
  tamper?: boolean;
  truncate?: boolean;
  chunked?: boolean;
}

export interface ServedPackage {
  url: string;
  signature: string;
  bytes: Buffer;
}

export interface UpdateServer {
  origin: string;
  requests: { url: string; headers: http.IncomingHttpHeaders }[];
  answer: UpdateAnswer;
  addPackage(name: string, bytes: Buffer, options?: PackageOptions): ServedPackage;
  close(): Promise<void>;
}

/** `stateDir`: the build's update-test folder (where the test key lives and the authority goes). */
export async function startUpdateServer({ stateDir, port }: { stateDir: string; port: number }): Promise<UpdateServer> {
  const work = mkdtempSync(path.join(tmpdir(), 'velmora-update-server-'));
  const certs = makeCertificates(work);
  mkdirSync(stateDir, { recursive: true });
  writeFileSync(path.join(stateDir, 'ca.pem'), certs.ca);

  const keys = {
    test: path.join(stateDir, 'minisign.key'),
    other: path.join(work, 'other.key'),
  };
  execFileSync('minisign', ['-G', '-W', '-p', path.join(work, 'other.pub'), '-s', keys.other], { stdio: 'ignore' });

  const packages = new Map<string, { bytes: Buffer; truncate: boolean; chunked: boolean }>();
  const requests: UpdateServer['requests'] = [];
  const origin = `https://127.0.0.1:${port}`;

  const state: UpdateServer = {
    origin,
    requests,
    /** What GET /api/updates/latest.json answers. */
    answer: { status: 204 },
    addPackage(name, bytes, { key = 'test', tamper = false, truncate = false, chunked = false } = {}) {
      const file = path.join(work, name);
      writeFileSync(file, bytes);
      execFileSync('minisign', ['-S', '-s', keys[key], '-m', file, '-x', `${file}.minisig`, '-t', `velmora ${name}`], {
        stdio: 'ignore',
      });
      const signature = readFileSync(`${file}.minisig`).toString('base64');
      let served = Buffer.from(bytes);
      if (tamper) {
        served = Buffer.from(served);
        served[served.length >> 1] ^= 0x01;
      }
      packages.set(`/packages/${name}`, { bytes: served, truncate, chunked });
      return { url: `${origin}/packages/${name}`, signature, bytes: Buffer.from(bytes) };
    },
    close() {
      return new Promise<void>((resolve) => {
        server.closeAllConnections?.();
        server.close(() => {
          rmSync(work, { recursive: true, force: true });
          resolve();
        });
      });
    },
  };

  const server = https.createServer({ cert: certs.cert, key: certs.key }, (req, res) => {
    requests.push({ url: req.url ?? '', headers: req.headers });
    const url = new URL(req.url ?? '/', origin);
    if (url.pathname === '/api/updates/latest.json') {
      const a = state.answer as { status: number; json?: unknown; text?: string };
      if (a.status === 204) return res.writeHead(204).end();
      const body = a.json !== undefined ? JSON.stringify(a.json) : String(a.text ?? '');
      return res.writeHead(a.status, { 'content-type': 'application/json' }).end(body);
    }
    const pkg = packages.get(url.pathname);
    if (!pkg) return res.writeHead(404, { 'content-type': 'text/plain' }).end('no such package');
    if (pkg.chunked) {
      // No Content-Length: the client cannot know the total.
      res.writeHead(200, { 'content-type': 'application/octet-stream' });
      const step = 64 * 1024;
      for (let i = 0; i < pkg.bytes.length; i += step) res.write(pkg.bytes.subarray(i, i + step));
      return res.end();
    }
    res.writeHead(200, { 'content-type': 'application/octet-stream', 'content-length': String(pkg.bytes.length) });
    if (pkg.truncate) {
      // Half of the announced bytes, then the connection goes.
      res.write(pkg.bytes.subarray(0, pkg.bytes.length >> 1), () => res.socket?.destroy());
      return;
    }
    res.end(pkg.bytes);
  });
  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve());
  });
  return state;
}

/**
 * Bytes that look like an AppImage: the 64-byte header of an x86-64 executable with the type-2
 * AppImage mark, followed by `size` bytes of payload. `machine` and `type` make one this machine
 * cannot run (183 = aarch64; type 1 = a relocatable object).
 */
export function fakeAppImage(size: number, fill = 0x61, { machine = 62, type = 2 } = {}): Buffer {
  const head = Buffer.alloc(64);
  Buffer.from([0x7f, 0x45, 0x4c, 0x46, 0x02, 0x01, 0x01, 0x00, 0x41, 0x49, 0x02]).copy(head);
  head.writeUInt16LE(type, 16);
  head.writeUInt16LE(machine, 18);
  return Buffer.concat([head, Buffer.alloc(size, fill)]);
}

/** A real program made an AppImage-layout file: the type-2 mark written into its ELF header's padding. */
export function markAsAppImage(program: Buffer): Buffer {
  const bytes = Buffer.from(program);
  Buffer.from([0x41, 0x49, 0x02]).copy(bytes, 8);
  return bytes;
}
