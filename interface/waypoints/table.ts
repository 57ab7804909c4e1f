// The waypoint window: set selector, table with search and selection, bulk edit and the deletions
// of many waypoints. Lists are redrawn whole from the model after every change.
import { mapState } from '../maps';
import {
  activeSetId,
  clearWaypointRecords,
  findWaypointSet,
  getActiveSet,
  getActiveSetWaypoints,
  removeWaypointRecords,
  waypoints,
  waypointSets,
  type Waypoint,
} from '../model';
import { showCtxMenuTable } from '../shell/context-menu';
import { vmdConfirmDanger } from '../shell/dialog';
import { isModalOpen } from '../shell/modals';
import { showToast } from '../shell/toast';
import { BULK_ICON_OPTIONS } from './icons';
import {
  TABLE_ROW_HEIGHT_GUESS,
  TABLE_WINDOW_FIRST_ROWS,
  TABLE_WINDOW_MIN_ROWS,
  TABLE_WINDOW_OPENING_OVERSCAN,
  TABLE_WINDOW_OVERSCAN,
  visibleRowRange,
  type RowRange,
} from './table-window';
import { refreshWaypoint } from './markers';
import {
  applyBulkChange,
  bulkEditChange,
  checkedIndices,
  clearQuestion,
  coordinatesText,
  filterWaypoints,
  setOptionLabel,
  sourceWord,
  syncTooltip,
} from './table-rules';

const el = <T extends HTMLElement = HTMLElement>(id: string) => document.getElementById(id) as T | null;

export function updateSetSelector(): void {
  const select = el<HTMLSelectElement>('wpt-set-select');
  if (!select) return;
  const active = getActiveSet();
  const options = waypointSets.map((set) => {
    const option = document.createElement('option');
    option.value = String(set.id);
    option.textContent = setOptionLabel(set);
    option.selected = set === active;
    return option;
  });
  select.replaceChildren(...options);
  if (active) select.value = String(active.id);
}

function cell(className: string, ...children: (Node | string)[]): HTMLTableCellElement {
  const td = document.createElement('td');
  td.className = className;
  td.append(...children);
  return td;
}

function mapButton(index: number, glyph: string, title: string, kind: string): HTMLButtonElement {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'wpt-map-btn';
  button.title = title;
  button.textContent = glyph;
  // Only the row number and a fixed kind go into the action, never waypoint text.
  button.setAttribute('onclick', `app.openWaypointMapByIndex(${index}, '${kind}')`);
  return button;
}

/** One table row; `index` is the waypoint's position in the global list. */
export function buildWaypointRow(wp: Waypoint, index: number): HTMLTableRowElement {
  const data = wp.wpData;
  const row = document.createElement('tr');
  row.className = 'wpt-row';
  row.dataset.index = String(index);

  const check = document.createElement('input');
  check.type = 'checkbox';
  check.className = 'wpt-row-check';
  check.value = String(index);

  const swatch = document.createElement('span');
  swatch.className = 'wpt-swatch';
  swatch.style.backgroundColor = String(data.color ?? '');

  const name = document.createElement('span');
  name.className = 'wpt-name-text';
  name.textContent = String(data.name ?? '');
  const nameCell = cell('wpt-cell-name', name);
  const tooltip = syncTooltip(data);
  if (tooltip) {
    const cloud = document.createElement('span');
    cloud.className = 'wpt-cloud';
    cloud.title = tooltip;
    cloud.textContent = '☁';
    nameCell.append(' ', cloud);
  }
  const source = sourceWord(data);
  if (source) {
    const word = document.createElement('span');
    word.className = 'wpt-source';
    word.textContent = source;
    nameCell.append(' ', word);
  }

  row.append(
    cell('wpt-cell-check', check),
    cell('wpt-cell-color', swatch),
    cell('wpt-cell-num', String(data.num)),
    nameCell,
    cell('wpt-cell-coords', coordinatesText(data)),
    cell('wpt-cell-map', mapButton(index, '🗺', 'Яндекс Карты', 'yandex-map'), mapButton(index, '👁', 'Яндекс Панорама', 'yandex-panorama')),
    cell('wpt-cell-radius', `${data.radius}м`),
  );
  return row;
}

function searchText(): string {
  return el<HTMLInputElement>('wpt-search')?.value ?? '';
}

function uncheckAll(): void {
  const all = el<HTMLInputElement>('wpt-select-all');
  if (all) all.checked = false;
}

// The rows of the last redraw in table order (waypoint, position in the global list), the rendered
// slice of them, and the ticks of rows that a long table does not hold in the document just now.
let tableRows: [Waypoint, number][] = [];
let rendered: RowRange = { first: 0, end: 0 };
let rowHeight = TABLE_ROW_HEIGHT_GUESS;
const ticked = new Set<number>();

function spacer(height: number): HTMLTableRowElement {
  const row = document.createElement('tr');
  row.className = 'wpt-spacer';
  row.setAttribute('aria-hidden', 'true');
  const td = document.createElement('td');
  td.colSpan = 7;
  td.style.height = `${height}px`;
  td.style.padding = '0';
  td.style.border = '0';
  row.append(td);
  return row;
}

