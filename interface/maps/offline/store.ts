// The offline maps known in this run, by file name. Made by a scan, dropped by a delete; every
// map is off after a start (active maps are not part of the snapshot).
import type * as Leaflet from 'leaflet';

/** What the host answers when it switches a map on. */
export interface ActiveOfflineMap {
  name: string;
  id: string;
  layout: string;
  minZoom: number;
  maxZoom: number;
  format: string;
  url: string;
}

export interface OfflineMapEntry {
  /** Full path of the file in the maps folder. */
  _path: string;
  /** The host's answer while the map is on. */
  source: ActiveOfflineMap | null;
  layer: Leaflet.TileLayer | null;
  active: boolean;
  /** An activation is under way. */
  _loading: boolean;
}

export const offlineMaps = new Map<string, OfflineMapEntry>();

export function offlineMapEntry(name: string, path: string): OfflineMapEntry {
  let entry = offlineMaps.get(name);
  if (!entry) {
    entry = { _path: path, source: null, layer: null, active: false, _loading: false };
    offlineMaps.set(name, entry);
  }
  entry._path = path;
  return entry;
}
