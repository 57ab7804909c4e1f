// GPX shares: the share window (what to pack, to a group or an own device), sending, the inbox
// polls of both kinds and the accept-or-decline dialog that offers one share at a time.
import { getActiveSet, routes, tracks, waypointSets, waypoints } from '../../model';
import { closeModal, isModalOpen, openModal } from '../../shell/modals';
import { element } from '../../shell/element';
import { showToast } from '../../shell/toast';
import { selectedTrack } from '../../tracks';
import { answerFlag, liveRequest } from '../live/client';
import { liveIdentity } from '../live/identity';
import { liveFetchFavorites, liveFetchMyDevices, liveGetActiveGroupId, liveHasAccess } from '../live/live';
import { liveState } from '../live/state';
import { liveMergeMessages } from '../messages/messages';
import { liveAttachmentTypeLabel, liveClientId, liveTimeOf, liveUtf8Size } from '../messages/rules';
import { messagesState, persistMessagesState } from '../messages/state';
import { activeVisibleRoute } from '../routing/road-routes';
import { osrmState } from '../routing/routing';
import { liveFetchShareData, liveImportGpxText, liveShareApiBase } from './import';
import { liveBuildSharePresets, liveShareSummaryText, type SharePreset } from './presets';

export const LIVE_SHARES_POLL_MS = 60000;

export interface ShareEntry {
  shareId: string;
  api: 'group-share' | 'self-share';
  senderName?: string;
  senderUniqueId?: string;
  senderDeviceId?: string;
  senderDeviceName?: string;
  name?: string;
  type?: string;
  size?: number;
  groupId?: string;
  groupName?: string;
  targetDeviceName?: string;
  timestamp?: string;
}

export const sharesState = {
  pendingShares: [] as ShareEntry[],
  activeShareId: null as string | null,
  activeShareEntry: null as ShareEntry | null,
  /** api + ":" + share id of every share queued while the program runs. */
  shareInboxSeen: new Set<string>(),
  presets: [] as SharePreset[],
  ownTargets: [] as { id: string; name: string; online: boolean; deviceType?: string }[],
};

const byId = <T extends HTMLElement>(id: string) => document.getElementById(id) as T | null;

function fillSelect(id: string, options: readonly { value: string; label: string }[]): void {
  const select = byId<HTMLSelectElement>(id);
  select?.replaceChildren(
    ...options.map((o) => {
      const option = element('option', undefined, o.label);
      option.value = o.value;
      return option;
    }),
  );
}

export function liveBuildCurrentSharePresets(): SharePreset[] {
  return liveBuildSharePresets({
    waypoints,
    sets: waypointSets,
    activeSet: getActiveSet(),
    tracks,
    selectedTrack: selectedTrack(),
    routes,
    roadRoute: activeVisibleRoute(osrmState),
    now: new Date(),
  });
}

export async function liveOpenShareModal(): Promise<void> {
  const id = await liveHasAccess();
  if (!id) return;
  await Promise.all([liveFetchFavorites(true), liveFetchMyDevices(true)]);
  const self = id.deviceId.trim().toUpperCase();
  sharesState.ownTargets = liveState.myDevices.filter((d) => d.id !== self);
  sharesState.presets = liveBuildCurrentSharePresets();
  const groups = liveState.favoritesDoc.groups;
  if (sharesState.presets.length === 0) return showToast('На карте нет данных для отправки');
  if (groups.length === 0 && sharesState.ownTargets.length === 0) {
    return showToast('Нет доступных получателей: создайте группу или подключите второе устройство');
  }
  fillSelect('live-share-preset', sharesState.presets.map((p) => ({ value: p.id, label: p.name })));
  fillSelect('live-share-group', groups.map((g) => ({ value: g.id, label: `${g.name} (${g.members.length})` })));
  fillSelect(
    'live-share-device',
    sharesState.ownTargets.map((d) => ({ value: d.id, label: `${d.name || d.id} (${[d.deviceType, d.online ? 'online' : 'offline'].filter(Boolean).join(' · ')})` })),
  );
  const mode = byId<HTMLSelectElement>('live-share-target-mode');
  if (mode) {
    for (const option of Array.from(mode.options)) {
      option.disabled = option.value === 'group' ? groups.length === 0 : sharesState.ownTargets.length === 0;
    }
    const thread = messagesState.selectedThreadKey;
    const threadGroup = thread.startsWith('group:') && thread !== 'group:all' ? thread.slice(6) : null;
    mode.value = threadGroup && groups.length > 0 ? 'group' : sharesState.ownTargets.length > 0 ? 'self' : 'group';
    const groupSelect = byId<HTMLSelectElement>('live-share-group');
    const preferred = [threadGroup, liveGetActiveGroupId()].map((g) => groups.find((x) => x.id.toLowerCase() === g?.toLowerCase())).find(Boolean);
    if (groupSelect && groups.length) groupSelect.value = (preferred ?? groups[0]).id;
  }
  liveHandleShareTargetModeChange();
  liveHandleSharePresetChange();
  openModal('modal-live-share');
}

