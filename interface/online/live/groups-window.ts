// The group manager window: the saved groups on the left, the editor on the right. The editor
// is redrawn after every device poll; while the same form stays, what the user typed and ticked
// stays too.
import { element } from '../../shell/element';
import { findGroup, LIVE_DEFAULT_GROUP_COLOR, liveColorPalette, liveKnownDevices } from './groups';
import { liveState } from './state';

const $ = <T extends HTMLElement>(id: string) => document.getElementById(id) as T | null;

function renderGroupList(): void {
  const list = $('live-groups-list');
  if (!list) return;
  const groups = liveState.favoritesDoc.groups;
  if (groups.length === 0) {
    list.replaceChildren(element('div', 'live-empty', 'Групп пока нет'));
    return;
  }
  list.replaceChildren(
    ...groups.map((g) => {
      const row = element('div', 'live-group-row');
      row.dataset.group = g.id;
      const dot = element('span', 'live-group-dot');
      dot.style.background = g.color;
      const button = (text: string, onclick: string, extra = '') => {
        const b = element('button', `btn-secondary ${extra}`.trim(), text);
        b.type = 'button';
        b.setAttribute('onclick', onclick);
        return b;
      };
      row.append(
        dot,
        element('span', 'live-group-name', g.name),
        element('span', 'live-group-count', `${g.members.length} участников`),
        button('Показать', "app.liveHandleGroupChange(this.closest('.live-group-row').dataset.group)"),
        button('Изм.', "app.liveStartGroupEdit(this.closest('.live-group-row').dataset.group)"),
        button('✕', "app.liveDeleteGroup(this.closest('.live-group-row').dataset.group)", 'live-group-delete'),
      );
      return row;
    }),
  );
}

export function renderLiveGroupPalette(): void {
  const palette = $('live-group-palette');
  const field = $<HTMLInputElement>('live-group-color');
  if (!palette || !field) return;
  const current = field.value.trim().toUpperCase();
  palette.replaceChildren(
    ...liveColorPalette.map((color) => {
      const swatch = element('button', color === current ? 'live-swatch current' : 'live-swatch');
      swatch.type = 'button';
      swatch.style.background = color;
      swatch.title = color;
      swatch.dataset.color = color;
      swatch.setAttribute('onclick', 'app.livePickGroupColor(this.dataset.color)');
      return swatch;
    }),
  );
}

export function livePickGroupColor(color: string): void {
  const field = $<HTMLInputElement>('live-group-color');
  if (!field || typeof color !== 'string') return;
  field.value = color;
  renderLiveGroupPalette();
}

/** The member ids ticked in the editor. */
export function tickedMembers(): string[] {
  const box = $('live-group-members');
  if (!box) return [];
  return [...box.querySelectorAll<HTMLInputElement>('input[type=checkbox]:checked')].map((c) => c.value);
}

function renderEditor(): void {
  const editing = findGroup(liveState.favoritesDoc, liveState.editingGroupId);
  if (liveState.editingGroupId && !editing) liveState.editingGroupId = null;
  const formKey = liveState.editingGroupId ?? '';
  const sameForm = liveState.editorFormKey === formKey;
  const title = $('live-group-editor-title');
  if (title) title.textContent = editing ? 'Редактирование группы' : 'Новая группа';
  const name = $<HTMLInputElement>('live-group-name');
  const color = $<HTMLInputElement>('live-group-color');
  let ticks: Set<string>;
  if (sameForm) {
    ticks = new Set(tickedMembers());
  } else {
    if (name) name.value = editing?.name ?? '';
    if (color) color.value = editing?.color ?? LIVE_DEFAULT_GROUP_COLOR;
    ticks = new Set(editing?.members ?? []);
    liveState.editorFormKey = formKey;
  }
  renderLiveGroupPalette();
  const box = $('live-group-members');
  if (!box) return;
  const known = liveKnownDevices(liveState.devices, liveState.favoritesDoc, liveState.myDevices);
  if (known.length === 0) {
    box.replaceChildren(element('div', 'live-empty', 'Участники появятся после загрузки live-устройств'));
    return;
  }
  box.replaceChildren(
    ...known.map((d) => {
      const row = element('label', 'live-member-row');
      const check = element('input');
      check.type = 'checkbox';
      check.value = d.id;
      check.checked = ticks.has(d.id);
      row.append(check, element('span', 'live-member-name', d.name), element('span', 'live-member-side', d.online ? 'online' : d.id));
      return row;
    }),
  );
}

export function renderLiveGroupsManager(): void {
  renderGroupList();
  renderEditor();
}

/** Switches the editor to a group (or the new-group form) and loads its values. */
export function showGroupForm(id: string | null): void {
  liveState.editingGroupId = id;
  liveState.editorFormKey = undefined;
  renderEditor();
}

export function readGroupForm(): { name: string; color: string; members: string[] } {
  return {
    name: $<HTMLInputElement>('live-group-name')?.value ?? '',
    color: $<HTMLInputElement>('live-group-color')?.value ?? '',
    members: tickedMembers(),
  };
}
