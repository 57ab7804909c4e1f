// Live monitoring: the panel, the device poll, own devices and status, trails, and the groups
// document with its manager. Pure rules live beside this file; this is the flow between the
// server, the state, the map and the DOM.
import { showToast } from '../../shell/toast';
import { isModalOpen, openModal } from '../../shell/modals';
import { vmdConfirm } from '../../shell/dialog';
import { readStored, writeStored } from '../../shell/storage';
import { hasPosition, liveMarkerId, readDeviceListBody, type LiveDevice } from './devices';
import {
  activeGroupAfterLoad,
  createEmptyLiveFavoritesDocument,
  documentAfterSave,
  documentWithGroup,
  documentWithoutGroup,
  filterDevicesByGroup,
  findGroup,
  groupFromForm,
  LIVE_GROUP_ALL_ID,
  readFavoritesDocument,
  readFavoritesLimits,
  readOwnDevices,
  type LiveFavoritesDocument,
  type LiveGroup,
} from './groups';
import { readGroupForm, renderLiveGroupsManager, showGroupForm } from './groups-window';
import { liveIdentity, type LiveIdentity } from './identity';
import {
  answerFlag,
  LIVE_API,
  LIVE_DEVICE_TIMEOUT_MS,
  LIVE_FAVORITES_API,
  LIVE_MY_DEVICES_API,
  LIVE_STATUS_API,
  liveRequest,
} from './client';
import {
  applyLiveMarkerSize,
  liveClearTrails,
  liveCanvasStatus,
  liveDimMarkers,
  liveMarkerMode,
  liveMarkerReadout,
  liveMarkersUpdated,
  liveRemoveAllMarkers,
  liveRemoveMarker,
  liveShowAll,
  liveUpdateMarker,
  liveZoomTo,
} from './markers';
import { drawLiveGroupSelect, liveListedCount, liveRenderSidebar, liveUpdateDot, placeSidebarAtDefault, renderLiveStatusSelect } from './sidebar';
import {
  LIVE_ACTIVE_GROUP_KEY,
  LIVE_FAVORITES_CACHE_KEY,
  LIVE_MY_TRAILS_KEY,
  LIVE_STATUS_CODE_KEY,
  liveState,
} from './state';
import { liveStatusInfo } from './statuses';

export const LIVE_POLL_MS = 4000;
const ACCESS_MESSAGE = 'Сначала привяжите email и синхронизацию';

/** The bound account, or null after telling the user and opening the sync window. */
export async function liveHasAccess(): Promise<LiveIdentity | null> {
  const id = await liveIdentity();
  if (id) return id;
  showToast(ACCESS_MESSAGE);
  openModal('modal-sync');
  return null;
}

let toggling = false;

export async function toggleLive(): Promise<void> {
  if (toggling) return;
  toggling = true;
  try {
    if (!liveState.isOpen && !(await liveHasAccess())) return;
    flipPanel();
  } finally {
    toggling = false;
  }
}

function flipPanel(): void {
  liveState.isOpen = !liveState.isOpen;
  const sidebar = document.getElementById('live-sidebar');
  document.getElementById('btn-live')?.classList.toggle('live-active', liveState.isOpen);
  if (sidebar) sidebar.hidden = !liveState.isOpen;
  if (liveState.isOpen) {
    if (sidebar) placeSidebarAtDefault(sidebar);
    liveSetCollapsed(false);
    liveStartPolling();
  } else {
    liveStopPolling();
  }
}

export function liveSetCollapsed(collapsed: boolean): void {
  document.getElementById('live-sidebar')?.classList.toggle('collapsed', collapsed === true);
}

const pollingStartHooks: Array<() => void> = [];
const groupsChangeHooks: Array<() => void> = [];

/** Runs at every polling start (the messages and shares polls start their timers here). */
export function onLivePollingStart(hook: () => void): void {
  pollingStartHooks.push(hook);
}

/** Runs after the groups or the active group changed. */
export function onLiveGroupsChange(hook: () => void): void {
  groupsChangeHooks.push(hook);
}

export function liveStartPolling(): void {
  if (liveState.isPolling) return;
  liveState.isPolling = true;
  liveState.health.reset();
  void liveFetchFavorites(true);
  void liveFetchMyDevices(true);
  void livePushStatus(true);
  void liveFetch();
  liveState.devicesTimer = setInterval(() => void liveFetch(), LIVE_POLL_MS);
  for (const hook of pollingStartHooks) hook();
}

export function liveStopPolling(): void {
  liveState.isPolling = false;
  clearInterval(liveState.devicesTimer);
  clearInterval(liveState.messagesTimer);
  clearInterval(liveState.sharesTimer);
  liveState.devicesTimer = liveState.messagesTimer = liveState.sharesTimer = undefined;
  liveRemoveAllMarkers();
  liveClearTrails();
  liveState.fittedOnce = false;
  liveUpdateDot('off');
}

