// The loopback live world of the live host suites: a velmora-server with its map services, a crews
// account whose simulated crews report, the navigator's account (first registered by its phone
// PHONE-A), and the desktop steps around binding to it.
import { execFileSync } from 'node:child_process';
// @ts-expect-error plain ES module without types
import { startMapServices } from '../support/map-services.mjs';
// @ts-expect-error plain ES module without types
import { registerAccount, startLiveSimulator } from '../support/live-simulator.mjs';
import type { RunningApp } from './harness';

export const EMAIL = 'navigator@raid.test';
export const CREWS = 'crews@raid.test';

export interface LiveServices {
  addresses: { web: string; live: string };
  binary: string;
  dataDir: string;
  stop(): Promise<void>;
}

export interface LiveWorld {
  services: LiveServices;
  /** The sync key of the crews account. */
  crewKey: string;
  /** The sync key of the navigator's account, as its phone holds it. */
  ownKey: string;
  stop(): Promise<void>;
}

export interface CrewOptions {
  crews: number;
  speedKmh: number;
  statuses?: string[];
}

/** Starts the services and the crews (reporting once a second), waits for their first report, registers the navigator. */
export async function startLiveWorld(crews: CrewOptions): Promise<LiveWorld> {
  const services: LiveServices = await startMapServices({ quiet: true });
  const { web, live } = services.addresses;
  let simulator: { stop(): Promise<void>; firstTick: Promise<void> } | null = null;
  try {
    const crewKey: string = await registerAccount(web, CREWS, 'CREW-PHONES');
    simulator = startLiveSimulator({ live, email: CREWS, key: crewKey, intervalMs: 1000, ...crews }) as { stop(): Promise<void>; firstTick: Promise<void> };
    await simulator.firstTick;
    const ownKey: string = await registerAccount(web, EMAIL, 'PHONE-A');
    const running = simulator;
    return {
      services,
      crewKey,
      ownKey,
      async stop() {
        await running.stop();
        await services.stop();
      },
    };
  } catch (error) {
    await simulator?.stop();
    await services.stop();
    throw error;
  }
}

/** A request of the navigator's phone to the live server (the test acting as the account's other device). */
export function asPhone(world: LiveWorld, route: string, method: string, body: unknown): Promise<Response> {
  return fetch(`${world.services.addresses.live}${route}`, {
    method,
    headers: { 'Content-Type': 'application/json', 'X-Sync-Email': EMAIL, 'X-Sync-Key': world.ownKey },
    body: JSON.stringify(body),
  });
}

export async function waitUntil<T>(what: string, probe: () => Promise<T | null | undefined | false>, timeoutMs = 20000): Promise<T> {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

/** Records every text the toast shows into `window.__toasts`. */
export async function watchToasts(app: RunningApp): Promise<void> {
  await app.session.run(`
    window.__toasts = [];
    const toast = document.getElementById('toast');
    new MutationObserver(() => window.__toasts.push(toast.textContent)).observe(toast, { childList: true, characterData: true, subtree: true });`);
}

export const toastsOf = (app: RunningApp) => app.session.run<string[]>('return window.__toasts;');

/** Presses "bind" in the sync window for the navigator's e-mail; the registration line it ends with. */
export async function pressBind(app: RunningApp): Promise<string> {
  await app.session.run(`app.openSyncModal(); document.getElementById('sync-email').value = '${EMAIL}'; document.getElementById('sync-register-status').textContent = '';`);
  await app.session.run(`document.getElementById('sync-register-btn').click();`);
  return waitUntil('the registration line', () =>
    app.session.run<string>(`const t = document.getElementById('sync-register-status').textContent; return t && t !== 'Регистрация...' ? t : null;`),
  );
}

/** The operator approves the desktop's installation for the navigator's account. */
export async function approveDesktop(app: RunningApp, world: LiveWorld): Promise<void> {
  const deviceId = await app.session.run<string>(`return localStorage.getItem('vmd-device-id');`);
  execFileSync(world.services.binary, ['approve', EMAIL, deviceId, '--data-dir', world.services.dataDir]);
}
