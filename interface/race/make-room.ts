// Where the floating windows go when the report panel opens under the map: a window that covers
// the panel moves up to end just above it, or closes when the room above the panel is too small
// for it. Pure: rectangles in, steps out.

import type { PanelRect } from '../shell/drag-clamp';

export type RrRoomStep = { id: string; action: 'move'; top: number } | { id: string; action: 'close' };

/** Space kept between a moved window and the panel's top edge. */
export const RR_ROOM_GAP = 6;

function overlaps(a: PanelRect, b: PanelRect): boolean {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height && b.top < a.top + a.height;
}

/**
 * Steps for the windows that cover the panel (the others stay as they are). `minTop` is the
 * highest a moved window may go (the map's top edge, so it stays under the toolbar).
 */
export function rrMakeRoom(panel: PanelRect, windows: readonly { id: string; rect: PanelRect }[], minTop: number): RrRoomStep[] {
  const steps: RrRoomStep[] = [];
  for (const { id, rect } of windows) {
    if (!(rect.width > 0 && rect.height > 0) || !overlaps(rect, panel)) continue;
    const top = Math.floor(panel.top - RR_ROOM_GAP - rect.height);
    steps.push(top >= minTop ? { id, action: 'move', top } : { id, action: 'close' });
  }
  return steps;
}
