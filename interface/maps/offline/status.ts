// A read-out of the offline maps for automation (the host suites).
import { mapState } from '../map-state';
import { offlineMaps } from './store';

export interface OfflineMapStatus {
  name: string;
  active: boolean;
  loading: boolean;
  onMap: boolean;
  opacity: number | null;
  url: string | null;
  minZoom: number | null;
  maxZoom: number | null;
}

export function getOfflineMapsStatus(): { maps: OfflineMapStatus[]; listed: string[] } {
  const listed = Array.from(document.querySelectorAll<HTMLElement>('#offline-maps-list .offline-card')).map((card) => card.dataset.map ?? '');
  const maps = [...offlineMaps].map(([name, entry]) => ({
    name,
    active: entry.active,
    loading: entry._loading,
    onMap: Boolean(entry.layer && mapState.map?.hasLayer(entry.layer)),
    opacity: entry.layer ? (entry.layer.options.opacity ?? 1) : null,
    url: entry.source?.url ?? null,
    minZoom: entry.source?.minZoom ?? null,
    maxZoom: entry.source?.maxZoom ?? null,
  }));
  return { maps, listed };
}

/** The tile image an active map shows at a position, or null (Leaflet keeps its tiles by "x:y:z"). */
export function getOfflineTileImage(fileName: unknown, z: number, x: number, y: number): HTMLImageElement | null {
  const layer = offlineMaps.get(String(fileName ?? ''))?.layer as unknown as { _tiles?: Record<string, { el?: HTMLElement }> } | undefined;
  const el = layer?._tiles?.[`${x}:${y}:${z}`]?.el;
  return el instanceof HTMLImageElement ? el : null;
}
