// The document a push sends, built from a fresh snapshot; the source registry stays home.
import { isObject, type Loose } from './loose';
import type { SyncKinds } from './merge';

function counter(counters: Loose, name: string): unknown {
  return counters[name];
}

export function buildSyncPayload(state: Loose, kinds: SyncKinds, updatedAt: string): Loose {
  const counters: Loose = isObject(state.counters) ? state.counters : {};
  const pick = (...names: string[]) => Object.fromEntries(names.map((n) => [n, counter(counters, n)]));
  const payload: Loose = {
    version: 1,
    settings: {
      settings: state.settings ?? {},
      map: state.map ?? null,
      counters: pick('wpCounter', 'trackIdCounter', 'routeIdCounter', 'waypointSetIdCounter'),
      updatedAt,
    },
  };
  if (kinds.waypoints) {
    payload.waypoints = {
      items: state.waypoints ?? [],
      waypointSets: state.waypointSets ?? [],
      activeSetId: state.activeSetId ?? null,
      counters: pick('wpCounter', 'waypointSetIdCounter'),
      replace: true,
      updatedAt,
    };
  }
  if (kinds.tracks) payload.tracks = { items: state.tracks ?? [], counters: pick('trackIdCounter'), replace: true, updatedAt };
  if (kinds.routes) payload.routes = { items: state.routes ?? [], counters: pick('routeIdCounter'), replace: true, updatedAt };
  if (kinds.gpx) {
    payload.gpx = { items: state.gpxFiles ?? [], replace: true, updatedAt };
    payload.gpxFiles = state.gpxFiles ?? [];
  }
  return payload;
}
