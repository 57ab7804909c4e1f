// The set selector's buttons: new, show/hide, rename, delete, and choosing the active set.
import { createWaypointSet, removeWaypointSetRecord, renameWaypointSetRecord, setActiveSet, setWaypointSetVisibility } from '../model';
import { vmdConfirmDanger, vmdPrompt } from '../shell/dialog';
import { readSettingsValues } from '../shell/settings-window';
import { showToast } from '../shell/toast';
import { hideWaypoint, showWaypoint } from './markers';
import { targetSet, updateSetSelector, updateWptTable } from './table';
import { deleteSetQuestion } from './table-rules';

export async function promptNewSet(): Promise<void> {
  const answer = await vmdPrompt('Название нового набора:');
  const name = answer?.trim();
  if (!name) return;
  const set = createWaypointSet(name);
  updateWptTable();
  showToast(`Создан набор "${set.name}"`);
}

export function toggleSetVisibility(id?: unknown): void {
  const set = targetSet(id);
  if (!set) return;
  const visible = !set.visible;
  setWaypointSetVisibility(set.id, visible);
  const settings = visible ? readSettingsValues() : undefined;
  for (const wp of set.waypoints) {
    if (visible) showWaypoint(wp, settings);
    else hideWaypoint(wp);
  }
  updateSetSelector();
  showToast(`Набор "${set.name}" ${visible ? 'показан' : 'скрыт'}`);
}

export async function renameWaypointSet(id?: unknown): Promise<void> {
  const set = targetSet(id);
  if (!set) return;
  const answer = await vmdPrompt('Название набора:', set.name);
  if (answer === null) return;
  renameWaypointSetRecord(set.id, answer);
  updateSetSelector();
}

export async function deleteWaypointSet(id?: unknown): Promise<void> {
  const set = targetSet(id);
  if (!set) return;
  if (!(await vmdConfirmDanger(deleteSetQuestion(set)))) return;
  const name = set.name;
  if (removeWaypointSetRecord(set.id) === null) return;
  updateWptTable();
  showToast(`Набор "${name}" удалён`);
}

export function onSetSelectChange(value: unknown): void {
  const id = Number(value);
  if (Number.isInteger(id)) setActiveSet(id);
  updateWptTable();
}
