// The GPX files a sync pull leaves in the working directory, as relative paths and
// contents. Writing them (and stopping at the first failure) is the sync feature's part.
import type { Route, Track } from '../model';
import { buildSyncRouteGPX, buildSyncTrackGPX, buildSyncWaypointsGPX, syncFileName, syncStoredGpxName } from '../formats';
import type { SyncWaypointInput } from '../formats';

export interface PulledState {
  waypointSets?: readonly { id: number; name?: unknown }[] | null;
  waypoints?: readonly (SyncWaypointInput & { setId?: unknown })[] | null;
  tracks?: readonly Track[] | null;
  routes?: readonly Route[] | null;
  /** The stored GPX documents, under their snapshot name. */
  gpxFiles?: readonly { name?: unknown; content?: unknown }[] | null;
}

export interface SyncKinds {
  waypoints?: boolean;
  tracks?: boolean;
  routes?: boolean;
  gpxFiles?: boolean;
}

export interface PlannedFile {
  /** Relative to the working directory, e.g. "tracks/Север.gpx". */
  path: string;
  content: string;
}

/** One file per set that holds waypoints, per track, per route and per stored GPX document. */
export function planSyncGpxFiles(state: PulledState, kinds: SyncKinds): PlannedFile[] {
  const out: PlannedFile[] = [];
  if (kinds.waypoints) {
    const sets = Array.isArray(state.waypointSets) ? state.waypointSets : [{ id: 1, name: 'Synced' }];
    const all = state.waypoints ?? [];
    for (const set of sets) {
      const members = all.filter((w) => w.setId === set.id);
      if (members.length === 0) continue;
      out.push({ path: `waypoints/${syncFileName(set.name, 'waypoints')}`, content: buildSyncWaypointsGPX(members) });
    }
  }
  if (kinds.tracks) {
    for (const t of state.tracks ?? []) {
      out.push({ path: `tracks/${syncFileName(t.name, `track_${t.id}`)}`, content: buildSyncTrackGPX(t) });
    }
  }
  if (kinds.routes) {
    for (const r of state.routes ?? []) {
      out.push({ path: `routes/${syncFileName(r.name, `route_${r.id}`)}`, content: buildSyncRouteGPX(r) });
    }
  }
  if (kinds.gpxFiles) {
    for (const g of state.gpxFiles ?? []) {
      out.push({ path: `gpx/${syncStoredGpxName(g.name)}`, content: typeof g.content === 'string' ? g.content : '' });
    }
  }
  return out;
}
