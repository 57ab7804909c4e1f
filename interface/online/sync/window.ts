// The sync window's DOM: the view the operations write into, and the counts of local data.
import type { SyncKinds } from './merge';
import type { SyncView, Tone } from './operations';

const KIND_IDS = ['waypoints', 'tracks', 'routes', 'gpx'] as const;

function el(id: string): HTMLElement | null {
  return document.getElementById(id);
}

function setLine(id: string, text: string, tone: Tone): void {
  const line = el(id);
  if (!line) return;
  line.textContent = text;
  line.classList.remove('sync-ok', 'sync-error', 'sync-muted');
  line.classList.add(`sync-${tone}`);
}

export const syncWindowView: SyncView = {
  email: () => (el('sync-email') as HTMLInputElement | null)?.value.trim() ?? '',
  kinds(): SyncKinds {
    const checked = (kind: string) => (el(`sync-kind-${kind}`) as HTMLInputElement | null)?.checked ?? true;
    return { waypoints: checked('waypoints'), tracks: checked('tracks'), routes: checked('routes'), gpx: checked('gpx') };
  },
  setStatus(text, online) {
    const status = el('sync-status-text');
    if (status) status.textContent = text;
    el('sync-dot')?.classList.toggle('online', online);
  },
  setLast(text) {
    const last = el('sync-last');
    if (last) last.textContent = text;
  },
  setRegisterStatus: (text, tone) => setLine('sync-register-status', text, tone),
  setServerInfo: (text, tone) => setLine('sync-server-info', text, tone),
};

/** Fills the e-mail field when it is empty. */
export function fillSyncEmail(email: string): void {
  const field = el('sync-email') as HTMLInputElement | null;
  if (field && field.value.trim() === '' && email) field.value = email;
}

export function showSyncServer(host: string): void {
  const server = el('sync-server');
  if (server) server.textContent = host;
}

export function updateSyncCounts(counts: Record<(typeof KIND_IDS)[number], number>): void {
  for (const kind of KIND_IDS) {
    const count = el(`sync-count-${kind}`);
    if (count) count.textContent = String(counts[kind]);
  }
}
