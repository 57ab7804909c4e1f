import { describe, expect, it } from 'vitest';
import { readLiveDevice, type LiveDevice } from './devices';
import {
  activeGroupAfterLoad,
  createEmptyLiveFavoritesDocument,
  documentAfterSave,
  documentWithGroup,
  documentWithoutGroup,
  filterDevicesByGroup,
  groupFromForm,
  liveKnownDevices,
  liveSlugifyGroupId,
  readFavoritesDocument,
  readFavoritesLimits,
  selectableGroupId,
  type LiveFavoritesDocument,
} from './groups';

const dev = (id: string, name = id): LiveDevice => readLiveDevice({ uniqueId: id, name, lat: 55, lon: 37 })!;
const doc = (groups: { id: string; members: string[] }[], extra: Partial<LiveFavoritesDocument> = {}) =>
  ({ ...createEmptyLiveFavoritesDocument(), groups: groups.map((g) => ({ name: g.id, color: '#FF6B00', updatedAt: null, ...g })), ...extra });

describe('the groups document', () => {
  it('reads a document defensively and refuses what is not an object', () => {
    for (const bad of [null, [], 'x', 3]) expect(readFavoritesDocument(bad)).toBeNull();
    const d = readFavoritesDocument({
      version: 4,
      groups: [null, { id: 'all' }, { id: 'g', name: '<b>x</b>', members: [' ab', 'AB', 7, null, 'cd'] }, { id: 'g' }, { name: 'no id' }],
    })!;
    expect(d.version).toBe(4);
    expect(d.activeGroupId).toBe('all');
    expect(d.groups).toEqual([{ id: 'g', name: '<b>x</b>', color: '#FF6B00', members: ['AB', '7', 'CD'], updatedAt: null }]);
    expect(readFavoritesDocument({ version: 'x' })!.version).toBe(0);
  });

  it('keeps the old limits unless the server sends usable ones', () => {
    const old = { maxGroups: 10, maxMembersPerGroup: 25 };
    expect(readFavoritesLimits(undefined, old)).toBe(old);
    expect(readFavoritesLimits({ maxGroups: 3, maxMembersPerGroup: 'x' }, old)).toEqual({ maxGroups: 3, maxMembersPerGroup: 25 });
  });

  it.each([
    ['self', 'self'],
    ['all', 'all'],
    ['g1', 'g1'],
    ['gone', 'g2'],
  ])('the active group %s after a load is %s', (active, expected) => {
    expect(activeGroupAfterLoad(active, doc([{ id: 'g1', members: [] }, { id: 'g2', members: [] }], { activeGroupId: 'g2' }))).toBe(expected);
  });

  it('falls back to all when the document names a group it lacks', () => {
    expect(activeGroupAfterLoad('gone', doc([], { activeGroupId: 'gone-too' }))).toBe('all');
    expect(selectableGroupId('gone', doc([]))).toBe('all');
  });

  it('filters devices by all, self, a group and an unknown id', () => {
    const devices = [dev('A'), dev('B'), dev('C'), readLiveDevice({ name: 'no id', lat: 1, lon: 1 })!];
    const d = doc([{ id: 'g', members: ['B', 'C', 'Z'] }]);
    const ids = (group: string) => filterDevicesByGroup(devices, group, d, new Set(['A'])).map((x) => x.id ?? x.name);
    expect(ids('all')).toEqual(['A', 'B', 'C', 'no id']);
    expect(ids('nope')).toEqual(['A', 'B', 'C', 'no id']);
    expect(ids('self')).toEqual(['A']);
    expect(ids('g')).toEqual(['B', 'C']);
  });
});

describe('group edits', () => {
  it('slugifies names with Cyrillic, ё and punctuation', () => {
    const zero = () => 0;
    expect(liveSlugifyGroupId('Ёлки Палки!', zero)).toBe('eлки-палки-0000');
    expect(liveSlugifyGroupId('  !!! ', zero)).toBe('group-0000');
    // cut after the trim, so a cut may end on a hyphen
    expect(liveSlugifyGroupId('A_b-C '.repeat(10), zero)).toBe('a_b-c-a_b-c-a_b-c-a_b-c--0000');
    expect(liveSlugifyGroupId('x', () => 0.999)).toMatch(/^x-[0-9a-z]{4}$/);
  });

  it('makes a group from the form or refuses an empty name', () => {
    expect(groupFromForm({ name: '  ', color: '', members: [] }, null, 't')).toEqual({ error: 'Введите название группы' });
    expect(groupFromForm({ name: ' Экипажи ', color: ' #abcdef ', members: ['a', 'A', 'b'] }, 'g-1', 't')).toEqual({
      id: 'g-1', name: 'Экипажи', color: '#ABCDEF', members: ['A', 'B'], updatedAt: 't',
    });
    expect(groupFromForm({ name: 'X', color: '', members: [] }, null, 't', () => 0)).toMatchObject({ id: 'x-0000', color: '#FF6B00' });
  });

  it('replaces a group in place, appends a new one, and deleting the active one makes "all" active', () => {
    const d = doc([{ id: 'a', members: [] }, { id: 'b', members: [] }]);
    const edited = documentWithGroup(d, { id: 'a', name: 'A2', color: '#000000', members: ['X'], updatedAt: null }, 'b');
    expect(edited.groups.map((g) => g.name)).toEqual(['A2', 'b']);
    expect(edited.activeGroupId).toBe('b');
    expect(documentWithGroup(d, { id: 'c', name: 'c', color: '', members: [], updatedAt: null }, 'all').groups).toHaveLength(3);
    expect(documentWithoutGroup(d, 'b', 'b')).toMatchObject({ activeGroupId: 'all', groups: [{ id: 'a' }] });
    expect(documentWithoutGroup(d, 'b', 'a').activeGroupId).toBe('a');
    expect(d.groups).toHaveLength(2);
  });

  it('takes the reply version after a save, else the sent one plus 1', () => {
    const sent = doc([], { version: 4 });
    expect(documentAfterSave(sent, { ok: true, version: 9, updatedAt: 'u' }, 'now')).toMatchObject({ version: 9, updatedAt: 'u' });
    expect(documentAfterSave(sent, { ok: true }, 'now')).toMatchObject({ version: 5, updatedAt: 'now' });
    expect(documentAfterSave(sent, 'junk', 'now').version).toBe(5);
  });

  it('knows current devices, group members and own devices, own ones overriding', () => {
    const known = liveKnownDevices([dev('A', 'Яша'), dev('B', 'Боря')], doc([{ id: 'g', members: ['B', 'M'] }]), [
      { id: 'A', name: 'Мой', online: false },
    ]);
    expect(known).toEqual([
      { id: 'B', name: 'Боря', online: true },
      { id: 'A', name: 'Мой', online: false },
      { id: 'M', name: 'M', online: false },
    ]);
  });
});