/** One device poll; never shows a message. A slow answer is abandoned after 5 s. */
export async function liveFetch(): Promise<void> {
  const health = liveState.health;
  const ticket = health.begin();
  let devices: LiveDevice[] | null = null;
  const timing = liveState.timing;
  try {
    const answer = await liveRequest(LIVE_API, { timeoutMs: LIVE_DEVICE_TIMEOUT_MS });
    const t0 = performance.now();
    devices = answer.ok ? readDeviceListBody(answer.body) : null;
    timing.parseMs = answer.parseMs;
    timing.readMs = performance.now() - t0;
  } catch {
    devices = null;
  }
  if (!liveState.isPolling) return;
  if (devices) {
    if (!health.succeed(ticket)) return;
    liveState.devices = devices;
    const t0 = performance.now();
    liveProcessDevices();
    liveState.lastProcessMs = performance.now() - t0;
    liveState.pollsProcessed++;
    liveUpdateDot('ok');
    // Until the frame showing this poll is drawn: style, layout and paint of what changed.
    const poll = liveState.pollsProcessed;
    requestAnimationFrame(() =>
      setTimeout(() => {
        timing.frameMs = performance.now() - t0;
        timing.framePoll = poll;
      }, 0),
    );
    return;
  }
  health.fail(ticket);
  if (health.inError) {
    liveUpdateDot('error');
    liveDimMarkers();
  }
}

export function liveGetActiveGroupId(): string {
  return liveState.activeGroupId || liveState.favoritesDoc.activeGroupId || LIVE_GROUP_ALL_ID;
}

export function liveGetActiveGroup(): LiveGroup | null {
  return findGroup(liveState.favoritesDoc, liveGetActiveGroupId());
}

export function liveProcessDevices(): void {
  const now = Date.now();
  const filtered = filterDevicesByGroup(liveState.devices, liveGetActiveGroupId(), liveState.favoritesDoc, liveState.myDeviceIds);
  const t0 = performance.now();
  if (liveState.isPolling) {
    const dimmed = liveState.health.inError;
    const updated = new Set<string>();
    let placed = 0;
    for (const d of filtered) if (hasPosition(d)) placed++;
    liveMarkerMode(placed);
    for (const d of filtered) {
      if (!hasPosition(d)) continue;
      const id = liveMarkerId(d);
      updated.add(id);
      liveUpdateMarker(id, d, now, dimmed);
    }
    if (!liveState.fittedOnce && liveState.markers.size > 0) {
      liveState.fittedOnce = true;
      liveShowAll();
    }
    for (const id of [...liveState.markers.keys()]) if (!updated.has(id)) liveRemoveMarker(id);
    liveMarkersUpdated();
  }
  const t1 = performance.now();
  liveRenderSidebar(filtered, now);
  liveState.timing.markersMs = t1 - t0;
  liveState.timing.listMs = performance.now() - t1;
  // A closed manager is drawn when it opens.
  if (isModalOpen('modal-live-groups')) renderLiveGroupsManager();
}

export async function liveFetchMyDevices(silent: boolean): Promise<boolean> {
  const id = await (silent ? liveIdentity() : liveHasAccess());
  if (!id) return false;
  let error = '';
  try {
    const answer = await liveRequest(LIVE_MY_DEVICES_API, { identity: id });
    if (answer.ok && answerFlag(answer.body, 'ok') === true) {
      liveState.myDevices = readOwnDevices(answerFlag(answer.body, 'devices'));
      liveState.myDeviceIds = new Set(liveState.myDevices.map((d) => d.id));
      liveProcessDevices();
      return true;
    }
    const text = answerFlag(answer.body, 'error');
    error = typeof text === 'string' && text ? text : `HTTP ${answer.status}`;
  } catch (e) {
    error = String(e);
  }
  console.warn('Own live devices:', error);
  if (!silent) showToast('Не удалось получить список своих устройств');
  return false;
}

export async function livePushStatus(silent: boolean): Promise<boolean> {
  const id = await (silent ? liveIdentity() : liveHasAccess());
  if (!id) return false;
  const status = liveStatusInfo(liveState.myStatusCode);
  try {
    const answer = await liveRequest(LIVE_STATUS_API, {
      method: 'PUT',
      identity: id,
      body: { senderDeviceId: id.deviceId, statusCode: status.code, emoji: status.emoji, label: status.label, timestamp: new Date().toISOString() },
    });
    if (answer.ok && answerFlag(answer.body, 'ok') !== false) return true;
  } catch (error) {
    console.warn('Live status push failed:', error);
  }
  if (!silent) showToast('Не удалось обновить monitoring-статус');
  return false;
}

