// Where a dragged window panel may go: 8 px from the left, top and right edges, and never so low
// that less than 42 px of it (its header) stays inside the window.
export const DRAG_EDGE = 8;
export const DRAG_KEEP_VISIBLE = 42;

export interface DragInput {
  pointerX: number;
  pointerY: number;
  offsetX: number;
  offsetY: number;
  panelWidth: number;
  viewportWidth: number;
  viewportHeight: number;
}

const clamp = (value: number, min: number, max: number) => Math.min(Math.max(value, min), max);

export function clampDragPosition(d: DragInput): { left: number; top: number } {
  return {
    left: clamp(d.pointerX - d.offsetX, DRAG_EDGE, Math.max(DRAG_EDGE, d.viewportWidth - d.panelWidth - DRAG_EDGE)),
    top: clamp(d.pointerY - d.offsetY, DRAG_EDGE, Math.max(DRAG_EDGE, d.viewportHeight - DRAG_KEEP_VISIBLE)),
  };
}
