// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Track } from '../model';

type Model = typeof import('../model');
type Tracks = typeof import('./index');
let model: Model;
let tracks: Tracks;
let shown: string[];

beforeEach(async () => {
  vi.resetModules();
  tracks = await import('./index');
  model = await import('../model');
  model.installModelUndoHandlers();
  shown = [];
  model.setUndoFeedback((text) => shown.push(text));
  // what the track layer does when a track is removed
  model.modelEvents.on('trackRemoved', (track) => tracks.forgetTrack(track));
});

const M = 180 / (Math.PI * 6_371_000);
const north = (metres: number) => ({ lat: 55 + metres * M, lng: 37 });
const OLD = '2024-01-01T00:00:00.000Z';
const SYNCED = '2024-01-02T00:00:00.000Z';

/** A finished, synced track with one time per point, as a file import leaves it. */
function imported(metres: number[], name = 'Утро'): Track {
  const track = model.makeTrackRecord(metres.map(north), name, {
    createdAt: OLD,
    updatedAt: OLD,
    source: 'android',
    syncedAt: SYNCED,
  });
  track.pointsData = metres.map((_, i) => ({ time: `2024-06-01T08:0${i}:00Z`, ele: 100 + i }));
  model.appendTrack(track);
  return track;
}

const lats = (track: Track) => track.points.map((p) => Math.round((p.lat - 55) / M));

describe('drawing a new track', () => {
  it('draws four points, finishes, and undo still takes the last point off', () => {
    const start = tracks.beginNewTrack();
    expect(start).toMatchObject({ ok: true, message: '✏ Рисование трека — кликайте на карту. Двойной клик — завершить' });
    const track = start.track!;
    expect(model.tracks).toEqual([track]);
    expect(track).toMatchObject({ name: 'Трек 1', color: '#df4a4a', width: 3, pointSize: 3, isNew: true, source: 'desktop', syncedAt: null });
    expect(tracks.selectedTrackId).toBe(track.id);
    expect(tracks.isTrackDrawing()).toBe(true);

    expect(tracks.appendDrawPoint(north(0)).firstPoint).toBe(true);
    expect(tracks.finishTrackDraw()).toMatchObject({ ok: false, message: '⚠ Нужно минимум 2 точки' });
    expect(tracks.isTrackDrawing()).toBe(true);
    for (const d of [1000, 2000, 3000]) expect(tracks.appendDrawPoint(north(d))).toMatchObject({ ok: true, firstPoint: false });
    expect(track.pointsData).toEqual([{}, {}, {}, {}]);
    expect(model.undoStack.map((e) => e.type)).toEqual(['addTrackPoint', 'addTrackPoint', 'addTrackPoint', 'addTrackPoint']);

    expect(tracks.finishTrackDraw()).toMatchObject({ ok: true, message: '✓ Трек сохранён: Трек 1 · 3.0 км' });
    expect(track.isNew).toBeUndefined();
    expect(tracks.isTrackToolBusy()).toBe(false);

    expect(model.undoLastAction()).toBe('↩ Отменено: точка трека');
    expect(lats(track)).toEqual([0, 1000, 2000]);
    expect(track.pointsData).toHaveLength(3);
  });

  it('refuses a second drawing while one is going on, and points outside a drawing', () => {
    tracks.beginNewTrack();
    expect(tracks.beginNewTrack()).toMatchObject({ ok: false, message: 'Сначала завершите текущее редактирование трека', track: null });
    expect(model.tracks).toHaveLength(1);
    tracks.cancelTrackDraw();
    expect(tracks.appendDrawPoint(north(0)).ok).toBe(false);
    expect(tracks.appendDrawPoint({ lat: NaN, lng: 0 }).ok).toBe(false);
  });

  it('cancelling a new drawing with one point removes the track and its selection', () => {
    const removed = vi.fn();
    model.modelEvents.on('trackRemoved', removed);
    const { track } = tracks.beginNewTrack();
    tracks.appendDrawPoint(north(0));
    const out = tracks.cancelTrackDraw();
    expect(out).toMatchObject({ ok: true, message: 'Рисование трека отменено', removed: track, restored: null });
    expect(model.tracks).toEqual([]);
    expect(tracks.selectedTrackId).toBeNull();
    expect(removed).toHaveBeenCalledWith(track);
  });
});

