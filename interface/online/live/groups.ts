// The groups document ("favourites") and the group rules: reading it defensively, the active
// group, filtering devices by it, group ids, the next document of a save and what a save's reply
// makes of it. Pure.
import { normalizeDeviceId, type LiveDevice } from './devices';

export const LIVE_GROUP_ALL_ID = 'all';
export const LIVE_GROUP_SELF_ID = 'self';
export const LIVE_DEFAULT_GROUP_COLOR = '#FF6B00';
export const liveColorPalette: readonly string[] = Object.freeze([
  '#FF6B00', '#4CAF50', '#F44336', '#2196F3', '#9C27B0', '#FFEB3B', '#FFFFFF',
]);

export interface LiveGroup {
  id: string;
  name: string;
  color: string;
  members: string[];
  updatedAt: string | null;
}

export interface LiveFavoritesDocument {
  schemaVersion: 1;
  version: number;
  activeGroupId: string;
  updatedAt: string | null;
  updatedByDeviceId: string | null;
  groups: LiveGroup[];
}

export interface LiveFavoritesLimits {
  maxGroups: number;
  maxMembersPerGroup: number;
}

export const DEFAULT_FAVORITES_LIMITS: LiveFavoritesLimits = Object.freeze({ maxGroups: 10, maxMembersPerGroup: 25 });

