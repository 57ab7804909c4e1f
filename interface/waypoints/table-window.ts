// Which rows of a long waypoint table are in the document: only those in view (with some margin),
// spacers standing in for the rest, so a table of thousands of waypoints costs a screenful of rows.

/** Tables up to this many rows are rendered whole. */
export const TABLE_WINDOW_MIN_ROWS = 300;
/** Rows rendered beyond each edge of the view. */
export const TABLE_WINDOW_OVERSCAN = 30;
/** The same when the window has just opened: its first rows come sooner, the first scroll adds the rest. */
export const TABLE_WINDOW_OPENING_OVERSCAN = 6;
/** Rows rendered before the first measurement (and the height assumed then). */
export const TABLE_WINDOW_FIRST_ROWS = 60;
export const TABLE_ROW_HEIGHT_GUESS = 24;

export interface RowRange {
  /** First rendered row. */
  first: number;
  /** One past the last rendered row. */
  end: number;
}

/**
 * The rows to render: those between `top` and `top + height` (pixels from the first row's top),
 * widened by the overscan, within 0..count. A table that short renders whole.
 */
export function visibleRowRange(count: number, top: number, height: number, rowHeight: number, overscan = TABLE_WINDOW_OVERSCAN): RowRange {
  if (count <= TABLE_WINDOW_MIN_ROWS) return { first: 0, end: count };
  const h = Number.isFinite(rowHeight) && rowHeight > 0 ? rowHeight : TABLE_ROW_HEIGHT_GUESS;
  const from = Math.floor(Math.max(0, Number.isFinite(top) ? top : 0) / h);
  const rows = Math.ceil(Math.max(0, Number.isFinite(height) ? height : 0) / h) + 1;
  const first = Math.max(0, Math.min(count, from) - overscan);
  const end = Math.min(count, Math.max(from, 0) + rows + overscan);
  return { first: Math.min(first, end), end };
}