describe('continuing a track', () => {
  it('appends at the end; cancel restores points, data and metadata exactly', () => {
    const track = imported([0, 1000]);
    const before = structuredClone({ points: track.points, pointsData: track.pointsData });
    track.visible = false;
    tracks.selectTrackById(track.id);
    expect(tracks.beginContinueSelectedTrack()).toMatchObject({ ok: true, message: 'Продолжение трека: кликайте по карте для добавления новых точек' });
    tracks.appendDrawPoint(north(2000));
    expect(track.pointsData).toHaveLength(3);
    expect(track).toMatchObject({ source: 'desktop', syncedAt: null, visible: false });

    expect(tracks.cancelTrackDraw()).toMatchObject({ ok: true, removed: null, restored: track });
    expect({ points: track.points, pointsData: track.pointsData }).toEqual(before);
    expect(track).toMatchObject({ updatedAt: OLD, source: 'android', syncedAt: SYNCED });
    expect(model.tracks).toEqual([track]);
    expect(tracks.selectedTrackId).toBe(track.id);
  });

  it('does nothing without a selected track', () => {
    expect(tracks.beginContinueSelectedTrack()).toMatchObject({ ok: false, message: null });
    expect(tracks.beginSelectedTrackEdit()).toMatchObject({ ok: false, message: null });
    expect(tracks.reverseSelectedTrack()).toEqual({ ok: false, message: null });
  });
});

