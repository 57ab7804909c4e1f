// Drawing the messages window: the thread choice, the bubbles and the attachment list. Every
// text from the server goes in as text.
import { element } from '../../shell/element';
import { liveStatusInfo } from '../live/statuses';
import { liveAttachmentTypeLabel, liveFormatBytes, liveMessageTime, type LiveMessage, type ThreadOption } from './rules';

export function drawThreadSelect(options: readonly ThreadOption[], selected: string): void {
  const select = document.getElementById('live-thread-select') as HTMLSelectElement | null;
  if (!select) return;
  select.replaceChildren(
    ...options.map((o) => {
      const option = element('option', undefined, o.label);
      option.value = o.key;
      return option;
    }),
  );
  select.value = selected;
}

export function drawBadge(unread: number): void {
  const badge = document.getElementById('live-messages-badge');
  if (!badge) return;
  badge.textContent = unread > 0 ? String(unread) : '';
  badge.hidden = unread === 0;
}

function importButton(m: LiveMessage, label: string): HTMLButtonElement {
  const button = element('button', 'btn-secondary live-import-btn', label);
  button.type = 'button';
  button.dataset.message = m.messageId;
  button.disabled = !m.attachment?.remoteId;
  button.setAttribute('onclick', 'app.liveImportMessageAttachment(this.dataset.message)');
  return button;
}

function attachmentDetail(m: LiveMessage): string {
  const a = m.attachment;
  const parts = [liveAttachmentTypeLabel(a?.type)];
  if (a && a.sizeBytes > 0) parts.push(liveFormatBytes(a.sizeBytes));
  if (a?.remoteId) parts.push('доступно');
  return parts.join(' · ');
}

function bubble(m: LiveMessage): HTMLElement {
  const el = element('div', m.incoming ? 'live-bubble' : 'live-bubble own');
  el.dataset.message = m.messageId;
  if (m.incoming && m.scope === 'group') el.append(element('div', 'live-bubble-head', `${liveStatusInfo(m.senderStatusCode).emoji} ${m.senderName}`));
  if (m.kind === 'attachment' || m.attachment) {
    const preview = m.attachment?.previewText || m.text || m.attachment?.name || 'Вложение';
    el.append(element('div', 'live-bubble-preview', preview), element('div', 'live-bubble-detail', attachmentDetail(m)));
    if (m.text && m.text !== preview) el.append(element('div', 'live-bubble-text', m.text));
    el.append(importButton(m, 'Импортировать'));
  } else {
    el.append(element('div', 'live-bubble-text', m.text));
  }
  const failed = !m.incoming && m.delivery === 'failed';
  el.append(element('div', failed ? 'live-bubble-foot failed' : 'live-bubble-foot', liveMessageTime(m.sentAt) + (failed ? ' · ошибка' : '')));
  return el;
}

export function drawMessages(thread: readonly LiveMessage[]): void {
  const status = document.getElementById('live-messages-status');
  const attachments = thread.filter((m) => m.attachment).length;
  if (status) status.textContent = thread.length ? `Сообщений: ${thread.length} · вложений: ${attachments}` : 'История пока пуста';
  const list = document.getElementById('live-messages-list');
  if (!list) return;
  if (thread.length === 0) list.replaceChildren(element('div', 'live-messages-status', 'Сообщений пока нет'));
  else list.replaceChildren(...thread.map(bubble));
  list.scrollTop = list.scrollHeight;
}

export function drawAttachments(thread: readonly LiveMessage[]): void {
  const withAttachment = thread.filter((m) => m.attachment).reverse();
  const status = document.getElementById('live-attachments-status');
  if (status) status.textContent = `Вложения треда: ${withAttachment.length}`;
  const list = document.getElementById('live-attachments-list');
  if (!list) return;
  if (withAttachment.length === 0) {
    list.replaceChildren(element('div', 'live-messages-status', 'Во вложениях пока пусто'));
    return;
  }
  list.replaceChildren(
    ...withAttachment.map((m) => {
      const row = element('div', 'live-attachment-row');
      const main = element('div', 'live-attachment-main');
      const a = m.attachment;
      main.append(element('div', undefined, a?.previewText || a?.name || 'Вложение'));
      const who = m.incoming ? m.senderName || 'Участник' : 'Вы';
      const facts = [liveAttachmentTypeLabel(a?.type), ...(a && a.sizeBytes > 0 ? [liveFormatBytes(a.sizeBytes)] : []), liveMessageTime(m.sentAt)];
      main.append(element('div', 'live-attachment-sub', `${who} · ${facts.join(' · ')}`));
      row.append(main, importButton(m, 'Импорт'));
      return row;
    }),
  );
}