export function liveChangeStatus(code: string): void {
  liveState.myStatusCode = liveStatusInfo(code).code;
  writeStored(LIVE_STATUS_CODE_KEY, liveState.myStatusCode);
  renderLiveStatusSelect();
  void livePushStatus(false);
}

export function toggleLiveMyTrails(): void {
  liveState.myTrailsEnabled = !liveState.myTrailsEnabled;
  writeStored(LIVE_MY_TRAILS_KEY, liveState.myTrailsEnabled ? '1' : '0');
  document.getElementById('live-trails-btn')?.classList.toggle('active', liveState.myTrailsEnabled);
  if (liveState.myTrailsEnabled) liveProcessDevices();
  else liveClearTrails();
  showToast(liveState.myTrailsEnabled ? 'Хвост моих устройств включён' : 'Хвост моих устройств выключен');
}

// --- groups ---------------------------------------------------------------------------------

export function livePersistFavorites(): void {
  writeStored(LIVE_FAVORITES_CACHE_KEY, JSON.stringify(liveState.favoritesDoc));
}

export function renderLiveGroupSelect(): void {
  liveState.activeGroupId = drawLiveGroupSelect();
  writeStored(LIVE_ACTIVE_GROUP_KEY, liveState.activeGroupId);
  for (const hook of groupsChangeHooks) hook();
}

function afterFavoritesChange(): void {
  renderLiveGroupSelect();
  renderLiveGroupsManager();
  livePersistFavorites();
}

export async function liveFetchFavorites(silent: boolean): Promise<boolean> {
  const id = await (silent ? liveIdentity() : liveHasAccess());
  if (!id) return false;
  let answer;
  try {
    answer = await liveRequest(LIVE_FAVORITES_API, { identity: id });
  } catch (error) {
    console.warn('Live groups load failed:', error);
    if (!silent) showToast('Нет связи с группами мониторинга');
    return false;
  }
  if (!answer.ok || answerFlag(answer.body, 'ok') !== true) {
    if (!silent) showToast('Не удалось загрузить группы мониторинга');
    return false;
  }
  const raw = answerFlag(answer.body, 'favorites');
  const doc = raw === undefined || raw === null ? createEmptyLiveFavoritesDocument() : readFavoritesDocument(raw);
  if (!doc) {
    // A document that is not an object is no document: the held one stays.
    console.warn('Live groups: the server sent a document that is not an object');
    if (!silent) showToast('Не удалось загрузить группы мониторинга');
    return false;
  }
  liveState.favoritesDoc = doc;
  liveState.favoritesLimits = readFavoritesLimits(answerFlag(answer.body, 'limits'), liveState.favoritesLimits);
  liveState.activeGroupId = activeGroupAfterLoad(liveState.activeGroupId, doc);
  afterFavoritesChange();
  liveProcessDevices();
  return true;
}

export async function liveSaveFavoritesDocument(doc: LiveFavoritesDocument, options: { silent?: boolean } = {}): Promise<boolean> {
  const silent = options.silent === true;
  const id = await liveHasAccess();
  if (!id) return false;
  const sent: LiveFavoritesDocument = { ...doc, updatedByDeviceId: id.deviceId || doc.updatedByDeviceId };
  let answer;
  try {
    answer = await liveRequest(LIVE_FAVORITES_API, { method: 'PUT', identity: id, body: sent });
  } catch (error) {
    console.warn('Live groups save failed:', error);
    if (!silent) showToast('Ошибка сохранения групп');
    return false;
  }
  if (answer.status === 409) {
    await liveFetchFavorites(true);
    if (!silent) showToast('Группы изменились на сервере. Повторите действие.');
    return false;
  }
  if (!answer.ok || answerFlag(answer.body, 'ok') !== true) {
    if (!silent) showToast('Не удалось сохранить группы');
    return false;
  }
  liveState.favoritesDoc = documentAfterSave(sent, answer.body, new Date().toISOString());
  afterFavoritesChange();
  liveProcessDevices();
  return true;
}

export function liveHandleGroupChange(groupId: string): void {
  liveState.activeGroupId = typeof groupId === 'string' && groupId ? groupId : LIVE_GROUP_ALL_ID;
  renderLiveGroupSelect();
  liveProcessDevices();
}

export async function openLiveGroupsManager(): Promise<void> {
  if (!(await liveHasAccess())) return;
  await liveFetchFavorites(true);
  showGroupForm(null);
  renderLiveGroupsManager();
  openModal('modal-live-groups');
}