describe('editing a track', () => {
  function editing(metres: number[]): Track {
    const track = imported(metres);
    tracks.selectTrackById(track.id);
    tracks.beginSelectedTrackEdit();
    return track;
  }

  it('makes a hidden track visible and refuses other tools meanwhile', () => {
    const track = imported([0, 1000]);
    track.visible = false;
    tracks.selectTrackById(track.id);
    expect(tracks.beginSelectedTrackEdit()).toMatchObject({ ok: true, message: 'Режим редактирования трека включён', madeVisible: true });
    expect(track.visible).toBe(true);
    expect(tracks.beginNewTrack().message).toBe('Сначала завершите текущее редактирование трека');
    expect(tracks.toggleTrackVisible(track.id)).toMatchObject({ ok: false, message: 'Сначала завершите редактирование трека' });
    expect(tracks.trackLineClickAction(track)).toBe('insert');
  });

  it('inserts on the line with an undo entry, selecting the new point', () => {
    const track = editing([0, 1000, 2000]);
    const out = tracks.insertTrackPointOnLine(track, north(1500), 2);
    expect(out).toEqual({ ok: true, message: 'Точка вставлена в трек', index: 2 });
    expect(lats(track)).toEqual([0, 1000, 1500, 2000]);
    expect(track.pointsData[2]).toEqual({});
    expect(track.pointsData[3]).toMatchObject({ ele: 102 });
    expect(tracks.editSelectedPointIndex()).toBe(2);
    expect(model.undoLastAction()).toBe('↩ Отменено: геометрия трека');
    expect(lats(track)).toEqual([0, 1000, 2000]);
    // the selection is only kept while its index exists
    expect(tracks.editSelectedPointIndex()).toBe(2);
    tracks.selectEditPoint(track, 2);
    track.points.pop();
    expect(tracks.editSelectedPointIndex()).toBeNull();
  });

  it('inserting outside edit mode of that track is refused', () => {
    const other = imported([0, 500]);
    const track = editing([0, 1000]);
    expect(tracks.insertTrackPointOnLine(other, north(250), 1)).toMatchObject({ ok: false, message: 'Включите режим редактирования трека' });
    tracks.finishTrackEdit();
    expect(tracks.insertTrackPointOnLine(track, north(250), 1).ok).toBe(false);
    expect(track.points).toHaveLength(2);
    expect(model.undoStack).toHaveLength(0);
  });

  it.each([
    ['no selected point', null, false, 'Сначала выберите точку трека'],
    ['under the lock', 1, true, 'Включите режим редактирования трека'],
  ])('the panel delete refuses with %s', (_, selected, locked, message) => {
    editing([0, 1000, 2000]);
    if (selected !== null) tracks.selectEditPoint(tracks.currentTrackEdit!.track, selected);
    expect(tracks.deleteSelectedTrackPoint(locked)).toEqual({ ok: false, message });
    expect(tracks.currentTrackEdit!.track.points).toHaveLength(3);
  });

  it('deletes a point with its data; a 2-point track keeps both', () => {
    const track = editing([0, 1000, 2000]);
    expect(tracks.selectEditPoint(track, 1)).toEqual({ ok: true, message: 'Выбрана точка трека #2' });
    expect(tracks.deleteSelectedTrackPoint(false)).toEqual({ ok: true, message: 'Точка трека удалена' });
    expect(lats(track)).toEqual([0, 2000]);
    expect(track.pointsData.map((d) => d.ele)).toEqual([100, 102]);
    expect(tracks.editSelectedPointIndex()).toBeNull();
    expect(tracks.deleteTrackPoint(track, 0, false)).toEqual({ ok: false, message: 'В треке должно быть минимум 2 точки' });
    expect(tracks.deleteTrackPoint(track, 5, false)).toEqual({ ok: false, message: 'Точка трека уже недоступна' });
  });

  it('a point of a track that is not under the tool cannot be deleted, dragged or split', () => {
    const idle = imported([0, 1000, 2000]);
    expect(tracks.deleteTrackPoint(idle, 1, false).message).toBe('Включите режим редактирования трека');
    expect(tracks.splitTrackAt(idle, 1, false).message).toBe('Включите режим редактирования трека');
    expect(tracks.beginTrackPointDrag(idle, 1, false)).toBeNull();
    expect(tracks.isTrackGeometryEditable(idle, false)).toBe(false);
  });

  it('a drag pushes the geometry from before it, only when the point moved', () => {
    const track = editing([0, 1000, 2000]);
    expect(tracks.beginTrackPointDrag(track, 1, true)).toBeNull();
    const before = tracks.beginTrackPointDrag(track, 1, false);
    expect(tracks.editSelectedPointIndex()).toBe(1);
    expect(tracks.endTrackPointDrag(track, before, false)).toBe(false);
    expect(model.undoStack).toHaveLength(0);

    const again = tracks.beginTrackPointDrag(track, 1, false);
    tracks.moveTrackPoint(track, 1, north(1200));
    tracks.moveTrackPoint(track, 1, north(1300));
    expect(tracks.endTrackPointDrag(track, again, true)).toBe(true);
    expect(lats(track)).toEqual([0, 1300, 2000]);
    expect(track.syncedAt).toBeNull();
    model.undoLastAction();
    expect(lats(track)).toEqual([0, 1000, 2000]);
    expect(track).toMatchObject({ updatedAt: OLD, source: 'android', syncedAt: SYNCED });
  });

  it('cancel puts back the geometry and metadata from the start; the undo entries stay', () => {
    const track = editing([0, 1000, 2000]);
    const before = structuredClone({ points: track.points, pointsData: track.pointsData });
    tracks.insertTrackPointOnLine(track, north(500), 1);
    tracks.deleteTrackPoint(track, 3, false);
    tracks.reverseTrack(track);
    expect(tracks.cancelTrackEdit()).toMatchObject({ ok: true, message: 'Редактирование трека отменено' });
    expect({ points: track.points, pointsData: track.pointsData }).toEqual(before);
    expect(track).toMatchObject({ updatedAt: OLD, source: 'android', syncedAt: SYNCED });
    // the edit's entries stay, and the cancel itself can be undone
    expect(model.undoStack.map((e) => e.type)).toEqual(['trackGeometry', 'trackGeometry', 'trackGeometry', 'cancelTrackTool']);
    expect(tracks.isTrackEditing()).toBe(false);
  });

  it('finishing needs 2 points and touches the track', () => {
    const track = editing([0, 1000]);
    track.points.pop();
    expect(tracks.finishTrackEdit()).toMatchObject({ ok: false, message: '⚠ В треке должно быть минимум 2 точки' });
    track.points.push(north(700));
    expect(tracks.finishTrackEdit()).toMatchObject({ ok: true, message: '✓ Изменения трека сохранены' });
    expect(track.source).toBe('desktop');
  });
});

