// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

type Model = typeof import('./index');
let m: Model;

const NOW = '2026-03-01T10:15:30.000Z';

beforeEach(async () => {
  vi.resetModules();
  vi.useFakeTimers();
  vi.setSystemTime(new Date(NOW));
  m = await import('./index');
  m.installModelUndoHandlers();
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('normalizeIso', () => {
  it.each([
    ['2024-05-01', '2024-05-01T00:00:00.000Z'],
    ['2024-05-01T12:00:00+03:00', '2024-05-01T09:00:00.000Z'],
    ['2026-03-01T10:15:30Z', '2026-03-01T10:15:30.000Z'],
    [0, '1970-01-01T00:00:00.000Z'],
    ['', null],
    ['   ', null],
    [null, null],
    [undefined, null],
    ['not a date', null],
    [{}, null],
  ])('%j → %j', (value, expected) => {
    expect(m.normalizeIso(value)).toBe(expected);
  });

  it('returns the fallback for empty and unparseable values only', () => {
    expect(m.normalizeIso('', 'fb')).toBe('fb');
    expect(m.normalizeIso('garbage', 'fb')).toBe('fb');
    expect(m.normalizeIso('2024-05-01', 'fb')).toBe('2024-05-01T00:00:00.000Z');
  });
});

describe('makeEntityId', () => {
  it('joins prefix, base-36 time and random part', () => {
    const id = m.makeEntityId('wp');
    expect(id).toMatch(/^wp-[0-9a-z]+-[0-9a-z]{0,8}$/);
    expect(id.split('-')[1]).toBe(Date.parse(NOW).toString(36));
  });

  it('ids of the same millisecond share the time part and differ in the random part', () => {
    const a = m.makeEntityId('gpx');
    const b = m.makeEntityId('gpx');
    expect(a.split('-')[1]).toBe(b.split('-')[1]);
    expect(a.split('-')[2]).not.toBe(b.split('-')[2]);
  });
});

describe('metadata completion and touching', () => {
  it('completes createdAt 2024-05-01 without updatedAt, then touches', () => {
    const wp: Record<string, unknown> = { createdAt: '2024-05-01', source: 'android', syncedAt: '2025-01-01T00:00:00.000Z' };
    m.ensureWaypointMeta(wp);
    expect(wp).toMatchObject({
      createdAt: '2024-05-01T00:00:00.000Z',
      updatedAt: '2024-05-01T00:00:00.000Z',
      source: 'android',
      syncedAt: '2025-01-01T00:00:00.000Z',
    });
    expect(wp.id).toMatch(/^wp-/);

    vi.setSystemTime(new Date('2026-04-02T08:00:00.000Z'));
    m.ensureWaypointMeta(wp, { touch: true });
    expect(wp).toMatchObject({
      createdAt: '2024-05-01T00:00:00.000Z',
      updatedAt: '2026-04-02T08:00:00.000Z',
      source: 'desktop',
      syncedAt: null,
    });
  });

  it.each([
    ['no dates', {}, { createdAt: NOW, updatedAt: NOW }],
    ['only updatedAt', { updatedAt: '2024-06-01' }, { createdAt: '2024-06-01T00:00:00.000Z', updatedAt: '2024-06-01T00:00:00.000Z' }],
    ['garbage dates', { createdAt: 'x', updatedAt: 'y' }, { createdAt: NOW, updatedAt: NOW }],
    ['both', { createdAt: '2024-01-01', updatedAt: '2024-02-01' }, { createdAt: '2024-01-01T00:00:00.000Z', updatedAt: '2024-02-01T00:00:00.000Z' }],
  ])('dates: %s', (_label, input, expected) => {
    expect(m.ensureTrackMeta({ id: 1, ...input })).toMatchObject(expected);
  });

  it('keeps a present null syncedAt, adds a missing one as null, fills an empty source', () => {
    const present = m.ensureRouteMeta({ id: 2, syncedAt: null, source: '' });
    expect(present.syncedAt).toBeNull();
    expect(present.source).toBe('desktop');
    const missing: Record<string, unknown> = { id: 3 };
    m.ensureRouteMeta(missing);
    expect('syncedAt' in missing && missing.syncedAt === null).toBe(true);
  });

  it('keeps an existing id and issues a missing one', () => {
    expect(m.ensureWaypointMeta({ id: 'wp-keep-1' }).id).toBe('wp-keep-1');
    expect(m.ensureWaypointMeta({ id: '' }).id).toMatch(/^wp-/);
    expect(m.trackIdCounter).toBe(1);
    expect(m.ensureTrackMeta({ id: 'x' }).id).toBe(1);
    expect(m.ensureTrackMeta({ id: 7 }).id).toBe(7);
    expect(m.ensureTrackMeta({}).id).toBe(2);
    expect(m.trackIdCounter).toBe(3);
    expect(m.ensureRouteMeta({ id: 1.5 }).id).toBe(1);
  });

  it('dates a stored GPX document from its import time and back', () => {
    const a = m.ensureImportedGpxMeta({ importedAt: '2024-03-03T03:03:03Z' });
    expect(a).toMatchObject({ createdAt: '2024-03-03T03:03:03.000Z', updatedAt: '2024-03-03T03:03:03.000Z', importedAt: '2024-03-03T03:03:03Z' });
    expect(a.id).toMatch(/^gpx-/);
    const b = m.ensureImportedGpxMeta({ createdAt: '2024-01-01' });
    expect(b.importedAt).toBe('2024-01-01T00:00:00.000Z');
    const c = m.ensureImportedGpxMeta({ updatedAt: '2024-02-02' });
    expect(c.createdAt).toBe('2024-02-02T00:00:00.000Z');
    expect(m.ensureImportedGpxMeta({}).createdAt).toBe(NOW);
  });

  it('touch forms mark tracks and routes as edited here', () => {
    const t = m.makeTrackRecord([{ lat: 1, lng: 1 }, { lat: 2, lng: 2 }], 'T', {
      createdAt: '2024-01-01',
      source: 'android',
      syncedAt: '2024-01-02T00:00:00.000Z',
    });
    expect(t).toMatchObject({ source: 'android', syncedAt: '2024-01-02T00:00:00.000Z', updatedAt: '2024-01-01T00:00:00.000Z' });
    m.touchTrack(t);
    expect(t).toMatchObject({ source: 'desktop', syncedAt: null, updatedAt: NOW, createdAt: '2024-01-01T00:00:00.000Z' });
    const r = m.makeRouteRecord([{ lat: 1, lng: 1 }], 'R', null, { source: 'ruler', syncedAt: NOW });
    m.touchRoute(r);
    expect(r).toMatchObject({ source: 'desktop', syncedAt: null });
  });

  it('leaves a missing record alone', () => {
    expect(m.ensureWaypointMeta(null as unknown as object)).toBeNull();
    expect(m.ensureTrackMeta(undefined as unknown as object)).toBeUndefined();
  });
});
