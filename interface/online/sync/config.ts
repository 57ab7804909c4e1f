// The sync configuration: the e-mail in local storage, the key in the secret service. A key
// from an older configuration in local storage is moved there once and then removed.
import { isObject, trimmedText } from './loose';
import type { KeyStore } from './key-store';

export const SYNC_CONFIG_KEY = 'vmd-sync-config';
export const SYNC_EMAIL_KEY = 'vmd-sync-email';

export const KEY_FOR_THIS_RUN_MESSAGE =
  '⚠ Хранилище паролей недоступно: ключ синхронизации сохранён только до закрытия программы';

export interface SyncConfig {
  email: string;
  syncKey: string;
}

export interface ConfigStorage {
  read(key: string): string | null;
  write(key: string, value: string): boolean;
}

export interface ConfigDeps {
  storage: ConfigStorage;
  keys: KeyStore;
  /** Told once per run when the key cannot be kept beyond it. */
  warn(message: string): void;
}

function readStoredConfig(storage: ConfigStorage): { email: string; oldKey: string | null } {
  let value: unknown = null;
  try {
    value = JSON.parse(storage.read(SYNC_CONFIG_KEY) ?? 'null');
  } catch {
    value = null;
  }
  if (!isObject(value)) return { email: '', oldKey: null };
  const email = typeof value.email === 'string' ? value.email : '';
  const oldKey = trimmedText(value.syncKey) ?? (value.syncKey === undefined ? trimmedText(value.apiKey) : null);
  return { email, oldKey };
}

export class SyncConfiguration {
  private config: SyncConfig = { email: '', syncKey: '' };
  private loading: Promise<void> | null = null;
  private warned = false;
  /** An older stored key not yet moved: the stored configuration keeps it until it is. */
  private legacyKey: string | null = null;

  constructor(private readonly deps: ConfigDeps) {}

  get(): SyncConfig {
    return { ...this.config };
  }

  /** Reads the stored configuration once; later calls wait for the same load. */
  load(): Promise<void> {
    this.loading ??= this.readAll();
    return this.loading;
  }

  private async readAll(): Promise<void> {
    const { email, oldKey } = readStoredConfig(this.deps.storage);
    const stored = email || this.deps.storage.read(SYNC_EMAIL_KEY) || '';
    if (!this.config.email) this.config.email = stored;
    if (oldKey) {
      if (!this.config.syncKey) this.config.syncKey = oldKey;
      // Removed only once the secret service holds it, so a run without one does not lose it.
      this.legacyKey = oldKey;
      if (await this.keep(oldKey)) {
        this.legacyKey = null;
        this.writeEmail();
      }
      return;
    }
    try {
      const key = await this.deps.keys.load();
      if (key && !this.config.syncKey) this.config.syncKey = key;
    } catch (error) {
      console.warn('Sync key lookup failed:', error);
    }
  }

  /** Takes the e-mail as typed (the window's field); the key stays. */
  setEmail(email: string): void {
    this.config.email = email.trim();
    this.writeEmail();
  }

  /** A key issued by the server: kept in the secret service, else for this run only. */
  async setKey(key: string): Promise<void> {
    this.config.syncKey = key;
    this.legacyKey = null;
    this.writeEmail();
    await this.keep(key);
  }

  private writeEmail(): void {
    const stored: Record<string, string> = { email: this.config.email };
    if (this.legacyKey) stored.syncKey = this.legacyKey;
    this.deps.storage.write(SYNC_CONFIG_KEY, JSON.stringify(stored));
  }

  private async keep(key: string): Promise<boolean> {
    try {
      await this.deps.keys.store(key);
      return true;
    } catch (error) {
      console.warn('Sync key not stored in the secret service:', error);
      if (!this.warned) {
        this.warned = true;
        this.deps.warn(KEY_FOR_THIS_RUN_MESSAGE);
      }
      return false;
    }
  }
}
