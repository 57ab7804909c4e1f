// The pure rules of the live messages: reading a server's raw message into the kept form, threads,
// merging into the capped history, the inbox cursor, unread counts and the small texts.
import { parseStoredArray } from '../../shell/storage';

export const LIVE_HISTORY_LIMIT = 250;
/** Longer texts are cut where they are kept: 250 of 100,000 characters would not fit the storage. */
export const LIVE_MESSAGE_TEXT_LIMIT = 4000;
export const LIVE_THREAD_ALL = 'group:all';

export type LiveAttachmentApi = 'group-share' | 'self-share';

export interface LiveAttachment {
  attachmentId: string;
  remoteId: string | null;
  type: string;
  name: string;
  sizeBytes: number;
  previewText: string;
  api: LiveAttachmentApi;
}

export interface LiveMessage {
  messageId: string;
  clientMessageId: string | null;
  scope: 'group' | 'direct';
  targetId: string;
  targetName: string;
  senderUniqueId: string | null;
  senderName: string;
  senderStatusCode: string | null;
  text: string;
  kind: string;
  attachment: LiveAttachment | null;
  sentAt: number;
  incoming: boolean;
  read: boolean;
  delivery: string;
}

type Raw = Record<string, unknown>;

function isRecord(value: unknown): value is Raw {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

/** The first field that holds a non-empty text, trimmed. */
function firstText(raw: Raw, ...names: string[]): string | null {
  for (const name of names) {
    const value = raw[name];
    if (typeof value === 'string' && value.trim()) return value.trim();
  }
  return null;
}

function randomBase36(count: number, random: () => number): string {
  let out = '';
  for (let i = 0; i < count; i++) out += Math.floor(random() * 36).toString(36);
  return out;
}

export function liveClientId(prefix: 'web' | 'share', now: number, random: () => number = Math.random): string {
  return `${prefix}_${now.toString(36)}_${randomBase36(4, random)}`;
}

function clampText(text: string): string {
  return text.length > LIVE_MESSAGE_TEXT_LIMIT ? text.slice(0, LIVE_MESSAGE_TEXT_LIMIT) + '…' : text;
}

function readAttachment(raw: unknown): LiveAttachment | null {
  if (!isRecord(raw)) return null;
  const size = Number(raw.sizeBytes ?? raw.size);
  return {
    attachmentId: firstText(raw, 'attachmentId', 'id') ?? '',
    remoteId: firstText(raw, 'remoteId', 'shareId'),
    type: firstText(raw, 'type') ?? 'gpx',
    name: clampText(firstText(raw, 'name') ?? ''),
    sizeBytes: Number.isFinite(size) && size > 0 ? size : 0,
    previewText: clampText(firstText(raw, 'previewText') ?? ''),
    api: raw.api === 'self-share' ? 'self-share' : 'group-share',
  };
}

/** A date-time text or a number as milliseconds, or null. */
export function liveTimeOf(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) && value > 0 ? value : null;
  if (typeof value !== 'string' || !value.trim()) return null;
  const ms = Date.parse(value);
  return Number.isFinite(ms) && ms > 0 ? ms : null;
}

/** The kept form of a raw message, or null for one without text and attachment (or not an object). */
export function liveNormalizeMessage(raw: unknown, now: number = Date.now(), random: () => number = Math.random): LiveMessage | null {
  if (!isRecord(raw)) return null;
  const scopeText = (firstText(raw, 'scope') ?? firstText(raw, 'type') ?? '').toLowerCase();
  const scope = scopeText === 'group' ? 'group' : 'direct';
  const incoming = typeof raw.incoming === 'boolean' ? raw.incoming : raw.direction !== 'outgoing';
  const senderId = firstText(raw, 'senderUniqueId', 'fromUniqueId')?.toUpperCase() ?? null;
  const senderName = firstText(raw, 'senderName', 'fromName') ?? 'Участник';
  let targetId: string;
  let targetName: string;
  if (scope === 'group') {
    targetId = (firstText(raw, 'groupId', 'targetId') ?? 'group').toLowerCase();
    targetName = firstText(raw, 'groupName', 'targetName') ?? 'Группа';
  } else if (incoming) {
    targetId = (senderId ?? firstText(raw, 'targetUniqueId', 'peerUniqueId', 'targetId') ?? 'direct').toUpperCase();
    targetName = senderName;
  } else {
    targetId = (firstText(raw, 'targetUniqueId', 'peerUniqueId', 'targetId') ?? senderId ?? 'direct').toUpperCase();
    targetName = firstText(raw, 'targetName', 'peerName') ?? firstText(raw, 'senderName', 'fromName') ?? 'Участник';
  }
  const attachment = readAttachment(raw.attachment);
  const text = firstText(raw, 'text') || attachment?.previewText || attachment?.name || '';
  if (!text && !attachment) return null;
  const sentAt = typeof raw.sentAt === 'number' && raw.sentAt > 0 && Number.isFinite(raw.sentAt) ? raw.sentAt : (liveTimeOf(raw.timestamp) ?? liveTimeOf(raw.createdAt) ?? now);
  const messageId = firstText(raw, 'messageId', 'id', 'clientMessageId') ?? `msg_${now}_${randomBase36(6, random)}`;
  return {
    messageId,
    clientMessageId: firstText(raw, 'clientMessageId'),
    scope,
    targetId,
    targetName: clampText(targetName),
    senderUniqueId: senderId,
    senderName: clampText(senderName),
    senderStatusCode: firstText(raw, 'senderStatusCode', 'statusCode'),
    text: clampText(text),
    kind: firstText(raw, 'kind') ?? (attachment ? 'attachment' : 'text'),
    attachment,
    sentAt,
    incoming,
    read: Boolean(raw.read),
    delivery: firstText(raw, 'delivery') ?? 'sent',
  };
}

