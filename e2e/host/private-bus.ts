// A session bus of the test's own, optionally with an unlocked keyring (the secret service) on it.
// The bus has no activatable services, so without a keyring nothing answers for the secret
// service, whatever the machine has installed.
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

export interface PrivateBus {
  address: string;
  /** The secret stored under `account` (as the keyring's own tool reads it), or null. */
  lookup(account: string): string | null;
  stop(): Promise<void>;
}

function ended(child: ChildProcess): Promise<void> {
  return child.exitCode !== null || child.signalCode !== null ? Promise.resolve() : new Promise((r) => child.once('exit', () => r()));
}

async function firstLine(child: ChildProcess): Promise<string> {
  let text = '';
  for await (const chunk of child.stdout!) {
    text += String(chunk);
    if (text.includes('\n')) return text.split('\n')[0].trim();
  }
  throw new Error('dbus-daemon ended without printing its address');
}

function hasOwner(address: string, name: string): boolean {
  const out = spawnSync('dbus-send', ['--session', '--print-reply', '--dest=org.freedesktop.DBus', '/', 'org.freedesktop.DBus.NameHasOwner', `string:${name}`], {
    env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address },
    encoding: 'utf8',
  });
  return /boolean true/.test(out.stdout ?? '');
}

export async function startPrivateBus({ keyring }: { keyring: boolean }): Promise<PrivateBus> {
  const dir = mkdtempSync(path.join(tmpdir(), 'velmora-bus-'));
  const config = path.join(dir, 'bus.conf');
  writeFileSync(
    config,
    `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN" "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir=${dir}</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>`,
  );
  const bus = spawn('dbus-daemon', [`--config-file=${config}`, '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'] });
  const address = await firstLine(bus);
  const env = { ...process.env, DBUS_SESSION_BUS_ADDRESS: address, HOME: dir, XDG_DATA_HOME: path.join(dir, 'data'), XDG_RUNTIME_DIR: path.join(dir, 'run') };
  let daemon: ChildProcess | null = null;
  if (keyring) {
    mkdirSync(env.XDG_RUNTIME_DIR, { recursive: true, mode: 0o700 });
    daemon = spawn('gnome-keyring-daemon', ['--foreground', '--unlock', '--components=secrets'], { env, stdio: ['pipe', 'ignore', 'ignore'] });
    daemon.stdin!.end('pw');
    for (let i = 0; i < 100 && !hasOwner(address, 'org.freedesktop.secrets'); i++) await new Promise((r) => setTimeout(r, 50));
    if (!hasOwner(address, 'org.freedesktop.secrets')) throw new Error('the keyring did not come up on the private bus');
  }
  return {
    address,
    lookup(account) {
      const out = spawnSync('secret-tool', ['lookup', 'account', account], { env, encoding: 'utf8', timeout: 10_000 });
      return out.status === 0 ? out.stdout : null;
    },
    async stop() {
      for (const child of [daemon, bus]) {
        if (!child) continue;
        child.kill('SIGTERM');
        await ended(child);
      }
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
