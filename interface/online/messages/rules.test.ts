// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  LIVE_HISTORY_LIMIT,
  liveAttachmentFileName,
  liveFormatBytes,
  liveMarkThreadRead,
  liveMergeInto,
  liveNextCursor,
  liveNormalizeMessage,
  liveReadCursor,
  liveReadHistory,
  liveSelectedThreadAfter,
  liveSendTarget,
  liveThreadKeyForMessage,
  liveThreadOptions,
  liveUnreadCount,
  type LiveMessage,
} from './rules';

const NOW = 1_800_000_000_000;

function norm(raw: unknown): LiveMessage {
  const m = liveNormalizeMessage(raw, NOW);
  if (!m) throw new Error('dropped');
  return m;
}

describe('normalising raw messages', () => {
  it.each([
    [{ type: ' Group ', groupId: 'Crew-1', text: 'hi' }, 'group:crew-1', true],
    [{ direction: 'outgoing', targetUniqueId: 'ab12', text: 'hi' }, 'direct:AB12', false],
    [{ senderUniqueId: 'x9', targetUniqueId: 'ME', text: 'hi' }, 'direct:X9', true],
    [{ incoming: false, direction: 'incoming', peerUniqueId: 'p1', text: 'hi' }, 'direct:P1', false],
    [{ scope: 'direct', text: 'hi' }, 'direct:DIRECT', true],
    [{ scope: 'group', text: 'hi' }, 'group:group', true],
  ])('%j is filed under %s', (raw, key, incoming) => {
    const m = norm(raw);
    expect(liveThreadKeyForMessage(m)).toBe(key);
    expect(m.incoming).toBe(incoming);
  });

  it('takes the attachment preview as the text and drops messages with neither', () => {
    expect(norm({ attachment: { previewText: '📄 GPX: a', name: 'a' }, id: 's1' })).toMatchObject({ text: '📄 GPX: a', kind: 'attachment', messageId: 's1' });
    expect(norm({ attachment: { name: 'only-name' } }).text).toBe('only-name');
    for (const raw of [null, 'text', [1], { text: '   ' }, {}]) expect(liveNormalizeMessage(raw, NOW)).toBeNull();
  });

  it('keeps markup as text, cuts a 100,000-character text and reads the time fields in order', () => {
    const m = norm({ text: '<img src=x onerror=alert(1)>', createdAt: '2027-01-15T08:00:00Z', timestamp: 'junk' });
    expect(m.text).toBe('<img src=x onerror=alert(1)>');
    expect(m.sentAt).toBe(Date.parse('2027-01-15T08:00:00Z'));
    expect(norm({ text: 'x'.repeat(100_000) }).text.length).toBeLessThan(4100);
    expect(norm({ text: 'a', sentAt: -5 }).sentAt).toBe(NOW);
    expect(norm({ text: 'a', senderName: '  ' }).senderName).toBe('Участник');
  });
});

function raw(id: string, sentAt: number, extra: Record<string, unknown> = {}) {
  return { messageId: id, sentAt, scope: 'group', groupId: 'g1', senderName: 'Экипаж', text: `t${id}`, ...extra };
}

describe('merging into the history', () => {
  it('keeps the newest 250 sorted by time and reports only new incoming messages', () => {
    const first = liveMergeInto([], Array.from({ length: 260 }, (_, i) => raw(`m${i}`, NOW + (260 - i) * 1000)), NOW);
    expect(first.messages).toHaveLength(LIVE_HISTORY_LIMIT);
    expect(first.messages[0].messageId).toBe('m249');
    expect(first.messages.at(-1)?.messageId).toBe('m0');
    expect(first.fresh.map((m) => m.messageId)).not.toContain('m255');

    const again = liveMergeInto(first.messages, [raw('m0', NOW + 260_000), raw('new', NOW + 999_000), raw('own', NOW + 999_500, { direction: 'outgoing' })], NOW);
    expect(again.fresh.map((m) => m.messageId)).toEqual(['new']);
    expect(again.messages).toHaveLength(LIVE_HISTORY_LIMIT);
    expect(again.messages.filter((m) => m.messageId === 'm0')).toHaveLength(1);
  });

  it('stores a duplicate id once, its latest form, and a read message stays read', () => {
    const read = liveMarkThreadRead(liveMergeInto([], [raw('a', NOW)], NOW).messages, 'group:g1');
    expect(liveUnreadCount(read)).toBe(0);
    const merged = liveMergeInto(read, [raw('a', NOW, { text: 'second' }), raw('b', NOW + 1), raw('b', NOW + 1, { text: 'b2' })], NOW);
    expect(merged.messages.map((m) => [m.messageId, m.text, m.read])).toEqual([
      ['a', 'second', true],
      ['b', 'b2', false],
    ]);
    expect(merged.fresh.map((m) => m.messageId)).toEqual(['b']);
  });

  it('reads a damaged stored history as what still reads', () => {
    expect(liveReadHistory('{broken')).toEqual([]);
    expect(liveReadHistory(JSON.stringify([raw('a', NOW), 7, null, { text: '' }])).map((m) => m.messageId)).toEqual(['a']);
  });
});

