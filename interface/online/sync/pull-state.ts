// The pull document in every shape the server may answer, read into one AppState-like object.
import { isObject, type Loose } from './loose';

const ENTITY_LISTS = ['waypoints', 'tracks', 'routes', 'gpxFiles'] as const;
const SETTINGS_DOC_KEYS = ['settings', 'map', 'counters', 'updatedAt'];

function objectOrNull(value: unknown): Loose | null {
  return isObject(value) ? value : null;
}

function isSettingsDocument(value: unknown): value is Loose {
  return isObject(value) && SETTINGS_DOC_KEYS.some((k) => k in value);
}

/** The list of a kind document: its `items`, or the document itself when it is an array. */
function itemsOf(doc: unknown): unknown[] | null {
  if (Array.isArray(doc)) return doc;
  if (isObject(doc) && Array.isArray(doc.items)) return doc.items;
  return null;
}

/**
 * Reads a pull response. `fallback` fills what the server does not hold (a kind it lacks comes
 * back as the local list); without one those parts are empty.
 */
export function normalizeSyncPullState(body: unknown, fallback: Loose | null): Loose {
  const fb: Loose = fallback ?? {};
  const R: Loose = isObject(body) ? body : {};
  const N: Loose = isObject(R.data) ? R.data : R;
  const docs: Record<string, unknown> = {
    waypoints: N.waypoints,
    tracks: N.tracks,
    routes: N.routes,
    gpxFiles: isObject(N.gpx) || Array.isArray(N.gpx) ? N.gpx : N.gpxFiles,
  };
  const wpDoc = objectOrNull(N.waypoints);
  const settingsDoc = isSettingsDocument(N.settings) ? N.settings : null;

  const counters: Loose = { ...(objectOrNull(fb.counters) ?? {}) };
  for (const layer of [settingsDoc?.counters, R.counters, N.counters]) if (isObject(layer)) Object.assign(counters, layer);

  const firstArray = (...values: unknown[]) => values.find(Array.isArray);
  const waypointSets = firstArray(R.waypointSets, wpDoc?.waypointSets, N.waypointSets) ?? (Array.isArray(fb.waypointSets) ? fb.waypointSets : []);

  // R's own settings block; in the unwrapped push form R.settings is the settings document itself.
  const settings =
    (isObject(R.settings) && !isSettingsDocument(R.settings) ? R.settings : null) ??
    objectOrNull(settingsDoc?.settings) ??
    (isObject(N.settings) && !settingsDoc ? N.settings : null) ??
    objectOrNull(fb.settings) ??
    {};
  const map = objectOrNull(R.map) ?? objectOrNull(settingsDoc?.map) ?? objectOrNull(N.map) ?? objectOrNull(fb.map);

  const activeSetId = [R.activeSetId, wpDoc?.activeSetId, N.activeSetId, fb.activeSetId].find((v) => v !== undefined && v !== null) ?? null;

  const out: Loose = { version: 1, counters, waypointSets, settings, activeSetId };
  if (map) out.map = map;
  for (const list of ENTITY_LISTS) {
    const fromR = Array.isArray(R[list]) ? (R[list] as unknown[]) : null;
    const fromDoc = itemsOf(docs[list]);
    const fromN = Array.isArray(N[list]) ? (N[list] as unknown[]) : null;
    out[list] = fromR ?? fromDoc ?? fromN ?? (Array.isArray(fb[list]) ? fb[list] : []);
  }
  out._source = (typeof R._source === 'string' && R._source) || (typeof N._source === 'string' && N._source) || 'sync';
  return out;
}
