import { describe, expect, it } from 'vitest';
import type { Waypoint, WaypointData } from '../model';
import {
  applyBulkChange,
  bulkEditChange,
  checkedIndices,
  clearQuestion,
  coordinatesText,
  deleteSetQuestion,
  filterWaypoints,
  readRadiusField,
  setOptionLabel,
  sourceWord,
  syncTooltip,
} from './table-rules';

function wp(num: number, name: string, desc = '', extra: Partial<WaypointData> = {}): Waypoint {
  const data: WaypointData = {
    id: `wp-${num}`,
    name,
    desc,
    icon: '⬤',
    color: '#df7a4a',
    radius: 30,
    lat: 55.75,
    lng: 37.6,
    num,
    createdAt: '2024-05-01T00:00:00.000Z',
    updatedAt: '2024-05-01T00:00:00.000Z',
    source: 'desktop',
    syncedAt: null,
    ...extra,
  };
  return { wpData: data, setId: 1, view: {} };
}

describe('table search', () => {
  const list = [wp(1, 'КП1'), wp(2, 'лагерь', 'у кп 3'), wp(3, 'Брод'), wp(4, 'skp', ''), wp(5, 'Финиш', 'после КП')];

  it('keeps rows whose name or description contains the text in any case', () => {
    expect(filterWaypoints(list, 'кп').map((w) => w.wpData.num)).toEqual([1, 2, 5]);
    expect(filterWaypoints(list, '  КП ').map((w) => w.wpData.num)).toEqual([1, 2, 5]);
    expect(filterWaypoints(list, 'KP').map((w) => w.wpData.num)).toEqual([4]);
  });

  it('an empty or blank search keeps every row in order', () => {
    expect(filterWaypoints(list, '').map((w) => w.wpData.num)).toEqual([1, 2, 3, 4, 5]);
    expect(filterWaypoints(list, '   ')).toHaveLength(5);
    expect(filterWaypoints(list, undefined)).toHaveLength(5);
  });

  it('markup in the search is only text to look for', () => {
    const tricky = [wp(1, '<b>x</b>'), wp(2, 'b')];
    expect(filterWaypoints(tricky, '<b>').map((w) => w.wpData.num)).toEqual([1]);
  });
});

describe('labels', () => {
  it('set selector entries show the count and the hidden mark', () => {
    const members = [wp(1, 'a'), wp(2, 'b')];
    expect(setOptionLabel({ name: 'Набор 1', visible: true, waypoints: members })).toBe('Набор 1 (2)');
    expect(setOptionLabel({ name: 'Лес', visible: false, waypoints: [] })).toBe('Лес (0) [скрыт]');
  });

  it('coordinates in degrees and minutes with hemispheres', () => {
    expect(coordinatesText({ lat: 55.75, lng: 37.6 })).toBe("55°45.000'N 37°36.000'E");
    expect(coordinatesText({ lat: -0.5, lng: -37.5 })).toBe("0°30.000'S 37°30.000'W");
  });

  it('the cloud tooltip names the syncing side and the time', () => {
    const fmt = (iso: string) => `<${iso}>`;
    expect(syncTooltip({ syncedAt: null, source: 'android' }, fmt)).toBeNull();
    expect(syncTooltip({ syncedAt: '2024-05-01T10:00:00.000Z', source: 'android' }, fmt)).toBe('Синхр. с Android · <2024-05-01T10:00:00.000Z>');
    expect(syncTooltip({ syncedAt: '2024-05-01T10:00:00.000Z', source: 'sync' }, fmt)).toBe('Синхр. с desktop · <2024-05-01T10:00:00.000Z>');
  });

  it('the source word shows for everything not made here', () => {
    expect(sourceWord({ source: 'desktop' })).toBeNull();
    expect(sourceWord({ source: 'android' })).toBe('android');
    expect(sourceWord({ source: '' })).toBeNull();
  });

  it('question texts', () => {
    const twelve = Array.from({ length: 12 }, (_, i) => wp(i + 1, `p${i}`));
    expect(deleteSetQuestion({ name: 'Маршрут А', waypoints: twelve })).toBe('Удалить набор "Маршрут А" и все его 12 точек?');
    expect(clearQuestion(3, { name: 'Набор 1' })).toBe('Удалить 3 точек из набора "Набор 1"?');
    expect(clearQuestion(3, null)).toBe('Удалить 3 точек?');
  });
});

describe('typed radius', () => {
  it.each([
    ['40', 40],
    ['12.7', 12],
    ['1e3', 1000],
    ['-5', 0],
    ['-0.5', 0],
    ['', 0],
    ['  ', 0],
    ['abc', 0],
    ['15м', 15],
    [undefined, 0],
  ])('%j → %d', (text, expected) => {
    expect(readRadiusField(text)).toBe(expected);
  });
});

describe('bulk edit', () => {
  const base = { radiusText: '', colorApply: false, color: '#4a8adf', icon: '' };

  it('changes only what was asked for', () => {
    expect(bulkEditChange(base)).toEqual({});
    expect(bulkEditChange({ ...base, radiusText: '75' })).toEqual({ radius: 75 });
    expect(bulkEditChange({ ...base, colorApply: true })).toEqual({ color: '#4a8adf' });
    expect(bulkEditChange({ ...base, icon: '⛺' })).toEqual({ icon: '⛺' });
  });

  it('a negative or unreadable radius becomes 0, which removes the circle', () => {
    expect(bulkEditChange({ ...base, radiusText: '-5' })).toEqual({ radius: 0 });
    expect(bulkEditChange({ ...base, radiusText: 'x' })).toEqual({ radius: 0 });
  });

  it('applies the change and leaves the rest of the record', () => {
    const w = wp(1, 'a', 'd', { radius: 30, color: '#111111', icon: '★' });
    applyBulkChange(w.wpData, { radius: 0, icon: '⛺' });
    expect([w.wpData.radius, w.wpData.color, w.wpData.icon, w.wpData.name]).toEqual([0, '#111111', '⛺', 'a']);
  });

  it('checked rows: valid list positions only, each once', () => {
    expect(checkedIndices(['2', '0', '2', '7', '-1', 'x', '1.5'], 5)).toEqual([2, 0]);
  });
});
