// Where a window panel may go. Dragged: 8 px from the left, top and right edges, and never so low
// that less than 42 px of it (its header) stays inside the window. Shown: wholly inside the window.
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

export interface PanelRect {
  left: number;
  top: number;
  width: number;
  height: number;
}

/**
 * A shown panel that crosses an edge of the window is moved back inside, 8 px from the crossed edge
 * (its placement was made for a larger window, or its content grew). Null when it is inside already.
 */
export function fitPanelPosition(r: PanelRect, viewportWidth: number, viewportHeight: number): { left: number; top: number } | null {
  const inside = r.left >= 0 && r.top >= 0 && r.left + r.width <= viewportWidth && r.top + r.height <= viewportHeight;
  if (inside) return null;
  const back = (start: number, size: number, room: number) => {
    if (start + size > room) start = room - size - DRAG_EDGE;
    return start < 0 ? Math.min(DRAG_EDGE, Math.max(0, room - size)) : start;
  };
  return { left: back(r.left, r.width, viewportWidth), top: back(r.top, r.height, viewportHeight) };
}