export function liveThreadKeyForMessage(m: LiveMessage): string {
  return `${m.scope}:${m.targetId}`;
}

export function liveThreadMatches(key: string, m: LiveMessage): boolean {
  if (key === LIVE_THREAD_ALL) return m.scope === 'group';
  return key === liveThreadKeyForMessage(m);
}

function keyOf(m: LiveMessage): string {
  return m.messageId || m.clientMessageId || '';
}

export interface MergeResult {
  messages: LiveMessage[];
  /** Incoming messages not known before, in the order they came. */
  fresh: LiveMessage[];
}

/**
 * The history with the raw items merged in by id, sorted by time and cut to the newest 250.
 * A message once read stays read when the server sends it again.
 */
export function liveMergeInto(history: readonly LiveMessage[], rawItems: readonly unknown[], now: number = Date.now()): MergeResult {
  const byKey = new Map<string, LiveMessage>();
  for (const m of history) byKey.set(keyOf(m), m);
  const fresh: LiveMessage[] = [];
  for (const raw of rawItems) {
    const m = liveNormalizeMessage(raw, now);
    if (!m) continue;
    const key = keyOf(m);
    const known = byKey.get(key);
    if (!known && m.incoming) fresh.push(m);
    byKey.set(key, known?.read && m.incoming ? { ...m, read: true } : m);
  }
  const messages = [...byKey.values()].sort((a, b) => a.sentAt - b.sentAt).slice(-LIVE_HISTORY_LIMIT);
  const kept = new Set(messages);
  return { messages, fresh: fresh.filter((m) => kept.has(byKey.get(keyOf(m)) as LiveMessage)) };
}

/** The cursor after an inbox answer: the server's when it gives one, else the newest time seen, never backwards. */
export function liveNextCursor(old: number, body: unknown, items: readonly unknown[]): number {
  const given = isRecord(body) ? body.cursor : undefined;
  if (typeof given === 'number' && Number.isFinite(given) && given > 0) return given;
  let cursor = old;
  for (const raw of items) {
    if (!isRecord(raw)) continue;
    const t = typeof raw.sentAt === 'number' && raw.sentAt > 0 ? raw.sentAt : (liveTimeOf(raw.timestamp) ?? liveTimeOf(raw.createdAt) ?? 0);
    if (Number.isFinite(t) && t > cursor) cursor = t;
  }
  return cursor;
}

/** A stored cursor: a whole non-negative number, else 0. */
export function liveReadCursor(text: string | null): number {
  if (!text || !/^\d{1,16}$/.test(text.trim())) return 0;
  return Number(text.trim());
}

/** A stored history: the messages that still read, oldest first, at most 250. */
export function liveReadHistory(text: string | null): LiveMessage[] {
  return liveMergeInto([], parseStoredArray(text)).messages;
}

export function liveIsUnread(m: LiveMessage): boolean {
  return m.incoming && !m.read;
}

export function liveUnreadCount(messages: readonly LiveMessage[], key?: string): number {
  return messages.filter((m) => liveIsUnread(m) && (key === undefined || liveThreadMatches(key, m))).length;
}

/** The thread's incoming messages marked read; the same array when none changed. */
export function liveMarkThreadRead(messages: LiveMessage[], key: string): LiveMessage[] {
  if (!messages.some((m) => liveIsUnread(m) && liveThreadMatches(key, m))) return messages;
  return messages.map((m) => (liveIsUnread(m) && liveThreadMatches(key, m) ? { ...m, read: true } : m));
}

export interface ThreadOption {
  key: string;
  label: string;
  /** The group's or device's name, for a send. */
  targetName: string;
}