describe('the inbox cursor', () => {
  it.each([
    [5, { cursor: 42 }, [], 42],
    [5, { cursor: -1 }, [{ sentAt: 9 }, { timestamp: '1970-01-01T00:00:00.004Z' }], 9],
    [50, {}, [{ sentAt: 9 }], 50],
    [0, { cursor: 'x' }, [{ createdAt: '1970-01-01T00:00:00.030Z' }, 'junk'], 30],
  ])('from %d with %j and %j moves to %d', (old, body, items, next) => {
    expect(liveNextCursor(old, body, items)).toBe(next);
  });

  it.each([
    [null, 0],
    ['17', 17],
    ['-3', 0],
    ['1e99', 0],
    ['99999999999999999999', 0],
    ['abc', 0],
  ])('stored %s reads as %d', (text, cursor) => {
    expect(liveReadCursor(text)).toBe(cursor);
  });
});

describe('threads and unread counts', () => {
  const history = liveMergeInto(
    [],
    [
      raw('g', NOW),
      raw('d1', NOW + 1, { scope: 'direct', senderUniqueId: 'crew-2', senderName: 'Имя с сервера' }),
      raw('d2', NOW + 2, { scope: 'direct', senderUniqueId: 'CREW-2' }),
      raw('att', NOW + 3, { groupId: 'g2', attachment: { name: 'kp', remoteId: 'sh1' } }),
    ],
    NOW,
  ).messages;

  it('lists all groups, every group, direct threads once each, the chosen direct target last, with marks', () => {
    const options = liveThreadOptions({
      messages: history,
      groups: [
        { id: 'G1', name: 'Первая' },
        { id: 'g2', name: 'Вторая' },
      ],
      currentDevices: [{ id: 'CREW-2', name: 'Экипаж 2' }],
      ownDevices: [],
      chosenDirect: { id: 'PHONE', name: 'Мой телефон' },
    });
    expect(options.map((o) => [o.key, o.label])).toEqual([
      ['group:all', '📣 Все групповые • 2 new • 📦 1'],
      ['group:g1', '👥 Первая • 1 new'],
      ['group:g2', '👥 Вторая • 1 new • 📦 1'],
      ['direct:CREW-2', '💬 Экипаж 2 • 2 new'],
      ['direct:PHONE', '💬 Мой телефон'],
    ]);
    expect(liveSelectedThreadAfter('direct:GONE', options, 'g2')).toBe('group:g2');
    expect(liveSelectedThreadAfter('direct:GONE', options, 'zzz')).toBe('group:all');
    expect(liveSelectedThreadAfter('direct:CREW-2', options, 'g2')).toBe('direct:CREW-2');
  });

  it('showing a thread clears its unread messages only', () => {
    const after = liveMarkThreadRead(history, 'direct:CREW-2');
    expect(liveUnreadCount(after)).toBe(2);
    expect(liveUnreadCount(after, 'direct:CREW-2')).toBe(0);
    expect(liveUnreadCount(liveMarkThreadRead(after, 'group:all'))).toBe(0);
  });

  it.each([
    ['group:all', { refusal: 'Выберите конкретную группу для отправки' }],
    ['group', { refusal: 'Выберите конкретную группу для отправки' }],
    ['group:g1', { scope: 'group', target: 'g1' }],
    ['direct:AB12', { scope: 'direct', target: 'AB12' }],
  ])('a send from %s goes to %j', (key, target) => {
    expect(liveSendTarget(key)).toEqual(target);
  });
});

describe('texts', () => {
  it.each([
    [0, '0 КБ'],
    [-1, '0 КБ'],
    [NaN, '0 КБ'],
    [512, '512 Б'],
    [10000, '9.8 КБ'],
    [100000, '98 КБ'],
    [1048576, '1.0 МБ'],
  ])('%d bytes read %s', (bytes, text) => {
    expect(liveFormatBytes(bytes)).toBe(text);
  });

  it('adds .gpx to an attachment name without an extension', () => {
    const m = norm({ text: 'x', attachment: { name: 'track1' } });
    expect(liveAttachmentFileName(m, 'sh1')).toBe('track1.gpx');
    expect(liveAttachmentFileName(norm({ text: 'x', attachment: { name: 'a.plt' } }), 'sh1')).toBe('a.plt');
  });
});
