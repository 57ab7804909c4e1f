// Device records as the live server sends them, read defensively: a list may hold records with
// missing or mistyped fields, and nothing in it may break the panel. Pure.
import { parseIsoTime, parseStrictNumber } from '../../model';
import { liveStatusInfo, type LiveStatus } from './statuses';

export const LIVE_OFFLINE_TIMEOUT = 30000;
export const LIVE_LABEL_MAX = 14;

export interface LiveDevice {
  /** Upper-cased identity (`uniqueId`, else `deviceId`), or null. */
  id: string | null;
  /** Display name; "Unknown" when missing. */
  name: string;
  /** Both set only when the device has a usable position (a 0 counts as none). */
  lat: number | null;
  lon: number | null;
  lastUpdateMs: number | null;
  serverOnline: boolean;
  speed: number | null;
  altitude: number | null;
  battery: number | null;
  status: LiveStatus;
}

function text(value: unknown): string | null {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return null;
}

/** The identity used wherever devices are compared: trimmed and upper-cased. */
export function normalizeDeviceId(value: unknown): string | null {
  const t = text(value)?.trim().toUpperCase();
  return t ? t : null;
}

function coordinate(value: unknown, limit: number): number | null {
  const n = parseStrictNumber(value);
  return n === null || n === 0 || Math.abs(n) > limit ? null : n;
}

export function readLiveDevice(raw: unknown): LiveDevice | null {
  if (raw === null || typeof raw !== 'object' || Array.isArray(raw)) return null;
  const r = raw as Record<string, unknown>;
  let lat = coordinate(r.lat, 90);
  let lon = coordinate(r.lon, 180);
  if (lat === null || lon === null) lat = lon = null;
  const name = text(r.name);
  return {
    id: normalizeDeviceId(r.uniqueId) ?? normalizeDeviceId(r.deviceId),
    name: name && name.trim() ? name : 'Unknown',
    lat,
    lon,
    lastUpdateMs: parseIsoTime(r.lastUpdate),
    serverOnline: r.status === 'online',
    speed: parseStrictNumber(r.speed),
    altitude: parseStrictNumber(r.altitude),
    battery: parseStrictNumber(r.battery),
    status: liveStatusInfo(r.monitorStatusCode),
  };
}

/** The device list of an answer body, or null when the body is not a successful device list. */
export function readDeviceListBody(body: unknown): LiveDevice[] | null {
  if (body === null || typeof body !== 'object') return null;
  const b = body as Record<string, unknown>;
  if (b.ok !== true || !Array.isArray(b.devices)) return null;
  const out: LiveDevice[] = [];
  for (const raw of b.devices) {
    const device = readLiveDevice(raw);
    if (device) out.push(device);
  }
  return out;
}

export function hasPosition(d: LiveDevice): d is LiveDevice & { lat: number; lon: number } {
  return d.lat !== null && d.lon !== null;
}

/** Reported within the last 30 s. */
export function isRecent(d: LiveDevice, now: number): boolean {
  return d.lastUpdateMs !== null && now - d.lastUpdateMs < LIVE_OFFLINE_TIMEOUT;
}

/** Marker colour by the server's online flag, else by the age of the last report. */
export function liveMarkerColor(d: LiveDevice, now: number): string {
  if (d.serverOnline) return '#22C55E';
  if (d.lastUpdateMs === null) return '#888888';
  const age = now - d.lastUpdateMs;
  if (age <= 5 * 60000) return '#FFD600';
  if (age <= 30 * 60000) return '#FF9800';
  return '#888888';
}

/** The diamond's fill: the status colour, except for "none" and "sos", which show the age colour. */
export function liveDiamondFill(d: LiveDevice, now: number): string {
  return d.status.code === 'none' || d.status.code === 'sos' ? liveMarkerColor(d, now) : d.status.color;
}

export function liveLabel(name: string): string {
  return name.length > LIVE_LABEL_MAX ? `${name.slice(0, LIVE_LABEL_MAX - 1)}…` : name;
}

/** Marker id: the identity; without one, the name; without that a random one. */
export function liveMarkerId(d: LiveDevice, random: () => number = Math.random): string {
  if (d.id) return d.id;
  if (d.name && d.name !== 'Unknown') return d.name;
  let suffix = '';
  while (suffix.length < 6) suffix += Math.floor(random() * 36).toString(36);
  return `live_${suffix}`;
}

export interface MarkerGeometry {
  diamond: number;
  glyph: number;
  label: number;
  width: number;
  height: number;
  anchor: [number, number];
}

function sizeSetting(value: unknown): number {
  const n = parseStrictNumber(value);
  return n === null ? 3 : n;
}

export function liveMarkerGeometry(markerSize: unknown, labelSize: unknown): MarkerGeometry {
  const s = sizeSetting(markerSize);
  const t = sizeSetting(labelSize);
  const diamond = s * 3 + 8;
  const width = Math.max(diamond + 8, 100);
  const label = Math.round(t * 1.2 + 7);
  return {
    diamond,
    glyph: Math.round(diamond * 0.44),
    label,
    width,
    height: diamond + label + 20,
    anchor: [width / 2, diamond / 2 + 4],
  };
}

const collator = new Intl.Collator('ru');

/**
 * Ranks of names in Russian collation, held across polls: the names of thousands of devices
 * rarely change, and comparing them with the collator costs more than the rest of the list. Names
 * the collator counts as equal share a rank. A new name re-ranks the names of that poll only, so
 * the table never outgrows the list.
 */
export class NameRanks {
  private ranks = new Map<string, number>();

  of(devices: readonly LiveDevice[]): Map<string, number> {
    if (devices.every((d) => this.ranks.has(d.name))) return this.ranks;
    const names = [...new Set(devices.map((d) => d.name))].sort(collator.compare);
    this.ranks = new Map();
    let rank = 0;
    names.forEach((name, i) => {
      if (i > 0 && collator.compare(names[i - 1], name) !== 0) rank++;
      this.ranks.set(name, rank);
    });
    return this.ranks;
  }
}

/** The list order: recent reports first, then by name (Russian collation). */
export function sortForList(devices: readonly LiveDevice[], now: number, names: NameRanks = new NameRanks()): LiveDevice[] {
  const shown = devices.filter(hasPosition);
  const ranks = names.of(shown);
  return shown
    .map((d) => ({ d, key: (isRecent(d, now) ? 0 : 1) * 1e9 + ranks.get(d.name)! }))
    .sort((a, b) => a.key - b.key)
    .map((e) => e.d);
}

/** "Участники (online/total)" or, for the own devices, "Мои устройства (…)". */
export function liveHeaderText(filtered: readonly LiveDevice[], now: number, selfGroup: boolean): string {
  const online = filtered.filter((d) => isRecent(d, now)).length;
  return `${selfGroup ? 'Мои устройства' : 'Участники'} (${online}/${filtered.length})`;
}