export interface ThreadSources {
  messages: readonly LiveMessage[];
  groups: readonly { id: string; name: string }[];
  currentDevices: readonly { id: string | null; name: string }[];
  ownDevices: readonly { id: string; name: string }[];
  chosenDirect: { id: string; name: string } | null;
}

export function liveDecorateThreadLabel(label: string, key: string, messages: readonly LiveMessage[]): string {
  const parts = [label];
  const unread = liveUnreadCount(messages, key);
  if (unread > 0) parts.push(`• ${unread} new`);
  const attachments = messages.filter((m) => m.attachment && liveThreadMatches(key, m)).length;
  if (attachments > 0) parts.push(`• 📦 ${attachments}`);
  return parts.join(' ');
}

export function liveThreadOptions(src: ThreadSources): ThreadOption[] {
  const options: ThreadOption[] = [{ key: LIVE_THREAD_ALL, label: '📣 Все групповые', targetName: 'Все групповые' }];
  for (const g of src.groups) options.push({ key: `group:${g.id.toLowerCase()}`, label: `👥 ${g.name}`, targetName: g.name });
  const seen = new Set(options.map((o) => o.key));
  const deviceName = (id: string) =>
    src.currentDevices.find((d) => d.id === id && d.name && d.name !== 'Unknown')?.name ?? src.ownDevices.find((d) => d.id === id)?.name ?? null;
  for (const m of src.messages) {
    if (m.scope !== 'direct') continue;
    const key = liveThreadKeyForMessage(m);
    if (seen.has(key)) continue;
    seen.add(key);
    const name = deviceName(m.targetId) ?? (m.targetName || m.senderName || m.targetId);
    options.push({ key, label: `💬 ${name}`, targetName: name });
  }
  if (src.chosenDirect && !seen.has(`direct:${src.chosenDirect.id}`)) {
    options.push({ key: `direct:${src.chosenDirect.id}`, label: `💬 ${src.chosenDirect.name}`, targetName: src.chosenDirect.name });
  }
  return options.map((o) => ({ ...o, label: liveDecorateThreadLabel(o.label, o.key, src.messages) }));
}

/** The kept selection when it is listed, else the active group's thread, else the first. */
export function liveSelectedThreadAfter(selected: string | null, options: readonly ThreadOption[], activeGroupId: string | null): string {
  if (selected && options.some((o) => o.key === selected)) return selected;
  const active = activeGroupId ? `group:${activeGroupId.toLowerCase()}` : null;
  if (active && options.some((o) => o.key === active)) return active;
  return options[0]?.key ?? LIVE_THREAD_ALL;
}

/** Where a send from a thread goes, or the refusal text. */
export function liveSendTarget(key: string): { scope: 'group' | 'direct'; target: string } | { refusal: string } {
  const at = key.indexOf(':');
  const scope = at < 0 ? key : key.slice(0, at);
  const target = at < 0 || !key.slice(at + 1) ? 'all' : key.slice(at + 1);
  if (scope === 'group') return target === 'all' ? { refusal: 'Выберите конкретную группу для отправки' } : { scope: 'group', target };
  return { scope: 'direct', target };
}

export function liveFormatBytes(bytes: unknown): string {
  const n = typeof bytes === 'number' ? bytes : Number(bytes);
  if (!Number.isFinite(n) || n <= 0) return '0 КБ';
  if (n < 1024) return `${Math.round(n)} Б`;
  if (n < 1024 * 1024) {
    const kib = n / 1024;
    return `${kib < 10 ? kib.toFixed(1) : Math.round(kib)} КБ`;
  }
  return `${(n / (1024 * 1024)).toFixed(1)} МБ`;
}

export function liveUtf8Size(text: string): number {
  return new TextEncoder().encode(text).length;
}

export function liveAttachmentTypeLabel(type: unknown): string {
  if (typeof type !== 'string' || !type.trim()) return 'Вложение';
  return ['gpx', 'route', 'track', 'waypoints'].includes(type.trim().toLowerCase()) ? 'GPX-пакет' : type.trim().toUpperCase();
}

/** The file name an attachment imports under: its name with ".gpx" when it has no extension. */
export function liveAttachmentFileName(m: LiveMessage, remoteId: string): string {
  const name = m.attachment?.name || m.text || remoteId;
  return /\.[A-Za-z0-9]{1,5}$/.test(name) ? name : `${name}.gpx`;
}

/** Day.month hours:minutes in the local time. */
export function liveMessageTime(ms: number): string {
  const d = new Date(ms);
  const two = (n: number) => String(n).padStart(2, '0');
  return `${two(d.getDate())}.${two(d.getMonth() + 1)} ${two(d.getHours())}:${two(d.getMinutes())}`;
}