export function liveHandleShareTargetModeChange(): void {
  const group = byId<HTMLSelectElement>('live-share-target-mode')?.value !== 'self';
  const groupField = byId('live-share-group-field');
  const deviceField = byId('live-share-device-field');
  if (groupField) groupField.hidden = !group;
  if (deviceField) deviceField.hidden = group;
}

export function liveHandleSharePresetChange(): void {
  const chosen = sharesState.presets.find((p) => p.id === byId<HTMLSelectElement>('live-share-preset')?.value);
  if (!chosen) return;
  const built = chosen.build();
  const name = byId<HTMLInputElement>('live-share-name');
  if (name) name.value = built.name;
  const summary = byId('live-share-summary');
  if (summary) summary.textContent = liveShareSummaryText(built);
}

export async function liveSendShare(): Promise<void> {
  const preset = sharesState.presets.find((p) => p.id === byId<HTMLSelectElement>('live-share-preset')?.value);
  if (!preset) return showToast('Выберите данные для отправки');
  const built = preset.build();
  const name = byId<HTMLInputElement>('live-share-name')?.value.trim() || built.name;
  const self = byId<HTMLSelectElement>('live-share-target-mode')?.value === 'self';
  const group = self ? null : liveState.favoritesDoc.groups.find((g) => g.id === byId<HTMLSelectElement>('live-share-group')?.value);
  const device = self ? sharesState.ownTargets.find((d) => d.id === byId<HTMLSelectElement>('live-share-device')?.value) : null;
  if (!self && !group) return showToast('Выберите группу');
  if (self && !device) return showToast('Выберите устройство');
  const id = await liveHasAccess();
  if (!id) return;
  const common = { type: built.type, name, data: built.gpx, clientShareId: liveClientId('share', Date.now()), senderDeviceId: id.deviceId };
  const body = device ? { ...common, targetDeviceId: device.id, targetDeviceName: device.name } : { ...common, groupId: group!.id };
  let answerBody: unknown;
  try {
    const answer = await liveRequest(self ? '/api/live2/self-share' : '/api/live2/group-share', { method: 'POST', identity: id, body });
    if (!answer.ok || answerFlag(answer.body, 'ok') === false) throw new Error(`HTTP ${answer.status}`);
    answerBody = answer.body;
  } catch (error) {
    console.warn('Share send:', error);
    return showToast(self ? 'Не удалось отправить вложение на устройство' : 'Не удалось отправить вложение в группу');
  }
  const shareId = answerFlag(answerBody, 'shareId');
  const remote = typeof shareId === 'string' && shareId ? shareId : null;
  const preview = `📄 GPX: ${name}`;
  liveMergeMessages([
    {
      messageId: remote ?? `share_${Date.now()}`,
      scope: self ? 'direct' : 'group',
      ...(device ? { targetUniqueId: device.id, targetName: device.name } : { groupId: group!.id, groupName: group!.name }),
      senderName: 'Вы',
      senderUniqueId: id.deviceId,
      senderStatusCode: liveState.myStatusCode,
      text: preview,
      kind: 'attachment',
      attachment: { attachmentId: remote ?? '', type: built.type, name, remoteId: remote, sizeBytes: liveUtf8Size(built.gpx), previewText: preview, api: self ? 'self-share' : 'group-share' },
      sentAt: Date.now(),
      direction: 'outgoing',
      read: true,
      delivery: 'sent',
    },
  ]);
  closeModal('modal-live-share');
  const delivered = Number(answerFlag(answerBody, 'deliveredCount')) || 0;
  showToast(device ? `Отправлено на устройство «${device.name || device.id}»` : `Отправлено в «${group!.name}» (${delivered})`);
}

function readShareEntries(body: unknown, api: ShareEntry['api']): ShareEntry[] {
  const list = answerFlag(body, 'shares');
  if (!Array.isArray(list)) return [];
  const text = (v: unknown) => (typeof v === 'string' ? v : undefined);
  return list
    .filter((s): s is Record<string, unknown> => s !== null && typeof s === 'object' && typeof (s as { shareId?: unknown }).shareId === 'string' && Boolean((s as { shareId: string }).shareId))
    .map((s) => ({
      shareId: s.shareId as string,
      api,
      senderName: text(s.senderName),
      senderUniqueId: text(s.senderUniqueId),
      senderDeviceId: text(s.senderDeviceId),
      senderDeviceName: text(s.senderDeviceName),
      name: text(s.name),
      type: text(s.type),
      size: typeof s.size === 'number' && Number.isFinite(s.size) ? s.size : 0,
      groupId: text(s.groupId),
      groupName: text(s.groupName),
      targetDeviceName: text(s.targetDeviceName),
      timestamp: text(s.timestamp),
    }));
}

