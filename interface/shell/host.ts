// Access to the desktop host's bridge object. Outside the host (an ordinary browser) it is absent
// and every caller falls back to browser behaviour.

export type Path = string;
/** A dialog answer: a path, a list of paths, or an object with a `path` member. */
export type DialogPath = Path | { path: Path };

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface HostBridge {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  listen?(event: string, handler: (message: { event: string; payload: unknown }) => void): Promise<() => void>;
  dialogs?: {
    open?(opts: { multiple?: boolean; directory?: boolean; defaultPath?: Path; filters?: DialogFilter[] }): Promise<DialogPath | DialogPath[] | null>;
    save?(opts: { defaultPath?: Path; filters?: DialogFilter[] }): Promise<DialogPath | null>;
    ask?(message: string, opts?: Record<string, unknown>): Promise<boolean>;
    confirm?(message: string, opts?: Record<string, unknown>): Promise<boolean>;
    message?(message: string, opts?: Record<string, unknown>): Promise<void>;
  };
  files?: {
    exists?(p: Path): Promise<boolean>;
    mkdir?(p: Path, opts?: { recursive?: boolean }): Promise<void>;
    readDir?(p: Path): Promise<Array<{ name: string; [key: string]: unknown }>>;
    stat?(p: Path): Promise<{ size: number; [key: string]: unknown }>;
    readFile?(p: Path): Promise<Uint8Array>;
    readTextFile?(p: Path): Promise<string>;
    readTextFileLines?(p: Path): Promise<string[]>;
    writeFile?(p: Path, bytes: Uint8Array): Promise<void>;
    writeTextFile?(p: Path, text: string): Promise<void>;
    copyFile?(from: Path, to: Path): Promise<void>;
    remove?(p: Path, opts?: { recursive?: boolean }): Promise<void>;
    open?(p: Path, opts?: { append?: boolean }): Promise<{ write(bytes: Uint8Array): Promise<unknown>; close(): Promise<void>; discard?(): Promise<void> }>;
  };
  paths?: {
    documentDir?(): Promise<Path>;
    homeDir?(): Promise<Path>;
    dataDir?(): Promise<Path>;
    downloadDir?(): Promise<Path>;
    join?(...parts: Path[]): Promise<Path>;
    [op: string]: ((...args: never[]) => unknown) | undefined;
  };
  events?: {
    listen?(event: string, handler: (message: { event: string; payload: unknown }) => void): Promise<unknown>;
    unlisten?(event: string, id: unknown): Promise<void>;
    emit?(event: string, payload: unknown): Promise<void>;
    emitTo?(target: string, event: string, payload: unknown): Promise<void>;
  };
  opener?: {
    openUrl?(url: string): Promise<void>;
    openPath?(path: Path): Promise<void>;
    revealItemInDir?(path: Path): Promise<void>;
    open?(urlOrPath: string): Promise<void>;
  };
  process?: { exit?(code: number): Promise<void>; relaunch?(): Promise<void> };
  app?: { info?(): Promise<{ name: string; version: string; identifier: string }> };
}

declare global {
  interface Window {
    __VELMORA__?: HostBridge;
  }
}

/** The host's bridge object, or undefined in an ordinary browser. */
export function hostBridge(): HostBridge | undefined {
  const bridge = (globalThis as { __VELMORA__?: unknown }).__VELMORA__;
  return bridge !== null && typeof bridge === 'object' ? (bridge as HostBridge) : undefined;
}

/** True exactly when the host's invoke function is present and callable. */
export function isHostRuntime(): boolean {
  return typeof hostBridge()?.invoke === 'function';
}

export const NO_HOST_CHANNEL_MESSAGE = 'Канал команд настольной программы недоступен';

/**
 * Calls a host command. Throws at once when there is no command channel; otherwise returns the
 * bridge's promise unchanged (no retry, no timeout, no translation of the error text).
 */
export function hostInvoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = hostBridge();
  if (!bridge || typeof bridge.invoke !== 'function') throw new Error(NO_HOST_CHANNEL_MESSAGE);
  return bridge.invoke(command, args) as Promise<T>;
}
