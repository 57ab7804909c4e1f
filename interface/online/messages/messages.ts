// Live messages: the inbox poll with its cursor, sending, the selected thread, the unread badge,
// the preview card and importing an attachment again. The pure rules are in rules.ts, the drawing
// in window.ts.
import { isModalOpen, openModal } from '../../shell/modals';
import { showToast } from '../../shell/toast';
import { answerFlag, liveRequest } from '../live/client';
import { liveIdentity } from '../live/identity';
import { liveFetchFavorites, liveFetchMyDevices, liveGetActiveGroupId, liveHasAccess } from '../live/live';
import { liveState } from '../live/state';
import { liveStatusInfo } from '../live/statuses';
import { liveFetchShareData, liveImportGpxText } from '../shares/import';
import {
  LIVE_MESSAGE_TEXT_LIMIT,
  liveAttachmentFileName,
  liveClientId,
  liveMarkThreadRead,
  liveMergeInto,
  liveNextCursor,
  liveSelectedThreadAfter,
  liveSendTarget,
  liveThreadKeyForMessage,
  liveThreadMatches,
  liveThreadOptions,
  liveUnreadCount,
  type LiveMessage,
  type ThreadOption,
} from './rules';
import { messagesState, persistMessagesState } from './state';
import { drawAttachments, drawBadge, drawMessages, drawThreadSelect } from './window';

export const LIVE_MESSAGES_POLL_MS = 5000;
const INBOX = '/api/live2/messages/inbox';
const PREVIEW_SHOWN_MS = 2600;
const PREVIEW_FADE_MS = 180;

export function liveGetThreadOptions(): ThreadOption[] {
  return liveThreadOptions({
    messages: messagesState.messages,
    groups: liveState.favoritesDoc.groups,
    currentDevices: liveState.devices,
    ownDevices: liveState.myDevices,
    chosenDirect: messagesState.selectedDirectTarget,
  });
}

export function liveGetThreadMessages(key: string): LiveMessage[] {
  return messagesState.messages.filter((m) => liveThreadMatches(key, m));
}

export function liveFindMessage(id: string): LiveMessage | null {
  return messagesState.messages.find((m) => m.messageId === id || m.clientMessageId === id) ?? null;
}

export function renderLiveMessagesButton(): void {
  drawBadge(liveUnreadCount(messagesState.messages));
}

export function renderLiveThreadSelect(): void {
  const options = liveGetThreadOptions();
  messagesState.selectedThreadKey = liveSelectedThreadAfter(messagesState.selectedThreadKey, options, liveGetActiveGroupId());
  drawThreadSelect(options, messagesState.selectedThreadKey);
}

/** Shows the selected thread, which marks its incoming messages read (the window may be closed). */
export function renderLiveMessages(): void {
  renderLiveThreadSelect();
  const key = messagesState.selectedThreadKey;
  const marked = liveMarkThreadRead(messagesState.messages, key);
  if (marked !== messagesState.messages) {
    messagesState.messages = marked;
    renderLiveThreadSelect();
  }
  persistMessagesState();
  renderLiveMessagesButton();
  const thread = liveGetThreadMessages(key);
  drawMessages(thread);
  drawAttachments(thread);
}

export function liveSelectThread(key: string): void {
  messagesState.selectedThreadKey = typeof key === 'string' && key ? key : messagesState.selectedThreadKey;
  renderLiveMessages();
}

/** Merges raw messages into the history and announces the new incoming ones. */
export function liveMergeMessages(rawItems: readonly unknown[]): void {
  const { messages, fresh } = liveMergeInto(messagesState.messages, rawItems);
  messagesState.messages = messages;
  renderLiveMessages();
  for (const m of fresh) liveShowIncomingMessagePreview(m);
}

let inflight: Promise<boolean> | null = null;

/** One inbox poll; polls never overlap, so the cursor is read and moved by one at a time. */
export function liveFetchMessages(silent: boolean): Promise<boolean> {
  if (!inflight) inflight = fetchOnce(silent === true).finally(() => (inflight = null));
  else if (!silent) void inflight.then((ok) => ok || showToast('Не удалось загрузить сообщения'));
  return inflight;
}

async function fetchOnce(silent: boolean): Promise<boolean> {
  const id = await (silent ? liveIdentity() : liveHasAccess());
  if (!id) return false;
  const query = new URLSearchParams();
  if (messagesState.cursor > 0) query.set('after', String(messagesState.cursor));
  // The installation id marks its own messages as outgoing in the answer.
  if (id.deviceId) query.set('deviceId', id.deviceId);
  let answer;
  try {
    answer = await liveRequest(`${INBOX}?${query}`, { identity: id });
  } catch (error) {
    console.warn('Live messages:', error);
    answer = null;
  }
  if (!answer?.ok || answerFlag(answer.body, 'ok') === false) {
    if (!silent) showToast('Не удалось загрузить сообщения');
    return false;
  }
  const list = answerFlag(answer.body, 'messages') ?? answerFlag(answer.body, 'items');
  if (Array.isArray(list)) {
    if (list.length > 0) liveMergeMessages(list);
    messagesState.cursor = liveNextCursor(messagesState.cursor, answer.body, list);
    persistMessagesState();
  }
  return true;
}

/** The client id of the last failed send, reused while the same text is sent to the same thread. */
let failedSend: { clientId: string; text: string; key: string } | null = null;
let sending = false;

