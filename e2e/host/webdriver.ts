// A small W3C WebDriver client: enough to drive the host through WebKitWebDriver.
import { spawn, type ChildProcess } from 'node:child_process';
import { createServer } from 'node:net';

export async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const srv = createServer();
    srv.once('error', reject);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address() as { port: number };
      srv.close(() => resolve(port));
    });
  });
}

async function sleep(ms: number) {
  await new Promise((r) => setTimeout(r, ms));
}

export class WebDriverError extends Error {}

export class Session {
  constructor(private base: string, readonly id: string) {}

  private async call(method: string, path: string, body?: unknown): Promise<any> {
    const res = await fetch(`${this.base}/session/${this.id}${path}`, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = (await res.json()) as { value: any };
    if (!res.ok) throw new WebDriverError(`${method} ${path}: ${JSON.stringify(json.value)}`);
    return json.value;
  }

  /** Runs `body` as an async function in the page; its resolved value comes back, a throw fails the call. */
  async run<T = unknown>(body: string, ...args: unknown[]): Promise<T> {
    const script = `const done = arguments[arguments.length - 1];
      const args = Array.prototype.slice.call(arguments, 0, -1);
      (async (...args) => { ${body} })(...args).then(
        (value) => done({ ok: true, value: value === undefined ? null : value }),
        (error) => done({ ok: false, error: String(error && error.message ? error.message : error) }));`;
    const out = await this.call('POST', '/execute/async', { script, args });
    if (!out || !out.ok) throw new WebDriverError(`page script failed: ${out?.error}`);
    return out.value as T;
  }

  /** A real primary-button click at a viewport position (pointer input, not a synthetic DOM event). */
  async clickAt(x: number, y: number): Promise<void> {
    await this.call('POST', '/actions', {
      actions: [
        {
          type: 'pointer',
          id: 'mouse',
          parameters: { pointerType: 'mouse' },
          actions: [
            { type: 'pointerMove', duration: 0, origin: 'viewport', x: Math.round(x), y: Math.round(y) },
            { type: 'pointerDown', button: 0 },
            { type: 'pointerUp', button: 0 },
          ],
        },
      ],
    });
    await this.call('DELETE', '/actions');
  }

  /** A real primary-button double click at a viewport position: two presses in quick succession. */
  async doubleClickAt(x: number, y: number): Promise<void> {
    const press = [
      { type: 'pointerDown', button: 0 },
      { type: 'pointerUp', button: 0 },
    ];
    await this.call('POST', '/actions', {
      actions: [
        {
          type: 'pointer',
          id: 'mouse',
          parameters: { pointerType: 'mouse' },
          actions: [{ type: 'pointerMove', duration: 0, origin: 'viewport', x: Math.round(x), y: Math.round(y) }, ...press, ...press],
        },
      ],
    });
    await this.call('DELETE', '/actions');
  }

  /** A real key press (key input, not a synthetic DOM event); `key` is one character. */
  async pressKey(key: string): Promise<void> {
    await this.call('POST', '/actions', {
      actions: [{ type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value: key }, { type: 'keyUp', value: key }] }],
    });
    await this.call('DELETE', '/actions');
  }

  title(): Promise<string> {
    return this.call('GET', '/title');
  }

  url(): Promise<string> {
    return this.call('GET', '/url');
  }

  async screenshot(): Promise<Buffer> {
    return Buffer.from(await this.call('GET', '/screenshot'), 'base64');
  }

  async close(): Promise<void> {
    await fetch(`${this.base}/session/${this.id}`, { method: 'DELETE' }).catch(() => undefined);
  }
}

export class Driver {
  private constructor(private proc: ChildProcess, readonly base: string) {}

  /** Process id of the WebKitWebDriver this object started. */
  get pid(): number | undefined {
    return this.proc.pid;
  }

  static async start(env: NodeJS.ProcessEnv): Promise<Driver> {
    const port = await freePort();
    const proc = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', 'inherit', 'inherit'] });
    const base = `http://127.0.0.1:${port}`;
    for (let i = 0; i < 100; i++) {
      try {
        const res = await fetch(`${base}/status`);
        if (res.ok) return new Driver(proc, base);
      } catch {
        /* not listening yet */
      }
      await sleep(100);
    }
    proc.kill();
    throw new WebDriverError('WebKitWebDriver did not start');
  }

  async newSession(binary: string, args: string[]): Promise<Session> {
    const res = await fetch(`${this.base}/session`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({
        capabilities: {
          alwaysMatch: { browserName: 'velmora-desktop', 'webkitgtk:browserOptions': { binary, args } },
        },
      }),
    });
    const json = (await res.json()) as { value: any };
    if (!res.ok) throw new WebDriverError(`new session: ${JSON.stringify(json.value)}`);
    return new Session(this.base, json.value.sessionId);
  }

  async stop(): Promise<void> {
    this.proc.kill('SIGTERM');
    await new Promise((r) => this.proc.once('exit', r)).catch(() => undefined);
  }
}