describe('undoing a cancel', () => {
  const types = () => model.undoStack.map((e) => e.type);

  it('brings a new drawing back at its list position, drawing again with its points', () => {
    const resumed = vi.fn();
    tracks.installTrackToolUndo(resumed);
    const other = imported([0, 500]);
    const { track } = tracks.beginNewTrack();
    for (const d of [0, 1000, 2000]) tracks.appendDrawPoint(north(d));
    // a track imported meanwhile comes after the drawn one
    const later = imported([0, 700], 'Позже');
    tracks.cancelTrackDraw();
    expect(model.tracks).toEqual([other, later]);

    expect(model.undoLastAction()).toBe('↩ Рисование трека восстановлено');
    expect(model.tracks).toEqual([other, track, later]);
    expect(tracks.currentTrackDraw).toBe(track);
    expect(tracks.selectedTrackId).toBe(track!.id);
    expect(track!.isNew).toBe(true);
    expect(lats(track!)).toEqual([0, 1000, 2000]);
    expect(resumed).toHaveBeenCalledWith(track, 'draw');
    // the drawing's own entries work again, and it can be finished
    expect(model.undoLastAction()).toBe('↩ Отменено: точка трека');
    expect(lats(track!)).toEqual([0, 1000]);
    expect(tracks.finishTrackDraw().ok).toBe(true);
  });

  it('brings a continuation or an edit back; cancelling again still restores the original', () => {
    tracks.installTrackToolUndo();
    const track = imported([0, 1000]);
    const original = structuredClone({ points: track.points, pointsData: track.pointsData });
    tracks.selectTrackById(track.id);

    tracks.beginContinueSelectedTrack();
    tracks.appendDrawPoint(north(2000));
    tracks.cancelTrackDraw();
    expect(model.undoLastAction()).toBe('↩ Продолжение трека восстановлено');
    expect(tracks.currentTrackDraw).toBe(track);
    expect(lats(track)).toEqual([0, 1000, 2000]);
    tracks.cancelTrackDraw();
    expect({ points: track.points, pointsData: track.pointsData }).toEqual(original);
    expect(track).toMatchObject({ updatedAt: OLD, source: 'android', syncedAt: SYNCED });

    tracks.beginSelectedTrackEdit();
    tracks.insertTrackPointOnLine(track, north(500), 1);
    tracks.cancelTrackEdit();
    expect(model.undoLastAction()).toBe('↩ Редактирование трека восстановлено');
    expect(tracks.currentTrackEdit).toMatchObject({ track, selectedPointIdx: null });
    expect(lats(track)).toEqual([0, 500, 1000]);
    tracks.cancelTrackEdit();
    expect({ points: track.points, pointsData: track.pointsData }).toEqual(original);
  });

  it('a cancel that throws nothing away leaves no entry', () => {
    tracks.installTrackToolUndo();
    tracks.beginNewTrack();
    tracks.cancelTrackDraw();
    const track = imported([0, 1000]);
    tracks.selectTrackById(track.id);
    tracks.beginContinueSelectedTrack();
    tracks.cancelTrackDraw();
    tracks.beginSelectedTrackEdit();
    tracks.cancelTrackEdit();
    expect(types()).toEqual([]);
  });

  it('waits on the stack while another track tool is busy; a track whose id was taken drops it', () => {
    tracks.installTrackToolUndo();
    const { track } = tracks.beginNewTrack();
    tracks.appendDrawPoint(north(0));
    tracks.cancelTrackDraw();
    tracks.beginNewTrack();
    expect(model.undoLastAction()).toBe('Сначала завершите текущее редактирование трека');
    expect(types()).toEqual(['addTrackPoint', 'cancelTrackTool']);
    tracks.cancelTrackDraw();
    expect(model.undoLastAction()).toBe('↩ Рисование трека восстановлено');
    expect(tracks.currentTrackDraw).toBe(track);

    tracks.cancelTrackDraw();
    // data replaced meanwhile: another track carries the id now
    model.appendTrack(model.makeTrackRecord([north(0), north(10)], 'Чужой', { id: track!.id }));
    expect(model.undoLastAction()).toBeNull();
    expect(tracks.isTrackDrawing()).toBe(false);
    expect(model.tracks.map((x) => x.name)).toEqual(['Чужой']);
  });

  it('a restored track keeps its id reserved', () => {
    tracks.installTrackToolUndo();
    const { track } = tracks.beginNewTrack();
    tracks.appendDrawPoint(north(0));
    tracks.cancelTrackDraw();
    // a snapshot replaced the data and restarted the counters
    model.clearDataForSnapshot();
    expect(model.undoLastAction()).toBe('↩ Рисование трека восстановлено');
    tracks.appendDrawPoint(north(10));
    tracks.finishTrackDraw();
    expect(tracks.beginNewTrack().track!.id).toBe(track!.id + 1);
  });
});

