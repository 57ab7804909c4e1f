// The message history and its choices, kept across restarts in the local storage.
import { readStored, writeStored } from '../../shell/storage';
import { LIVE_STATUS_CODE_KEY, liveState } from '../live/state';
import { LIVE_THREAD_ALL, liveReadCursor, liveReadHistory, type LiveMessage } from './rules';

export const LIVE_MESSAGES_CACHE_KEY = 'vmd-live-messages-cache';
export const LIVE_MESSAGE_CURSOR_KEY = 'vmd-live-message-cursor';
export const LIVE_THREAD_KEY = 'vmd-live-thread';
export const LIVE_LAST_PREVIEW_KEY = 'vmd-live-last-preview';

export const messagesState = {
  /** Oldest first, at most 250. */
  messages: [] as LiveMessage[],
  cursor: 0,
  selectedThreadKey: LIVE_THREAD_ALL,
  selectedDirectTarget: null as { id: string; name: string } | null,
  lastPreviewMessageId: null as string | null,
  previewTimer: undefined as ReturnType<typeof setTimeout> | undefined,
  /** The thread the preview card opens. */
  previewThreadKey: null as string | null,
};

export function loadMessagesState(): void {
  messagesState.messages = liveReadHistory(readStored(LIVE_MESSAGES_CACHE_KEY));
  messagesState.cursor = liveReadCursor(readStored(LIVE_MESSAGE_CURSOR_KEY));
  messagesState.selectedThreadKey = readStored(LIVE_THREAD_KEY) || LIVE_THREAD_ALL;
  messagesState.lastPreviewMessageId = readStored(LIVE_LAST_PREVIEW_KEY);
}

export function persistMessagesState(): void {
  writeStored(LIVE_MESSAGES_CACHE_KEY, JSON.stringify(messagesState.messages));
  writeStored(LIVE_MESSAGE_CURSOR_KEY, String(messagesState.cursor));
  writeStored(LIVE_THREAD_KEY, messagesState.selectedThreadKey);
  writeStored(LIVE_LAST_PREVIEW_KEY, messagesState.lastPreviewMessageId ?? '');
  writeStored(LIVE_STATUS_CODE_KEY, liveState.myStatusCode);
}
