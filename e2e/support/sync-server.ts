// velmora-server on the sync port of the test profile, with a throw-away data folder, and its
// operator command that approves a second device.
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
// @ts-expect-error plain ES module shared with the browser suites
import { serverBinary, testProfileAddresses } from './map-services.mjs';

export interface SyncServer {
  base: string;
  pid: number;
  dataDir: string;
  approve(email: string, deviceId: string): string;
  stop(): Promise<void>;
}

/** `extraArgs` go to the server's command line (a bench raises the body limit). */
export async function startSyncServer(extraArgs: string[] = []): Promise<SyncServer> {
  const { web, webPort } = testProfileAddresses() as { web: string; webPort: number };
  const binary = serverBinary() as string;
  if (!existsSync(binary)) throw new Error(`${binary} is missing: build the test profile first (make build-test)`);
  const dataDir = mkdtempSync(path.join(tmpdir(), 'velmora-sync-data-'));
  const child: ChildProcess = spawn(binary, ['--web-port', String(webPort), '--live-port', '0', '--data-dir', dataDir, ...extraArgs], { stdio: ['ignore', 'ignore', 'ignore'] });
  const until = Date.now() + 10_000;
  for (;;) {
    if (child.exitCode !== null) throw new Error(`velmora-server exited with ${child.exitCode}`);
    try {
      await fetch(`${web}/api/sync/pull`);
      break;
    } catch {
      if (Date.now() > until) throw new Error(`${web} did not answer`);
      await new Promise((r) => setTimeout(r, 50));
    }
  }
  return {
    base: web,
    pid: child.pid!,
    dataDir,
    approve(email, deviceId) {
      const out = spawnSync(binary, ['approve', email, deviceId, '--data-dir', dataDir], { encoding: 'utf8' });
      if (out.status !== 0) throw new Error(`approve failed: ${out.stderr}`);
      return out.stdout;
    },
    async stop() {
      if (child.exitCode === null) {
        child.kill('SIGTERM');
        await new Promise((r) => child.once('exit', r));
      }
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}
