// Interface state of waypoint editing that is not part of the model: the interaction mode,
// the object lock and the waypoint whose properties dialog is open. None of it is persisted.
import type { Waypoint } from '../model';

export const editorState: {
  /** The map's interaction mode; "hand" at start. */
  currentMode: string;
  /** While set, waypoint markers cannot be dragged (track points check it too). */
  objectsLocked: boolean;
  /** The waypoint the properties dialog shows, or null. */
  activeWaypoint: Waypoint | null;
} = {
  currentMode: 'hand',
  objectsLocked: false,
  activeWaypoint: null,
};

export function getCurrentMode(): string {
  return editorState.currentMode;
}

export function isObjectsLocked(): boolean {
  return editorState.objectsLocked;
}
