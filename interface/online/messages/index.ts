// What the document entry and the markup registry use of the live messages and GPX shares.
import { onLiveGroupsChange, onLivePollingStart } from '../live/live';
import { liveState } from '../live/state';
import { LIVE_SHARES_POLL_MS, liveFetchShareInbox, sharesState } from '../shares/shares';
import { LIVE_MESSAGES_POLL_MS, liveFetchMessages, liveGetThreadOptions, renderLiveMessages, renderLiveMessagesButton } from './messages';
import { liveUnreadCount } from './rules';
import { loadMessagesState, messagesState } from './state';

export {
  liveFetchMessages,
  liveImportMessageAttachment,
  liveOpenDeviceThread,
  liveOpenPreviewThread,
  liveSelectThread,
  liveSendMessage,
  openLiveMessagesModal,
} from './messages';
export {
  liveAcceptIncomingShare,
  liveDeclineIncomingShare,
  liveFetchShareInbox,
  liveHandleSharePresetChange,
  liveHandleShareTargetModeChange,
  liveOpenShareModal,
  liveSendShare,
} from '../shares/shares';

/** At document load: the kept history, the badge, and the polls that start with live monitoring. */
export function installLiveMessages(): void {
  loadMessagesState();
  renderLiveMessagesButton();
  onLiveGroupsChange(() => renderLiveMessages());
  onLivePollingStart(() => {
    clearInterval(liveState.messagesTimer);
    clearInterval(liveState.sharesTimer);
    void liveFetchMessages(true);
    void liveFetchShareInbox(true);
    liveState.messagesTimer = setInterval(() => void liveFetchMessages(true), LIVE_MESSAGES_POLL_MS);
    liveState.sharesTimer = setInterval(() => void liveFetchShareInbox(true), LIVE_SHARES_POLL_MS);
  });
}

/** Automation read-out: the history, the threads, the preview card and the share dialog. */
export function getLiveMessagesStatus() {
  const preview = document.getElementById('live-message-preview');
  return {
    cursor: messagesState.cursor,
    selectedThreadKey: messagesState.selectedThreadKey,
    unread: liveUnreadCount(messagesState.messages),
    badge: document.getElementById('live-messages-badge')?.textContent ?? '',
    threads: liveGetThreadOptions().map((o) => ({ key: o.key, label: o.label })),
    messages: messagesState.messages.map((m) => ({
      messageId: m.messageId,
      thread: `${m.scope}:${m.targetId}`,
      text: m.text,
      incoming: m.incoming,
      read: m.read,
      senderName: m.senderName,
      attachment: m.attachment ? { name: m.attachment.name, remoteId: m.attachment.remoteId, api: m.attachment.api } : null,
    })),
    bubbles: [...document.querySelectorAll<HTMLElement>('#live-messages-list .live-bubble')].map((b) => b.textContent ?? ''),
    preview:
      preview && !preview.hidden
        ? { sender: document.getElementById('live-message-preview-sender')?.textContent ?? '', text: document.getElementById('live-message-preview-text')?.textContent ?? '' }
        : null,
    pendingShares: sharesState.pendingShares.map((s) => s.shareId),
    activeShare: sharesState.activeShareEntry ? { shareId: sharesState.activeShareEntry.shareId, api: sharesState.activeShareEntry.api } : null,
    shareDialog: document.getElementById('live-share-inbox-body')?.textContent ?? '',
  };
}