/** The ticks of the rendered boxes go into `ticked` before they are replaced. */
function keepRenderedTicks(): void {
  for (const box of document.querySelectorAll<HTMLInputElement>('#wpt-table-body .wpt-row-check')) {
    const n = Number(box.value);
    if (box.checked) ticked.add(n);
    else ticked.delete(n);
  }
}

/**
 * The window's slice of a long table: rows around the view, spacers for the rest. The first
 * rendered row is measured once; when the row height was guessed wrong the slice is rendered
 * again at the same scroll place without asking the layout for it twice more.
 */
function renderTableSlice(body: HTMLElement, again?: { top: number | undefined }, overscan = TABLE_WINDOW_OVERSCAN): void {
  const scroller = body.closest<HTMLElement>('.modal-body');
  let range: RowRange;
  let top = again?.top;
  const fresh = justOpened;
  justOpened = false;
  if (tableRows.length <= TABLE_WINDOW_MIN_ROWS) {
    range = { first: 0, end: tableRows.length };
  } else if (fresh) {
    range = { first: 0, end: 0 };
    measureWhenDrawn();
  } else if (!scroller || scroller.clientHeight === 0) {
    range = { first: 0, end: Math.min(tableRows.length, TABLE_WINDOW_FIRST_ROWS) };
  } else {
    top ??= body.getBoundingClientRect().top - scroller.getBoundingClientRect().top;
    range = visibleRowRange(tableRows.length, -top, scroller.clientHeight, rowHeight, overscan);
  }
  const children: HTMLTableRowElement[] = [];
  if (range.first > 0) children.push(spacer(range.first * rowHeight));
  for (let i = range.first; i < range.end; i++) {
    const [wp, index] = tableRows[i];
    const row = buildWaypointRow(wp, index);
    if (ticked.has(index)) (row.querySelector('.wpt-row-check') as HTMLInputElement).checked = true;
    children.push(row);
  }
  if (range.end < tableRows.length) children.push(spacer((tableRows.length - range.end) * rowHeight));
  body.replaceChildren(...children);
  rendered = range;
  if (!again && !fresh && tableRows.length > TABLE_WINDOW_MIN_ROWS && range.end > range.first) {
    const measured = (children[range.first > 0 ? 1 : 0] as HTMLElement).offsetHeight;
    if (measured > 0 && Math.abs(measured - rowHeight) >= 1) {
      rowHeight = measured;
      renderTableSlice(body, { top }, overscan);
    }
  }
}

let sliceQueued = false;

// A window opening in this task has no layout yet: asking it for heights would lay the page out
// here, and again for the new rows. A long table opens with its spacer alone (the scroll bar as it
// will be), and its rows come on the frame after the window was first drawn: the window's first
// layout and the rows' are two frames instead of one twice as long.
let justOpened = false;
let measureQueued = false;

function measureWhenDrawn(): void {
  if (measureQueued) return;
  measureQueued = true;
  // a task after the frame after the one that drew the window: what the opening task put off (an
  // import's toast) has had its frame too, and the rows get one of their own
  requestAnimationFrame(() =>
    requestAnimationFrame(() =>
      setTimeout(() => {
        measureQueued = false;
        const body = el('wpt-table-body');
        if (!body || !isModalOpen('modal-wpts') || tableRows.length <= TABLE_WINDOW_MIN_ROWS) return;
        keepRenderedTicks();
        // the rows in view and a few beyond (each costs its layout); the first scroll renders the full margin
        renderTableSlice(body, undefined, TABLE_WINDOW_OPENING_OVERSCAN);
      }, 0),
    ),
  );
}

/** The window's opening: the table redrawn without asking the layout of a window not yet drawn. */
export function updateOpenedWptTable(): void {
  justOpened = true;
  try {
    updateWptTable();
  } finally {
    justOpened = false;
  }
}

/** Scrolling a long table renders the rows that came into view (once per frame). */
function onTableScroll(): void {
  if (tableRows.length <= TABLE_WINDOW_MIN_ROWS || sliceQueued) return;
  sliceQueued = true;
  requestAnimationFrame(() => {
    sliceQueued = false;
    const body = el('wpt-table-body');
    if (!body || !isModalOpen('modal-wpts')) return;
    keepRenderedTicks();
    renderTableSlice(body);
  });
}

/** Redraws the set selector and, while the window is open, the table (opening redraws it too). */
export function updateWptTable(): void {
  refreshQueued = false;
  updateSetSelector();
  uncheckAll();
  ticked.clear();
  const body = el('wpt-table-body');
  if (!body || !isModalOpen('modal-wpts')) return;
  const position = new Map<Waypoint, number>();
  waypoints.forEach((wp, i) => position.set(wp, i));
  tableRows = filterWaypoints(getActiveSetWaypoints(), searchText())
    .filter((wp) => position.has(wp))
    .map((wp): [Waypoint, number] => [wp, position.get(wp)!]);
  renderTableSlice(body);
}