describe('splitting', () => {
  it('a 3-point track at its middle becomes two 2-point tracks; undo restores it at its list position', () => {
    const first = imported([0, 10], 'Первый');
    const track = imported([0, 1000, 2000], 'Утро');
    const last = imported([0, 10], 'Последний');
    track.color = '#123456';
    track.width = 5;
    track.pointSize = 0;
    const before = structuredClone({ points: track.points, pointsData: track.pointsData });
    tracks.selectTrackById(track.id);
    tracks.beginSelectedTrackEdit();
    tracks.selectEditPoint(track, 1);

    const out = tracks.splitSelectedTrackPoint(false);
    expect(out.message).toBe('Трек разбит на "Утро (1)" и "Утро (2)"');
    const [a, b] = out.parts!;
    expect(model.tracks).toEqual([first, last, a, b]);
    expect(lats(a)).toEqual([0, 1000]);
    expect(lats(b)).toEqual([1000, 2000]);
    expect(a.pointsData.map((d) => d.ele)).toEqual([100, 101]);
    expect(b.pointsData.map((d) => d.ele)).toEqual([101, 102]);
    for (const part of [a, b]) expect(part).toMatchObject({ color: '#123456', width: 5, pointSize: 0, visible: true, source: 'desktop' });
    expect(new Set([a.id, b.id, track.id]).size).toBe(3);
    expect(tracks.isTrackToolBusy()).toBe(false);
    expect(tracks.selectedTrackId).toBe(a.id);

    expect(model.undoLastAction()).toBe('↩ Отменено: разбиение трека');
    expect(model.tracks).toEqual([first, track, last]);
    expect({ points: track.points, pointsData: track.pointsData }).toEqual(before);
  });

  it('refuses the first and last point and an unselected split', () => {
    const track = imported([0, 1000, 2000]);
    tracks.selectTrackById(track.id);
    tracks.beginSelectedTrackEdit();
    expect(tracks.splitSelectedTrackPoint(false).message).toBe('Сначала выберите среднюю точку трека');
    expect(tracks.splitTrackAt(track, 0, false).message).toBe('Выберите среднюю точку — не первую и не последнюю');
    expect(tracks.splitTrackAt(track, 2, false).message).toBe('Выберите среднюю точку — не первую и не последнюю');
    expect(tracks.splitTrackAt(track, 1, true).message).toBe('Включите режим редактирования трека');
    expect(model.tracks).toEqual([track]);
  });

  it('splitting a track still being drawn ends the drawing; its undo brings back an ordinary track', () => {
    const { track } = tracks.beginNewTrack();
    for (const d of [0, 1000, 2000]) tracks.appendDrawPoint(north(d));
    const out = tracks.splitTrackAt(track!, 1, false);
    expect(out.ok).toBe(true);
    expect(tracks.isTrackDrawing()).toBe(false);
    model.undoLastAction();
    expect(model.tracks).toEqual([track]);
    expect(track!.isNew).toBeUndefined();
  });

  it('undoing a split while one part is edited drops that edit', () => {
    const track = imported([0, 1000, 2000]);
    tracks.selectTrackById(track.id);
    tracks.beginSelectedTrackEdit();
    const { parts } = tracks.splitTrackAt(track, 1, false);
    tracks.selectTrackById(parts![1].id);
    tracks.beginSelectedTrackEdit();
    model.undoLastAction();
    expect(tracks.isTrackEditing()).toBe(false);
    expect(tracks.selectedTrackId).toBeNull();
  });
});

