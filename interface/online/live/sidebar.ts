// The live side panel: header, status dot, the two choices and the device list.
import { element } from '../../shell/element';
import { isRecent, liveHeaderText, NameRanks, sortForList, type LiveDevice } from './devices';
import { LIVE_GROUP_ALL_ID, LIVE_GROUP_SELF_ID, selectableGroupId } from './groups';
import { formatReportTime } from './markers';
import { liveState } from './state';
import { LIVE_STATUS_OPTIONS } from './statuses';
import { TABLE_WINDOW_MIN_ROWS, visibleRowRange, type RowRange } from '../../waypoints/table-window';

export type LiveDot = 'ok' | 'error' | 'off';

export function liveUpdateDot(state: LiveDot): void {
  const dot = document.getElementById('live-status-dot');
  if (dot) dot.className = `live-status-dot ${state}`;
}

type Placed = LiveDevice & { lat: number; lon: number };

/** Everything a row shows but the position, so an unchanged device keeps its row element. */
function rowLook(d: Placed, now: number): string {
  return [d.id, d.name, d.status.code, isRecent(d, now), d.lastUpdateMs === null ? '' : formatReportTime(d.lastUpdateMs), d.battery, d.speed === null ? '' : Math.round(d.speed)].join('|');
}

function row(d: Placed, now: number): HTMLElement {
  const recent = isRecent(d, now);
  const el = element('div', 'live-row');
  if (!recent && d.lastUpdateMs !== null) el.classList.add('dim');
  el.setAttribute('onclick', 'app.liveZoomToRow(this)');
  el.append(element('span', recent ? 'live-row-dot' : 'live-row-dot off'));
  const main = element('div', 'live-row-main');
  main.append(element('div', 'live-row-name', d.name || 'Unknown'));
  const parts = [`${d.status.emoji} ${d.status.label}`];
  if (d.lastUpdateMs !== null) parts.push(formatReportTime(d.lastUpdateMs));
  if (d.battery !== null) parts.push(`🔋${d.battery}%`);
  main.append(element('div', 'live-row-sub', parts.join(' · ')));
  el.append(main);
  if (d.speed !== null) el.append(element('span', 'live-row-speed', `${Math.round(d.speed)} км/ч`));
  if (d.id) {
    const write = element('button', 'live-row-btn', '💬');
    write.type = 'button';
    write.title = 'Сообщение';
    write.dataset.device = d.id;
    write.setAttribute('onclick', 'event.stopPropagation(); app.liveOpenDeviceThread(this.dataset.device)');
    el.append(write);
  }
  return el;
}

// The list in order as of the last poll, and the rows in the document by device: a long list holds
// only the rows in view (spacers stand in for the rest), and a device whose row shows the same as
// before keeps its element, so a poll touches the rows that changed.
const names = new NameRanks();
let listed: Placed[] = [];
let listedAt = 0;
let rowHeight = 0;
const ROW_HEIGHT_GUESS = 36;
const OVERSCAN = 10;
const rows = new Map<string, { el: HTMLElement; look: string }>();
let scrollHooked = false;
let scrollQueued = false;

// stand in for the rows above and below the rendered ones (padding would add to the list's height)
const spacers = { top: document.createElement('div'), bottom: document.createElement('div') };

function spacer(el: HTMLElement, height: number): HTMLElement {
  el.className = 'live-list-spacer';
  el.setAttribute('aria-hidden', 'true');
  el.style.height = `${height}px`;
  return el;
}

/** A key per listed device: its identity, else its name; repeats get a count. */
function rowKeys(range: RowRange): string[] {
  const seen = new Map<string, number>();
  const keys: string[] = [];
  for (let i = range.first; i < range.end; i++) {
    const d = listed[i];
    const base = d.id ?? `~${d.name}`;
    const n = seen.get(base) ?? 0;
    seen.set(base, n + 1);
    keys.push(n ? `${base}#${n}` : base);
  }
  return keys;
}