export async function liveSendMessage(): Promise<void> {
  const input = document.getElementById('live-message-input') as HTMLTextAreaElement | null;
  const text = (input?.value ?? '').trim();
  if (!text) return showToast('Введите текст сообщения');
  if (text.length > LIVE_MESSAGE_TEXT_LIMIT) return showToast(`Сообщение длиннее ${LIVE_MESSAGE_TEXT_LIMIT} символов`);
  const key = messagesState.selectedThreadKey;
  const target = liveSendTarget(key);
  if ('refusal' in target) return showToast(target.refusal);
  if (sending) return;
  const id = await liveHasAccess();
  if (!id) return;
  // A retry of a send whose answer was lost names the same client id, so the server stores it once.
  const clientId = failedSend && failedSend.text === text && failedSend.key === key ? failedSend.clientId : liveClientId('web', Date.now());
  const option = liveGetThreadOptions().find((o) => o.key === key);
  const targetName =
    target.scope === 'group' ? (liveState.favoritesDoc.groups.find((g) => g.id.toLowerCase() === target.target)?.name ?? 'Группа') : option?.targetName || target.target;
  const common = { clientMessageId: clientId, text, senderStatusCode: liveState.myStatusCode, senderDeviceId: id.deviceId };
  const body =
    target.scope === 'group'
      ? { ...common, groupId: target.target, groupName: targetName }
      : { ...common, targetUniqueId: target.target, targetName };
  sending = true;
  let messageId: unknown;
  try {
    const answer = await liveRequest(`/api/live2/messages/${target.scope}`, { method: 'POST', identity: id, body });
    if (!answer.ok || answerFlag(answer.body, 'ok') === false) throw new Error(`HTTP ${answer.status}`);
    messageId = answerFlag(answer.body, 'messageId');
  } catch (error) {
    console.warn('Live message send:', error);
    failedSend = { clientId, text, key };
    showToast('Не удалось отправить сообщение');
    return;
  } finally {
    sending = false;
  }
  failedSend = null;
  liveMergeMessages([
    {
      messageId: typeof messageId === 'string' && messageId ? messageId : clientId,
      clientMessageId: clientId,
      scope: target.scope,
      ...(target.scope === 'group' ? { groupId: target.target, groupName: targetName } : { targetUniqueId: target.target, targetName }),
      senderName: 'Вы',
      senderUniqueId: id.deviceId,
      senderStatusCode: liveState.myStatusCode,
      text,
      sentAt: Date.now(),
      direction: 'outgoing',
      read: true,
      delivery: 'sent',
    },
  ]);
  if (input && input.value.trim() === text) input.value = '';
}

export function liveShowIncomingMessagePreview(m: LiveMessage): void {
  if (!m.incoming || m.messageId === messagesState.lastPreviewMessageId) return;
  messagesState.lastPreviewMessageId = m.messageId;
  messagesState.previewThreadKey = liveThreadKeyForMessage(m);
  persistMessagesState();
  const card = document.getElementById('live-message-preview');
  if (!card) return;
  const sender = document.getElementById('live-message-preview-sender');
  const text = document.getElementById('live-message-preview-text');
  if (sender) sender.textContent = `${liveStatusInfo(m.senderStatusCode).emoji} ${m.senderName}${m.scope === 'group' ? ` → ${m.targetName}` : ''}`;
  if (text) text.textContent = m.text;
  card.classList.remove('fading');
  card.hidden = false;
  clearTimeout(messagesState.previewTimer);
  messagesState.previewTimer = setTimeout(() => {
    card.classList.add('fading');
    messagesState.previewTimer = setTimeout(() => {
      card.hidden = true;
      card.classList.remove('fading');
    }, PREVIEW_FADE_MS);
  }, PREVIEW_SHOWN_MS);
}

export function liveOpenPreviewThread(): void {
  const card = document.getElementById('live-message-preview');
  if (card) card.hidden = true;
  void openLiveMessagesModal(messagesState.previewThreadKey ?? undefined);
}

export async function openLiveMessagesModal(key?: string): Promise<void> {
  if (!(await liveHasAccess())) return;
  if (typeof key === 'string' && key) messagesState.selectedThreadKey = key;
  void liveFetchFavorites(true);
  void liveFetchMyDevices(true);
  await liveFetchMessages(true);
  renderLiveMessages();
  if (!isModalOpen('modal-live-messages')) openModal('modal-live-messages');
}

export function liveOpenDeviceThread(deviceId: unknown, name?: unknown): void {
  const id = typeof deviceId === 'string' ? deviceId.trim().toUpperCase() : '';
  if (!id) return showToast('У участника нет uniqueId для сообщений');
  const known = liveState.devices.find((d) => d.id === id && d.name !== 'Unknown')?.name ?? liveState.myDevices.find((d) => d.id === id)?.name;
  messagesState.selectedDirectTarget = { id, name: (typeof name === 'string' && name.trim()) || known || id };
  void openLiveMessagesModal(`direct:${id}`);
}

export async function liveImportMessageAttachment(messageId: string): Promise<void> {
  const m = liveFindMessage(messageId);
  const remoteId = m?.attachment?.remoteId || m?.attachment?.attachmentId;
  if (!m || !remoteId) return showToast('Для этого сообщения нет доступного вложения');
  const fileName = liveAttachmentFileName(m, remoteId);
  const text = await liveFetchShareData(remoteId, m.attachment?.api);
  if (text === null) return showToast('Не удалось загрузить вложение с сервера');
  const refusal = liveImportGpxText(text, fileName);
  if (refusal) return showToast(refusal);
  if (m.incoming && !m.read) {
    messagesState.messages = messagesState.messages.map((x) => (x === m ? { ...x, read: true } : x));
    renderLiveMessages();
  }
  showToast(`✓ Импортировано: ${m.attachment?.name || m.text || remoteId}`);
}
