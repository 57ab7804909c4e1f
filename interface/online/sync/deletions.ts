// Entities deleted here since the last successful push. Without this list the start-up pull
// would bring every one of them back from the server's older copy.
import { isObject } from './loose';
import { parseStoredArray } from '../../shell/storage';

export interface Deletion {
  /** Entity key as the merge builds it: type + ":id:" + id. */
  key: string;
  /** Milliseconds of the deletion. */
  at: number;
}

export type DeletionList = readonly Deletion[];

/** Whether a copy with timestamp `ms` of the entity `key` is older than (or as old as) its deletion. */
export function isDeletedBefore(list: DeletionList, key: string, ms: number): boolean {
  for (const d of list) if (d.key === key && ms <= d.at) return true;
  return false;
}

/** The list with `key` deleted at `at` (a later deletion of the same key replaces the earlier). */
export function withDeletion(list: DeletionList, key: string, at: number): Deletion[] {
  return [...list.filter((d) => d.key !== key), { key, at }];
}

/** The list without `key` (the entity is back, e.g. by undo). */
export function withoutKey(list: DeletionList, key: string): Deletion[] {
  return list.filter((d) => d.key !== key);
}

/** What remains after a push built at `pushedAt` succeeded: deletions made while it travelled. */
export function afterPush(list: DeletionList, pushedAt: number): Deletion[] {
  return list.filter((d) => d.at > pushedAt);
}

/** The stored form read back; entries that are not well formed are dropped. */
export function parseDeletions(text: string | null): Deletion[] {
  return parseStoredArray(text).filter((d): d is Deletion => isObject(d) && typeof d.key === 'string' && typeof d.at === 'number' && Number.isFinite(d.at));
}