describe('reverse, visibility, properties, deletion', () => {
  it('reverse keeps each time with its point and works under the lock in any mode', () => {
    const track = imported([0, 1000, 2000]);
    tracks.selectTrackById(track.id);
    expect(tracks.reverseSelectedTrack()).toEqual({ ok: true, message: 'Трек развёрнут' });
    expect(lats(track)).toEqual([2000, 1000, 0]);
    expect(track.pointsData.map((d) => d.time)).toEqual(['2024-06-01T08:02:00Z', '2024-06-01T08:01:00Z', '2024-06-01T08:00:00Z']);
    model.undoLastAction();
    expect(lats(track)).toEqual([0, 1000, 2000]);
    track.points.pop();
    track.points.pop();
    expect(tracks.reverseTrack(track)).toEqual({ ok: false, message: null });
  });

  it('the edit selection follows its point through a reverse', () => {
    const track = imported([0, 1000, 2000, 3000]);
    tracks.selectTrackById(track.id);
    tracks.beginSelectedTrackEdit();
    tracks.selectEditPoint(track, 1);
    tracks.reverseTrack(track);
    expect(tracks.editSelectedPointIndex()).toBe(2);
  });

  it('visibility flips without touching', () => {
    const track = imported([0, 1000]);
    expect(tracks.toggleTrackVisible(track.id)).toMatchObject({ ok: true, message: null });
    expect(track).toMatchObject({ visible: false, updatedAt: OLD, syncedAt: SYNCED });
    tracks.toggleTrackVisible(track.id);
    expect(track.visible).toBe(true);
    expect(tracks.toggleTrackVisible(999).ok).toBe(false);
  });

  it('applies properties within the slider ranges; an empty name keeps the old one', () => {
    const track = imported([0, 1000]);
    expect(tracks.applyTrackProps(track, { name: '  ', color: '#00ff00', width: '12', pointSize: '0' })).toEqual({
      ok: true,
      message: '✓ Свойства обновлены',
    });
    expect(track).toMatchObject({ name: 'Утро', color: '#00ff00', width: 8, pointSize: 0, source: 'desktop', syncedAt: null });
    tracks.applyTrackProps(track, { name: ' Вечер ', color: 'red"><b>', width: 'x', pointSize: -3 });
    expect(track).toMatchObject({ name: 'Вечер', color: '#00ff00', width: 8, pointSize: 0 });
    expect(tracks.renameTrack(track.id, '  ')).toEqual({ ok: true, message: 'Трек переименован: Вечер' });
    expect(tracks.renameTrack(track.id, ' Ночь ').message).toBe('Трек переименован: Ночь');
    expect(tracks.renameTrack(42, 'x').ok).toBe(false);
  });

  it('centres on the points, not on an empty track', () => {
    const track = imported([0, 1000]);
    expect(tracks.centerTrack(track)).toEqual({ fit: model.fitToLatLngs(track.points), message: 'Переход к треку: Утро' });
    track.points = [];
    expect(tracks.centerTrack(track)).toBeNull();
  });

  it('deleting the edited, selected track ends the edit and clears the selection', () => {
    const track = imported([0, 1000]);
    tracks.selectTrackById(track.id);
    tracks.beginSelectedTrackEdit();
    expect(tracks.deleteTrackById(track.id)).toEqual({ ok: true, message: 'Трек удалён', endedTool: true, wasSelected: true });
    expect(model.tracks).toEqual([]);
    expect(tracks.isTrackEditing()).toBe(false);
    expect(tracks.deleteTrackById(track.id).ok).toBe(false);
    expect(tracks.trackPointAvailable(track, 0)).toBe(false);
  });
});
