// The live side panel: header, status dot, the two choices and the device list.
import { element } from '../../shell/element';
import { hasPosition, isRecent, liveHeaderText, sortForList, type LiveDevice } from './devices';
import { LIVE_GROUP_ALL_ID, LIVE_GROUP_SELF_ID, selectableGroupId } from './groups';
import { formatReportTime } from './markers';
import { liveState } from './state';
import { LIVE_STATUS_OPTIONS } from './statuses';

export type LiveDot = 'ok' | 'error' | 'off';

export function liveUpdateDot(state: LiveDot): void {
  const dot = document.getElementById('live-status-dot');
  if (dot) dot.className = `live-status-dot ${state}`;
}

function row(d: LiveDevice & { lat: number; lon: number }, now: number): HTMLElement {
  const recent = isRecent(d, now);
  const el = element('div', 'live-row');
  if (!recent && d.lastUpdateMs !== null) el.classList.add('dim');
  el.dataset.lat = String(d.lat);
  el.dataset.lon = String(d.lon);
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

export function liveRenderSidebar(filtered: readonly LiveDevice[], now: number): void {
  const header = document.getElementById('live-header-text');
  if (header) header.textContent = liveHeaderText(filtered, now, liveState.activeGroupId === LIVE_GROUP_SELF_ID);
  const list = document.getElementById('live-devices-list');
  if (!list) return;
  const fragment = document.createDocumentFragment();
  for (const d of sortForList(filtered, now)) if (hasPosition(d)) fragment.append(row(d, now));
  list.replaceChildren(fragment);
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