export function createEmptyLiveFavoritesDocument(): LiveFavoritesDocument {
  return { schemaVersion: 1, version: 0, activeGroupId: LIVE_GROUP_ALL_ID, updatedAt: null, updatedByDeviceId: null, groups: [] };
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function textOr<T>(value: unknown, fallback: T): string | T {
  return typeof value === 'string' ? value : fallback;
}

export function uniqueMembers(ids: readonly unknown[]): string[] {
  const out: string[] = [];
  for (const raw of ids) {
    const id = normalizeDeviceId(raw);
    if (id && !out.includes(id)) out.push(id);
  }
  return out;
}

/** A document read from the server or the cache; null when it is not an object. */
export function readFavoritesDocument(raw: unknown): LiveFavoritesDocument | null {
  if (!isRecord(raw)) return null;
  const doc = createEmptyLiveFavoritesDocument();
  if (typeof raw.version === 'number' && Number.isInteger(raw.version) && raw.version >= 0) doc.version = raw.version;
  doc.activeGroupId = textOr(raw.activeGroupId, LIVE_GROUP_ALL_ID) || LIVE_GROUP_ALL_ID;
  doc.updatedAt = textOr(raw.updatedAt, null);
  doc.updatedByDeviceId = textOr(raw.updatedByDeviceId, null);
  const seen = new Set<string>();
  for (const g of Array.isArray(raw.groups) ? raw.groups : []) {
    if (!isRecord(g) || typeof g.id !== 'string' || !g.id || seen.has(g.id)) continue;
    if (g.id === LIVE_GROUP_ALL_ID || g.id === LIVE_GROUP_SELF_ID) continue;
    seen.add(g.id);
    doc.groups.push({
      id: g.id,
      name: textOr(g.name, ''),
      color: textOr(g.color, LIVE_DEFAULT_GROUP_COLOR),
      members: uniqueMembers(Array.isArray(g.members) ? g.members : []),
      updatedAt: textOr(g.updatedAt, null),
    });
  }
  return doc;
}

export function readFavoritesLimits(raw: unknown, previous: LiveFavoritesLimits): LiveFavoritesLimits {
  if (!isRecord(raw)) return previous;
  const pick = (v: unknown, old: number) => (typeof v === 'number' && Number.isInteger(v) && v > 0 ? v : old);
  return { maxGroups: pick(raw.maxGroups, previous.maxGroups), maxMembersPerGroup: pick(raw.maxMembersPerGroup, previous.maxMembersPerGroup) };
}

export function findGroup(doc: LiveFavoritesDocument, id: string | null | undefined): LiveGroup | null {
  return id ? doc.groups.find((g) => g.id === id) ?? null : null;
}

function isUsableGroupId(doc: LiveFavoritesDocument, id: string | null | undefined): id is string {
  return id === LIVE_GROUP_ALL_ID || id === LIVE_GROUP_SELF_ID || findGroup(doc, id) !== null;
}

/** After a load: a chosen group that no longer exists gives way to the document's, else "all". */
export function activeGroupAfterLoad(active: string | null, doc: LiveFavoritesDocument): string {
  if (isUsableGroupId(doc, active)) return active;
  return isUsableGroupId(doc, doc.activeGroupId) ? doc.activeGroupId : LIVE_GROUP_ALL_ID;
}

/** What the group choice shows: "self" or a listed group, otherwise "all". */
export function selectableGroupId(active: string | null, doc: LiveFavoritesDocument): string {
  return isUsableGroupId(doc, active) ? active : LIVE_GROUP_ALL_ID;
}

export function filterDevicesByGroup(
  devices: readonly LiveDevice[],
  groupId: string,
  doc: LiveFavoritesDocument,
  myIds: ReadonlySet<string>,
): LiveDevice[] {
  if (groupId === LIVE_GROUP_SELF_ID) return devices.filter((d) => d.id !== null && myIds.has(d.id));
  const group = findGroup(doc, groupId);
  if (!group) return devices.slice();
  const members = new Set(group.members);
  return devices.filter((d) => d.id !== null && members.has(d.id));
}

export function liveSlugifyGroupId(name: string, random: () => number = Math.random): string {
  let slug = name
    .trim()
    .toLowerCase()
    .replace(/[^a-z0-9а-яё_-]+/gi, '-')
    .replace(/^-+|-+$/g, '')
    .replace(/ё/g, 'e')
    .slice(0, 24);
  if (!slug) slug = 'group';
  let suffix = '';
  while (suffix.length < 4) suffix += Math.floor(random() * 36).toString(36);
  return `${slug}-${suffix}`;
}

export interface GroupForm {
  name: string;
  color: string;
  members: readonly string[];
}

/** The group a save of the editor makes, or the toast text that refuses it. */
export function groupFromForm(
  form: GroupForm,
  editingId: string | null,
  nowIso: string,
  random: () => number = Math.random,
): LiveGroup | { error: string } {
  const name = form.name.trim();
  if (!name) return { error: 'Введите название группы' };
  return {
    id: editingId ?? liveSlugifyGroupId(name, random),
    name,
    color: form.color.trim().toUpperCase() || LIVE_DEFAULT_GROUP_COLOR,
    members: uniqueMembers(form.members),
    updatedAt: nowIso,
  };
}

/** The document with `group` replacing the one of its id in place, or appended. */
export function documentWithGroup(doc: LiveFavoritesDocument, group: LiveGroup, activeGroupId: string): LiveFavoritesDocument {
  const groups = doc.groups.slice();
  const at = groups.findIndex((g) => g.id === group.id);
  if (at >= 0) groups[at] = group;
  else groups.push(group);
  return { ...doc, groups, activeGroupId };
}

export function documentWithoutGroup(doc: LiveFavoritesDocument, id: string, activeGroupId: string): LiveFavoritesDocument {
  return {
    ...doc,
    groups: doc.groups.filter((g) => g.id !== id),
    activeGroupId: activeGroupId === id ? LIVE_GROUP_ALL_ID : activeGroupId,
  };
}

/** The local document after a successful save of `sent`. */
export function documentAfterSave(sent: LiveFavoritesDocument, reply: unknown, nowIso: string): LiveFavoritesDocument {
  const r = isRecord(reply) ? reply : {};
  return {
    ...sent,
    version: typeof r.version === 'number' && Number.isFinite(r.version) ? r.version : sent.version + 1,
    updatedAt: typeof r.updatedAt === 'string' && r.updatedAt ? r.updatedAt : nowIso,
  };
}

export interface KnownDevice {
  id: string;
  name: string;
  online: boolean;
}

export interface OwnDevice {
  id: string;
  name: string;
  online: boolean;
  deviceType?: string;
}

const collator = new Intl.Collator('ru');

/** Every device the editor can offer: current ones, group members not present, then own devices. */
export function liveKnownDevices(
  current: readonly LiveDevice[],
  doc: LiveFavoritesDocument,
  own: readonly OwnDevice[],
): KnownDevice[] {
  const byId = new Map<string, KnownDevice>();
  for (const d of current) {
    if (d.id && !byId.has(d.id)) byId.set(d.id, { id: d.id, name: d.name !== 'Unknown' ? d.name : d.id, online: true });
  }
  for (const g of doc.groups) {
    for (const id of g.members) if (!byId.has(id)) byId.set(id, { id, name: id, online: false });
  }
  for (const d of own) byId.set(d.id, { id: d.id, name: d.name || d.id, online: d.online });
  return [...byId.values()].sort((a, b) => collator.compare(a.name, b.name));
}

/** Own-device records of a my-devices answer; those without an identity are dropped. */
export function readOwnDevices(list: unknown): OwnDevice[] {
  const out: OwnDevice[] = [];
  for (const raw of Array.isArray(list) ? list : []) {
    if (!isRecord(raw)) continue;
    const id = normalizeDeviceId(raw.deviceId) ?? normalizeDeviceId(raw.uniqueId);
    if (!id) continue;
    const deviceType = typeof raw.deviceType === 'string' && raw.deviceType ? raw.deviceType : undefined;
    out.push({ id, name: typeof raw.name === 'string' ? raw.name : id, online: raw.online === true, ...(deviceType ? { deviceType } : {}) });
  }
  return out;
}