export function liveStartGroupEdit(groupId: string | null): void {
  showGroupForm(typeof groupId === 'string' && findGroup(liveState.favoritesDoc, groupId) ? groupId : null);
}

export function liveCancelGroupEdit(): void {
  showGroupForm(null);
}

export async function liveSaveGroup(): Promise<void> {
  if (!(await liveHasAccess())) return;
  const editing = liveState.editingGroupId;
  const group = groupFromForm(readGroupForm(), editing, new Date().toISOString());
  if ('error' in group) {
    showToast(group.error);
    return;
  }
  const doc = documentWithGroup(liveState.favoritesDoc, group, liveGetActiveGroupId());
  if (!(await liveSaveFavoritesDocument(doc))) return;
  showGroupForm(null);
  renderLiveGroupsManager();
  showToast(editing ? 'Группа обновлена' : 'Группа создана');
}

export async function liveDeleteGroup(groupId: string): Promise<void> {
  const group = findGroup(liveState.favoritesDoc, groupId);
  if (!group || !(await vmdConfirm(`Удалить группу «${group.name}»?`))) return;
  const doc = documentWithoutGroup(liveState.favoritesDoc, group.id, liveGetActiveGroupId());
  if (!(await liveSaveFavoritesDocument(doc))) return;
  liveState.activeGroupId = doc.activeGroupId;
  renderLiveGroupSelect();
  liveProcessDevices();
}

// --- start-up and small panel actions --------------------------------------------------------

export function liveZoomToRow(row: HTMLElement): void {
  liveZoomTo(Number(row?.dataset?.lat), Number(row?.dataset?.lon));
}

function readCachedFavorites(): LiveFavoritesDocument {
  try {
    return readFavoritesDocument(JSON.parse(readStored(LIVE_FAVORITES_CACHE_KEY) ?? 'null')) ?? createEmptyLiveFavoritesDocument();
  } catch {
    return createEmptyLiveFavoritesDocument();
  }
}

/** At document load: cached groups, the remembered choices, and the size sliders redraw markers. */
export function installLive(): void {
  liveState.favoritesDoc = readCachedFavorites();
  liveState.activeGroupId = readStored(LIVE_ACTIVE_GROUP_KEY) || LIVE_GROUP_ALL_ID;
  liveState.myTrailsEnabled = readStored(LIVE_MY_TRAILS_KEY) === '1';
  liveState.myStatusCode = liveStatusInfo(readStored(LIVE_STATUS_CODE_KEY) ?? 'none').code;
  document.getElementById('live-trails-btn')?.classList.toggle('active', liveState.myTrailsEnabled);
  renderLiveStatusSelect();
  renderLiveGroupSelect();
  showGroupForm(null);
  renderLiveGroupsManager();
  for (const id of ['setting-live-marker-size', 'setting-live-label-size']) {
    document.getElementById(id)?.addEventListener('input', applyLiveMarkerSize);
  }
}

/** Automation read-out for the benchmark: cheap enough to ask every second. */
export function getLivePollTiming() {
  return {
    polls: liveState.pollsProcessed,
    lastProcessMs: liveState.lastProcessMs,
    ...liveState.timing,
    markers: liveState.markers.size,
    rows: document.getElementById('live-devices-list')?.childElementCount ?? 0,
    listed: liveListedCount(),
  };
}

/** Automation read-out: what the panel and the map show. */
export function getLiveStatus() {
  const list = document.getElementById('live-devices-list');
  return {
    isOpen: liveState.isOpen,
    isPolling: liveState.isPolling,
    dot: document.getElementById('live-status-dot')?.className ?? '',
    header: document.getElementById('live-header-text')?.textContent ?? '',
    consecutiveErrors: liveState.health.consecutiveErrors,
    /** Time the last good poll took to update the markers and the list. */
    lastProcessMs: liveState.lastProcessMs,
    polls: liveState.pollsProcessed,
    activeGroupId: liveState.activeGroupId,
    favoritesVersion: liveState.favoritesDoc.version,
    groups: liveState.favoritesDoc.groups.map((g) => ({ id: g.id, name: g.name, members: g.members.slice() })),
    markers: [...liveState.markers.entries()].map(([id, m]) => liveMarkerReadout(id, m)),
    canvas: liveCanvasStatus(),
    listed: liveListedCount(),
    rows: [...(list?.querySelectorAll<HTMLElement>('.live-row') ?? [])].map((r) => ({
      name: r.querySelector('.live-row-name')?.textContent ?? '',
      sub: r.querySelector('.live-row-sub')?.textContent ?? '',
      dim: r.classList.contains('dim'),
    })),
    trails: [...liveState.trails.entries()].map(([id, t]) => ({ id, points: t.points.length })),
  };
}