export async function liveFetchShareInbox(silent: boolean): Promise<void> {
  try {
    const id = await (silent ? liveIdentity() : liveHasAccess());
    if (!id) return;
    const requests: Promise<ShareEntry[]>[] = [
      liveRequest('/api/live2/group-share/inbox', { identity: id }).then((a) => (a.ok ? readShareEntries(a.body, 'group-share') : [])),
    ];
    if (id.deviceId) {
      requests.push(
        liveRequest(`/api/live2/self-share/inbox?deviceId=${encodeURIComponent(id.deviceId)}`, { identity: id }).then((a) => (a.ok ? readShareEntries(a.body, 'self-share') : [])),
      );
    }
    const settled = await Promise.allSettled(requests);
    let fresh = 0;
    for (const result of settled) {
      if (result.status !== 'fulfilled') continue;
      for (const entry of result.value) {
        const key = `${entry.api}:${entry.shareId}`;
        if (sharesState.shareInboxSeen.has(key)) continue;
        sharesState.shareInboxSeen.add(key);
        sharesState.pendingShares.push(entry);
        fresh++;
      }
    }
    if (fresh > 0) persistMessagesState();
    liveShowNextShareInboxModal();
  } catch (error) {
    console.warn('Share inbox:', error);
    if (!silent) showToast('Не удалось проверить входящие вложения');
  }
}

export function liveShowNextShareInboxModal(): void {
  // A dialog closed by Escape (no decision) comes back with the same share at the next poll.
  if (sharesState.activeShareEntry) {
    if (!isModalOpen('modal-live-share-inbox')) openModal('modal-live-share-inbox');
    return;
  }
  if (sharesState.pendingShares.length === 0) return;
  const entry = sharesState.pendingShares.shift()!;
  sharesState.activeShareEntry = entry;
  sharesState.activeShareId = entry.shareId;
  const title = byId('live-share-inbox-title');
  if (title) title.textContent = `📥 ${entry.senderName || 'Участник'}`;
  const body = byId('live-share-inbox-body');
  if (body) body.textContent = `Поделился GPX-пакетом: «${entry.name || 'Вложение'}»\n${liveAttachmentTypeLabel(entry.type)} · ${Math.round((entry.size ?? 0) / 1024)} КБ`;
  const meta = byId('live-share-inbox-meta');
  const parts = [entry.groupName ? `Группа: ${entry.groupName}` : '', entry.api === 'self-share' && entry.targetDeviceName ? `Устройство: ${entry.targetDeviceName}` : ''].filter(Boolean);
  if (meta) meta.textContent = parts.join(' · ');
  openModal('modal-live-share-inbox');
}

/** Sends the acknowledgement and ignores its outcome. */
export async function liveAckShare(shareId: string, api: ShareEntry['api']): Promise<void> {
  const id = await liveIdentity();
  if (!id) return;
  const query = api === 'self-share' ? `?deviceId=${encodeURIComponent(id.deviceId)}` : '';
  try {
    await liveRequest(`${liveShareApiBase(api)}/${encodeURIComponent(shareId)}/ack${query}`, { method: 'DELETE', identity: id });
  } catch (error) {
    console.warn('Share acknowledgement:', error);
  }
}

function finishActiveShare(entry: ShareEntry): void {
  void liveAckShare(entry.shareId, entry.api);
  if (isModalOpen('modal-live-share-inbox')) closeModal('modal-live-share-inbox');
  sharesState.activeShareEntry = null;
  sharesState.activeShareId = null;
  liveShowNextShareInboxModal();
}

let accepting = false;

export async function liveAcceptIncomingShare(): Promise<void> {
  const entry = sharesState.activeShareEntry;
  if (!entry || accepting) return;
  accepting = true;
  try {
    const text = await liveFetchShareData(entry.shareId, entry.api);
    if (text === null) return showToast('Ошибка загрузки вложения');
    const refusal = liveImportGpxText(text, `${entry.name || entry.shareId}.gpx`);
    if (refusal) return showToast(refusal);
    const self = entry.api === 'self-share';
    const label = entry.name || 'Вложение';
    const preview = `📄 GPX: ${label}`;
    liveMergeMessages([
      {
        messageId: entry.shareId,
        scope: self ? 'direct' : 'group',
        ...(self
          ? { targetUniqueId: entry.senderUniqueId || entry.senderDeviceId || 'self', targetName: entry.senderName || entry.senderDeviceName || 'Моё устройство' }
          : { groupId: entry.groupId || 'all', groupName: entry.groupName || 'Группа' }),
        senderName: entry.senderName || 'Участник',
        senderUniqueId: entry.senderUniqueId,
        text: preview,
        kind: 'attachment',
        attachment: { attachmentId: entry.shareId, remoteId: entry.shareId, type: entry.type || 'gpx', name: entry.name || 'GPX-пакет', sizeBytes: entry.size ?? 0, previewText: preview, api: entry.api },
        sentAt: liveTimeOf(entry.timestamp) ?? Date.now(),
        incoming: true,
        read: false,
        delivery: 'sent',
      },
    ]);
    finishActiveShare(entry);
    showToast(`✓ GPX загружен: ${label}`);
  } finally {
    accepting = false;
  }
}

export function liveDeclineIncomingShare(): void {
  const entry = sharesState.activeShareEntry;
  if (!entry) {
    closeModal('modal-live-share-inbox');
    return;
  }
  finishActiveShare(entry);
}