let refreshQueued = false;

/**
 * Redraws once after the current task: a file reader that adds thousands of waypoints one by one
 * then costs one redraw, not one per waypoint; none when a direct redraw (opening the window)
 * already came after the last change.
 */
export function scheduleWptTableUpdate(): void {
  if (refreshQueued) return;
  refreshQueued = true;
  queueMicrotask(() => {
    if (refreshQueued) updateWptTable();
  });
}

/** Row clicks pan the map, right-clicks open the waypoint menu; checkbox and map cells keep their clicks. */
export function installTableEvents(): void {
  const body = el('wpt-table-body');
  if (!body) return;
  body.closest('.modal-body')?.addEventListener('scroll', onTableScroll, { passive: true });
  body.addEventListener('click', (event) => {
    const target = event.target as Element | null;
    if (!target || target.closest('.wpt-cell-check, .wpt-cell-map')) return;
    const row = target.closest<HTMLElement>('.wpt-row');
    const wp = row ? waypoints[Number(row.dataset.index)] : undefined;
    if (wp) mapState.map?.panTo([wp.wpData.lat, wp.wpData.lng]);
  });
  body.addEventListener('contextmenu', (event) => {
    const row = (event.target as Element | null)?.closest<HTMLElement>('.wpt-row');
    if (row) showCtxMenuTable(event, Number(row.dataset.index));
  });
}

export function selectAllWaypoints(checked?: boolean): void {
  const state = checked ?? el<HTMLInputElement>('wpt-select-all')?.checked ?? false;
  for (const box of document.querySelectorAll<HTMLInputElement>('#wpt-table-body .wpt-row-check')) box.checked = state;
  ticked.clear();
  if (state) for (const [, index] of tableRows) ticked.add(index);
}

/** The ticked rows in table order, rendered or not. */
function checkedWaypoints(): Waypoint[] {
  keepRenderedTicks();
  const values = tableRows.filter(([, index]) => ticked.has(index)).map(([, index]) => String(index));
  return checkedIndices(values, waypoints.length).map((i) => waypoints[i]);
}

/** Rows in the document and rows in the table, for automation. */
export function wptTableStatus(): { rendered: number; rows: number; first: number } {
  return { rendered: rendered.end - rendered.first, rows: tableRows.length, first: rendered.first };
}

export const NOTHING_SELECTED_MESSAGE = 'Нет выделенных точек';

export function deleteSelectedWaypoints(): void {
  const chosen = checkedWaypoints();
  if (chosen.length === 0) {
    showToast(NOTHING_SELECTED_MESSAGE);
    return;
  }
  const count = removeWaypointRecords(chosen);
  uncheckAll();
  updateWptTable();
  showToast(`Удалено ${count} точек`);
}

export async function clearAllWaypoints(): Promise<void> {
  const set = getActiveSet();
  const list = [...getActiveSetWaypoints()];
  if (list.length === 0) {
    showToast('Точек нет');
    return;
  }
  if (!(await vmdConfirmDanger(clearQuestion(list.length, set)))) return;
  clearWaypointRecords(list);
  updateWptTable();
  showToast('Точки удалены');
}

// ---- bulk edit ----

export function fillBulkIconOptions(): void {
  const select = el<HTMLSelectElement>('wpt-bulk-icon');
  if (!select || select.options.length > 0) return;
  for (const { value, label } of BULK_ICON_OPTIONS) {
    const option = document.createElement('option');
    option.value = value;
    option.textContent = label;
    select.appendChild(option);
  }
}

export function toggleBulkEditPanel(show?: boolean): void {
  const panel = el('wpt-bulk-panel');
  if (panel) panel.hidden = show === undefined ? !panel.hidden : !show;
}

export function applyBulkEdit(): void {
  const chosen = checkedWaypoints();
  if (chosen.length === 0) {
    showToast(NOTHING_SELECTED_MESSAGE);
    return;
  }
  const change = bulkEditChange({
    radiusText: el<HTMLInputElement>('wpt-bulk-radius')?.value ?? '',
    colorApply: el<HTMLInputElement>('wpt-bulk-color-apply')?.checked === true,
    color: el<HTMLInputElement>('wpt-bulk-color')?.value ?? '',
    icon: el<HTMLSelectElement>('wpt-bulk-icon')?.value ?? '',
  });
  for (const wp of chosen) {
    applyBulkChange(wp.wpData, change);
    refreshWaypoint(wp);
  }
  updateWptTable();
  toggleBulkEditPanel(false);
  showToast(`Изменено ${chosen.length} точек`);
}

/** The set the set buttons act on: the given id, else the active one. */
export function targetSet(id?: unknown) {
  const n = typeof id === 'string' ? Number(id) : id;
  return (typeof n === 'number' ? findWaypointSet(n) : null) ?? getActiveSet() ?? findWaypointSet(activeSetId);
}
