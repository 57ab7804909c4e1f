// Hears the model's removals and keeps the list of local deletions in local storage until a
// push carries them to the server. Removals made by applying a snapshot are not deletions.
import { isApplyingSnapshot, modelEvents } from '../../model';
import { readStored, writeStored } from '../../shell/storage';
import { parseDeletions, withDeletion, withoutKey, type Deletion, type DeletionList } from './deletions';
import type { SyncDeletions } from './operations';

export const SYNC_DELETED_KEY = 'vmd-sync-deleted';

export function createDeletionTracker(now: () => number = Date.now): SyncDeletions & { install(): void } {
  let list: Deletion[] = parseDeletions(readStored(SYNC_DELETED_KEY));
  const replace = (next: DeletionList) => {
    list = [...next];
    writeStored(SYNC_DELETED_KEY, JSON.stringify(list));
  };
  const deleted = (key: string) => {
    if (!isApplyingSnapshot()) replace(withDeletion(list, key, now()));
  };
  const back = (key: string) => {
    if (!isApplyingSnapshot() && list.some((d) => d.key === key)) replace(withoutKey(list, key));
  };
  return {
    list: () => list,
    replace,
    install() {
      modelEvents.on('waypointRemoved', (wp) => deleted(`waypoints:id:${wp.wpData.id}`));
      modelEvents.on('waypointRestored', ({ waypoint }) => back(`waypoints:id:${waypoint.wpData.id}`));
      modelEvents.on('trackRemoved', (t) => {
        if (!t.isNew) deleted(`tracks:id:${t.id}`);
      });
      modelEvents.on('trackRestored', (t) => back(`tracks:id:${t.id}`));
      modelEvents.on('routeRemoved', (r) => deleted(`routes:id:${r.id}`));
      modelEvents.on('gpxFileRemoved', (g) => deleted(`gpx:id:${g.id}`));
    },
  };
}