function renderRows(list: HTMLElement): void {
  const range =
    list.clientHeight > 0
      ? visibleRowRange(listed.length, list.scrollTop, list.clientHeight, rowHeight || ROW_HEIGHT_GUESS, OVERSCAN)
      : visibleRowRange(listed.length, 0, 40 * ROW_HEIGHT_GUESS, ROW_HEIGHT_GUESS, OVERSCAN);
  const keys = rowKeys(range);
  const wanted: HTMLElement[] = [];
  const kept = new Set<string>();
  keys.forEach((key, k) => {
    const d = listed[range.first + k];
    const look = rowLook(d, listedAt);
    let held = rows.get(key);
    if (!held || held.look !== look) {
      held = { el: row(d, listedAt), look };
      rows.set(key, held);
    }
    held.el.dataset.lat = String(d.lat);
    held.el.dataset.lon = String(d.lon);
    kept.add(key);
    wanted.push(held.el);
  });
  for (const key of rows.keys()) if (!kept.has(key)) rows.delete(key);
  const h = rowHeight || ROW_HEIGHT_GUESS;
  if (range.first > 0) wanted.unshift(spacer(spacers.top, range.first * h));
  if (range.end < listed.length) wanted.push(spacer(spacers.bottom, (listed.length - range.end) * h));
  // move only what is out of place: rows that stay put are not re-inserted
  wanted.forEach((el, i) => {
    if (list.children[i] !== el) list.insertBefore(el, list.children[i] ?? null);
  });
  while (list.children.length > wanted.length) list.lastElementChild!.remove();
  if (range.end - range.first < listed.length && wanted.length && !rowHeight) {
    const measured = wanted.find((el) => el.classList.contains('live-row'))?.offsetHeight ?? 0;
    if (measured > 0) {
      rowHeight = measured;
      renderRows(list);
    }
  }
}

function onListScroll(this: HTMLElement): void {
  if (scrollQueued || listed.length <= TABLE_WINDOW_MIN_ROWS) return;
  scrollQueued = true;
  requestAnimationFrame(() => {
    scrollQueued = false;
    renderRows(this);
  });
}

export function liveRenderSidebar(filtered: readonly LiveDevice[], now: number): void {
  const header = document.getElementById('live-header-text');
  if (header) header.textContent = liveHeaderText(filtered, now, liveState.activeGroupId === LIVE_GROUP_SELF_ID);
  const list = document.getElementById('live-devices-list');
  if (!list) return;
  if (!scrollHooked) {
    list.addEventListener('scroll', onListScroll, { passive: true });
    scrollHooked = true;
  }
  listed = sortForList(filtered, now, names) as Placed[];
  listedAt = now;
  renderRows(list);
}

/** How many devices the list holds, rendered or not. */
export function liveListedCount(): number {
  return listed.length;
}

export function renderLiveStatusSelect(): void {
  const select = document.getElementById('live-status-select') as HTMLSelectElement | null;
  if (!select) return;
  select.replaceChildren(
    ...LIVE_STATUS_OPTIONS.map((s) => {
      const option = element('option', '', `${s.emoji} ${s.label}`);
      option.value = s.code;
      return option;
    }),
  );
  select.value = liveState.myStatusCode;
}

/** The group choice; returns the id it shows, which the caller makes the active group. */
export function drawLiveGroupSelect(): string {
  const select = document.getElementById('live-group-select') as HTMLSelectElement | null;
  const doc = liveState.favoritesDoc;
  const shown = selectableGroupId(liveState.activeGroupId, doc);
  if (!select) return shown;
  const option = (value: string, text: string) => {
    const o = element('option', '', text);
    o.value = value;
    return o;
  };
  select.replaceChildren(
    option(LIVE_GROUP_ALL_ID, 'Все участники'),
    option(LIVE_GROUP_SELF_ID, 'Мои устройства'),
    ...doc.groups.map((g) => option(g.id, `${g.name} (${g.members.length})`)),
  );
  select.value = shown;
  return shown;
}

export function placeSidebarAtDefault(sidebar: HTMLElement): void {
  for (const p of ['left', 'top', 'right', 'transform'] as const) sidebar.style[p] = '';
}
