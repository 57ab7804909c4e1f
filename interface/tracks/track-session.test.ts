// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Track } from '../model';

type Model = typeof import('../model');
type Tracks = typeof import('./index');
let m: Model;
let t: Tracks;
let shown: string[];

beforeEach(async () => {
  vi.resetModules();
  t = await import('./index');
  m = await import('../model');
  m.installModelUndoHandlers();
  shown = [];
  m.setUndoFeedback((text) => shown.push(text));
  // what the track layer does from its hook
  m.setViewHooks({ trackRemoved: (track) => t.forgetTrack(track) });
});

const M = 180 / (Math.PI * 6_371_000);
const north = (metres: number) => ({ lat: 55 + metres * M, lng: 37 });
const OLD = '2024-01-01T00:00:00.000Z';
const SYNCED = '2024-01-02T00:00:00.000Z';

/** A finished, synced track with one time per point, as a file import leaves it. */
function imported(metres: number[], name = 'Утро'): Track {
  const track = m.makeTrackRecord(metres.map(north), name, {
    createdAt: OLD,
    updatedAt: OLD,
    source: 'android',
    syncedAt: SYNCED,
  });
  track.pointsData = metres.map((_, i) => ({ time: `2024-06-01T08:0${i}:00Z`, ele: 100 + i }));
  m.appendTrack(track);
  return track;
}

const lats = (track: Track) => track.points.map((p) => Math.round((p.lat - 55) / M));

describe('drawing a new track', () => {
  it('draws four points, finishes, and undo still takes the last point off', () => {
    const start = t.beginNewTrack();
    expect(start).toMatchObject({ ok: true, message: '✏ Рисование трека — кликайте на карту. Двойной клик — завершить' });
    const track = start.track!;
    expect(m.tracks).toEqual([track]);
    expect(track).toMatchObject({ name: 'Трек 1', color: '#df4a4a', width: 3, pointSize: 3, isNew: true, source: 'desktop', syncedAt: null });
    expect(t.selectedTrackId).toBe(track.id);
    expect(t.isTrackDrawing()).toBe(true);

    expect(t.appendDrawPoint(north(0)).firstPoint).toBe(true);
    expect(t.finishTrackDraw()).toMatchObject({ ok: false, message: '⚠ Нужно минимум 2 точки' });
    expect(t.isTrackDrawing()).toBe(true);
    for (const d of [1000, 2000, 3000]) expect(t.appendDrawPoint(north(d))).toMatchObject({ ok: true, firstPoint: false });
    expect(track.pointsData).toEqual([{}, {}, {}, {}]);
    expect(m.undoStack.map((e) => e.type)).toEqual(['addTrackPoint', 'addTrackPoint', 'addTrackPoint', 'addTrackPoint']);

    expect(t.finishTrackDraw()).toMatchObject({ ok: true, message: '✓ Трек сохранён: Трек 1 · 3.0 км' });
    expect(track.isNew).toBeUndefined();
    expect(t.isTrackToolBusy()).toBe(false);

    expect(m.undoLastAction()).toBe('↩ Отменено: точка трека');
    expect(lats(track)).toEqual([0, 1000, 2000]);
    expect(track.pointsData).toHaveLength(3);
  });

  it('refuses a second drawing while one is going on, and points outside a drawing', () => {
    t.beginNewTrack();
    expect(t.beginNewTrack()).toMatchObject({ ok: false, message: 'Сначала завершите текущее редактирование трека', track: null });
    expect(m.tracks).toHaveLength(1);
    t.cancelTrackDraw();
    expect(t.appendDrawPoint(north(0)).ok).toBe(false);
    expect(t.appendDrawPoint({ lat: NaN, lng: 0 }).ok).toBe(false);
  });

  it('cancelling a new drawing with one point removes the track and its selection', () => {
    const removed = vi.fn();
    m.setViewHooks({ trackRemoved: removed });
    const { track } = t.beginNewTrack();
    t.appendDrawPoint(north(0));
    const out = t.cancelTrackDraw();
    expect(out).toMatchObject({ ok: true, message: 'Рисование трека отменено', removed: track, restored: null });
    expect(m.tracks).toEqual([]);
    expect(t.selectedTrackId).toBeNull();
    expect(removed).toHaveBeenCalledWith(track);
  });
});

describe('continuing a track', () => {
  it('appends at the end; cancel restores points, data and metadata exactly', () => {
    const track = imported([0, 1000]);
    const before = structuredClone({ points: track.points, pointsData: track.pointsData });
    track.visible = false;
    t.selectTrackById(track.id);
    expect(t.beginContinueSelectedTrack()).toMatchObject({ ok: true, message: 'Продолжение трека: кликайте по карте для добавления новых точек' });
    t.appendDrawPoint(north(2000));
    expect(track.pointsData).toHaveLength(3);
    expect(track).toMatchObject({ source: 'desktop', syncedAt: null, visible: false });

    expect(t.cancelTrackDraw()).toMatchObject({ ok: true, removed: null, restored: track });
    expect({ points: track.points, pointsData: track.pointsData }).toEqual(before);
    expect(track).toMatchObject({ updatedAt: OLD, source: 'android', syncedAt: SYNCED });
    expect(m.tracks).toEqual([track]);
    expect(t.selectedTrackId).toBe(track.id);
  });

  it('does nothing without a selected track', () => {
    expect(t.beginContinueSelectedTrack()).toMatchObject({ ok: false, message: null });
    expect(t.beginSelectedTrackEdit()).toMatchObject({ ok: false, message: null });
    expect(t.reverseSelectedTrack()).toEqual({ ok: false, message: null });
  });
});

describe('editing a track', () => {
  function editing(metres: number[]): Track {
    const track = imported(metres);
    t.selectTrackById(track.id);
    t.beginSelectedTrackEdit();
    return track;
  }

  it('makes a hidden track visible and refuses other tools meanwhile', () => {
    const track = imported([0, 1000]);
    track.visible = false;
    t.selectTrackById(track.id);
    expect(t.beginSelectedTrackEdit()).toMatchObject({ ok: true, message: 'Режим редактирования трека включён', madeVisible: true });
    expect(track.visible).toBe(true);
    expect(t.beginNewTrack().message).toBe('Сначала завершите текущее редактирование трека');
    expect(t.toggleTrackVisible(track.id)).toMatchObject({ ok: false, message: 'Сначала завершите редактирование трека' });
    expect(t.trackLineClickAction(track)).toBe('insert');
  });

  it('inserts on the line with an undo entry, selecting the new point', () => {
    const track = editing([0, 1000, 2000]);
    const out = t.insertTrackPointOnLine(track, north(1500), 2);
    expect(out).toEqual({ ok: true, message: 'Точка вставлена в трек', index: 2 });
    expect(lats(track)).toEqual([0, 1000, 1500, 2000]);
    expect(track.pointsData[2]).toEqual({});
    expect(track.pointsData[3]).toMatchObject({ ele: 102 });
    expect(t.editSelectedPointIndex()).toBe(2);
    expect(m.undoLastAction()).toBe('↩ Отменено: геометрия трека');
    expect(lats(track)).toEqual([0, 1000, 2000]);
    // the selection is only kept while its index exists
    expect(t.editSelectedPointIndex()).toBe(2);
    t.selectEditPoint(track, 2);
    track.points.pop();
    expect(t.editSelectedPointIndex()).toBeNull();
  });

  it('inserting outside edit mode of that track is refused', () => {
    const other = imported([0, 500]);
    const track = editing([0, 1000]);
    expect(t.insertTrackPointOnLine(other, north(250), 1)).toMatchObject({ ok: false, message: 'Включите режим редактирования трека' });
    t.finishTrackEdit();
    expect(t.insertTrackPointOnLine(track, north(250), 1).ok).toBe(false);
    expect(track.points).toHaveLength(2);
    expect(m.undoStack).toHaveLength(0);
  });

  it.each([
    ['no selected point', null, false, 'Сначала выберите точку трека'],
    ['under the lock', 1, true, 'Включите режим редактирования трека'],
  ])('the panel delete refuses with %s', (_, selected, locked, message) => {
    editing([0, 1000, 2000]);
    if (selected !== null) t.selectEditPoint(t.currentTrackEdit!.track, selected);
    expect(t.deleteSelectedTrackPoint(locked)).toEqual({ ok: false, message });
    expect(t.currentTrackEdit!.track.points).toHaveLength(3);
  });

  it('deletes a point with its data; a 2-point track keeps both', () => {
    const track = editing([0, 1000, 2000]);
    expect(t.selectEditPoint(track, 1)).toEqual({ ok: true, message: 'Выбрана точка трека #2' });
    expect(t.deleteSelectedTrackPoint(false)).toEqual({ ok: true, message: 'Точка трека удалена' });
    expect(lats(track)).toEqual([0, 2000]);
    expect(track.pointsData.map((d) => d.ele)).toEqual([100, 102]);
    expect(t.editSelectedPointIndex()).toBeNull();
    expect(t.deleteTrackPoint(track, 0, false)).toEqual({ ok: false, message: 'В треке должно быть минимум 2 точки' });
    expect(t.deleteTrackPoint(track, 5, false)).toEqual({ ok: false, message: 'Точка трека уже недоступна' });
  });

  it('a point of a track that is not under the tool cannot be deleted, dragged or split', () => {
    const idle = imported([0, 1000, 2000]);
    expect(t.deleteTrackPoint(idle, 1, false).message).toBe('Включите режим редактирования трека');
    expect(t.splitTrackAt(idle, 1, false).message).toBe('Включите режим редактирования трека');
    expect(t.beginTrackPointDrag(idle, 1, false)).toBeNull();
    expect(t.isTrackGeometryEditable(idle, false)).toBe(false);
  });

  it('a drag pushes the geometry from before it, only when the point moved', () => {
    const track = editing([0, 1000, 2000]);
    expect(t.beginTrackPointDrag(track, 1, true)).toBeNull();
    const before = t.beginTrackPointDrag(track, 1, false);
    expect(t.editSelectedPointIndex()).toBe(1);
    expect(t.endTrackPointDrag(track, before, false)).toBe(false);
    expect(m.undoStack).toHaveLength(0);

    const again = t.beginTrackPointDrag(track, 1, false);
    t.moveTrackPoint(track, 1, north(1200));
    t.moveTrackPoint(track, 1, north(1300));
    expect(t.endTrackPointDrag(track, again, true)).toBe(true);
    expect(lats(track)).toEqual([0, 1300, 2000]);
    expect(track.syncedAt).toBeNull();
    m.undoLastAction();
    expect(lats(track)).toEqual([0, 1000, 2000]);
    expect(track).toMatchObject({ updatedAt: OLD, source: 'android', syncedAt: SYNCED });
  });

  it('cancel puts back the geometry and metadata from the start; the undo entries stay', () => {
    const track = editing([0, 1000, 2000]);
    const before = structuredClone({ points: track.points, pointsData: track.pointsData });
    t.insertTrackPointOnLine(track, north(500), 1);
    t.deleteTrackPoint(track, 3, false);
    t.reverseTrack(track);
    expect(t.cancelTrackEdit()).toMatchObject({ ok: true, message: 'Редактирование трека отменено' });
    expect({ points: track.points, pointsData: track.pointsData }).toEqual(before);
    expect(track).toMatchObject({ updatedAt: OLD, source: 'android', syncedAt: SYNCED });
    // the edit's entries stay, and the cancel itself can be undone
    expect(m.undoStack.map((e) => e.type)).toEqual(['trackGeometry', 'trackGeometry', 'trackGeometry', 'cancelTrackTool']);
    expect(t.isTrackEditing()).toBe(false);
  });

  it('finishing needs 2 points and touches the track', () => {
    const track = editing([0, 1000]);
    track.points.pop();
    expect(t.finishTrackEdit()).toMatchObject({ ok: false, message: '⚠ В треке должно быть минимум 2 точки' });
    track.points.push(north(700));
    expect(t.finishTrackEdit()).toMatchObject({ ok: true, message: '✓ Изменения трека сохранены' });
    expect(track.source).toBe('desktop');
  });
});

describe('undoing a cancel', () => {
  const types = () => m.undoStack.map((e) => e.type);

  it('brings a new drawing back at its list position, drawing again with its points', () => {
    const resumed = vi.fn();
    t.installTrackToolUndo(resumed);
    const other = imported([0, 500]);
    const { track } = t.beginNewTrack();
    for (const d of [0, 1000, 2000]) t.appendDrawPoint(north(d));
    // a track imported meanwhile comes after the drawn one
    const later = imported([0, 700], 'Позже');
    t.cancelTrackDraw();
    expect(m.tracks).toEqual([other, later]);

    expect(m.undoLastAction()).toBe('↩ Рисование трека восстановлено');
    expect(m.tracks).toEqual([other, track, later]);
    expect(t.currentTrackDraw).toBe(track);
    expect(t.selectedTrackId).toBe(track!.id);
    expect(track!.isNew).toBe(true);
    expect(lats(track!)).toEqual([0, 1000, 2000]);
    expect(resumed).toHaveBeenCalledWith(track, 'draw');
    // the drawing's own entries work again, and it can be finished
    expect(m.undoLastAction()).toBe('↩ Отменено: точка трека');
    expect(lats(track!)).toEqual([0, 1000]);
    expect(t.finishTrackDraw().ok).toBe(true);
  });

  it('brings a continuation or an edit back; cancelling again still restores the original', () => {
    t.installTrackToolUndo();
    const track = imported([0, 1000]);
    const original = structuredClone({ points: track.points, pointsData: track.pointsData });
    t.selectTrackById(track.id);

    t.beginContinueSelectedTrack();
    t.appendDrawPoint(north(2000));
    t.cancelTrackDraw();
    expect(m.undoLastAction()).toBe('↩ Продолжение трека восстановлено');
    expect(t.currentTrackDraw).toBe(track);
    expect(lats(track)).toEqual([0, 1000, 2000]);
    t.cancelTrackDraw();
    expect({ points: track.points, pointsData: track.pointsData }).toEqual(original);
    expect(track).toMatchObject({ updatedAt: OLD, source: 'android', syncedAt: SYNCED });

    t.beginSelectedTrackEdit();
    t.insertTrackPointOnLine(track, north(500), 1);
    t.cancelTrackEdit();
    expect(m.undoLastAction()).toBe('↩ Редактирование трека восстановлено');
    expect(t.currentTrackEdit).toMatchObject({ track, selectedPointIdx: null });
    expect(lats(track)).toEqual([0, 500, 1000]);
    t.cancelTrackEdit();
    expect({ points: track.points, pointsData: track.pointsData }).toEqual(original);
  });

  it('a cancel that throws nothing away leaves no entry', () => {
    t.installTrackToolUndo();
    t.beginNewTrack();
    t.cancelTrackDraw();
    const track = imported([0, 1000]);
    t.selectTrackById(track.id);
    t.beginContinueSelectedTrack();
    t.cancelTrackDraw();
    t.beginSelectedTrackEdit();
    t.cancelTrackEdit();
    expect(types()).toEqual([]);
  });

  it('waits on the stack while another track tool is busy; a track whose id was taken drops it', () => {
    t.installTrackToolUndo();
    const { track } = t.beginNewTrack();
    t.appendDrawPoint(north(0));
    t.cancelTrackDraw();
    t.beginNewTrack();
    expect(m.undoLastAction()).toBe('Сначала завершите текущее редактирование трека');
    expect(types()).toEqual(['addTrackPoint', 'cancelTrackTool']);
    t.cancelTrackDraw();
    expect(m.undoLastAction()).toBe('↩ Рисование трека восстановлено');
    expect(t.currentTrackDraw).toBe(track);

    t.cancelTrackDraw();
    // data replaced meanwhile: another track carries the id now
    m.appendTrack(m.makeTrackRecord([north(0), north(10)], 'Чужой', { id: track!.id }));
    expect(m.undoLastAction()).toBeNull();
    expect(t.isTrackDrawing()).toBe(false);
    expect(m.tracks.map((x) => x.name)).toEqual(['Чужой']);
  });

  it('a restored track keeps its id reserved', () => {
    t.installTrackToolUndo();
    const { track } = t.beginNewTrack();
    t.appendDrawPoint(north(0));
    t.cancelTrackDraw();
    // a snapshot replaced the data and restarted the counters
    m.clearDataForSnapshot();
    expect(m.undoLastAction()).toBe('↩ Рисование трека восстановлено');
    t.appendDrawPoint(north(10));
    t.finishTrackDraw();
    expect(t.beginNewTrack().track!.id).toBe(track!.id + 1);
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
    t.selectTrackById(track.id);
    t.beginSelectedTrackEdit();
    t.selectEditPoint(track, 1);

    const out = t.splitSelectedTrackPoint(false);
    expect(out.message).toBe('Трек разбит на "Утро (1)" и "Утро (2)"');
    const [a, b] = out.parts!;
    expect(m.tracks).toEqual([first, last, a, b]);
    expect(lats(a)).toEqual([0, 1000]);
    expect(lats(b)).toEqual([1000, 2000]);
    expect(a.pointsData.map((d) => d.ele)).toEqual([100, 101]);
    expect(b.pointsData.map((d) => d.ele)).toEqual([101, 102]);
    for (const part of [a, b]) expect(part).toMatchObject({ color: '#123456', width: 5, pointSize: 0, visible: true, source: 'desktop' });
    expect(new Set([a.id, b.id, track.id]).size).toBe(3);
    expect(t.isTrackToolBusy()).toBe(false);
    expect(t.selectedTrackId).toBe(a.id);

    expect(m.undoLastAction()).toBe('↩ Отменено: разбиение трека');
    expect(m.tracks).toEqual([first, track, last]);
    expect({ points: track.points, pointsData: track.pointsData }).toEqual(before);
  });

  it('refuses the first and last point and an unselected split', () => {
    const track = imported([0, 1000, 2000]);
    t.selectTrackById(track.id);
    t.beginSelectedTrackEdit();
    expect(t.splitSelectedTrackPoint(false).message).toBe('Сначала выберите среднюю точку трека');
    expect(t.splitTrackAt(track, 0, false).message).toBe('Выберите среднюю точку — не первую и не последнюю');
    expect(t.splitTrackAt(track, 2, false).message).toBe('Выберите среднюю точку — не первую и не последнюю');
    expect(t.splitTrackAt(track, 1, true).message).toBe('Включите режим редактирования трека');
    expect(m.tracks).toEqual([track]);
  });

  it('splitting a track still being drawn ends the drawing; its undo brings back an ordinary track', () => {
    const { track } = t.beginNewTrack();
    for (const d of [0, 1000, 2000]) t.appendDrawPoint(north(d));
    const out = t.splitTrackAt(track!, 1, false);
    expect(out.ok).toBe(true);
    expect(t.isTrackDrawing()).toBe(false);
    m.undoLastAction();
    expect(m.tracks).toEqual([track]);
    expect(track!.isNew).toBeUndefined();
  });

  it('undoing a split while one part is edited drops that edit', () => {
    const track = imported([0, 1000, 2000]);
    t.selectTrackById(track.id);
    t.beginSelectedTrackEdit();
    const { parts } = t.splitTrackAt(track, 1, false);
    t.selectTrackById(parts![1].id);
    t.beginSelectedTrackEdit();
    m.undoLastAction();
    expect(t.isTrackEditing()).toBe(false);
    expect(t.selectedTrackId).toBeNull();
  });
});

describe('reverse, visibility, properties, deletion', () => {
  it('reverse keeps each time with its point and works under the lock in any mode', () => {
    const track = imported([0, 1000, 2000]);
    t.selectTrackById(track.id);
    expect(t.reverseSelectedTrack()).toEqual({ ok: true, message: 'Трек развёрнут' });
    expect(lats(track)).toEqual([2000, 1000, 0]);
    expect(track.pointsData.map((d) => d.time)).toEqual(['2024-06-01T08:02:00Z', '2024-06-01T08:01:00Z', '2024-06-01T08:00:00Z']);
    m.undoLastAction();
    expect(lats(track)).toEqual([0, 1000, 2000]);
    track.points.pop();
    track.points.pop();
    expect(t.reverseTrack(track)).toEqual({ ok: false, message: null });
  });

  it('the edit selection follows its point through a reverse', () => {
    const track = imported([0, 1000, 2000, 3000]);
    t.selectTrackById(track.id);
    t.beginSelectedTrackEdit();
    t.selectEditPoint(track, 1);
    t.reverseTrack(track);
    expect(t.editSelectedPointIndex()).toBe(2);
  });

  it('visibility flips without touching', () => {
    const track = imported([0, 1000]);
    expect(t.toggleTrackVisible(track.id)).toMatchObject({ ok: true, message: null });
    expect(track).toMatchObject({ visible: false, updatedAt: OLD, syncedAt: SYNCED });
    t.toggleTrackVisible(track.id);
    expect(track.visible).toBe(true);
    expect(t.toggleTrackVisible(999).ok).toBe(false);
  });

  it('applies properties within the slider ranges; an empty name keeps the old one', () => {
    const track = imported([0, 1000]);
    expect(t.applyTrackProps(track, { name: '  ', color: '#00ff00', width: '12', pointSize: '0' })).toEqual({
      ok: true,
      message: '✓ Свойства обновлены',
    });
    expect(track).toMatchObject({ name: 'Утро', color: '#00ff00', width: 8, pointSize: 0, source: 'desktop', syncedAt: null });
    t.applyTrackProps(track, { name: ' Вечер ', color: 'red"><b>', width: 'x', pointSize: -3 });
    expect(track).toMatchObject({ name: 'Вечер', color: '#00ff00', width: 8, pointSize: 0 });
    expect(t.renameTrack(track.id, '  ')).toEqual({ ok: true, message: 'Трек переименован: Вечер' });
    expect(t.renameTrack(track.id, ' Ночь ').message).toBe('Трек переименован: Ночь');
    expect(t.renameTrack(42, 'x').ok).toBe(false);
  });

  it('centres on the points, not on an empty track', () => {
    const track = imported([0, 1000]);
    expect(t.centerTrack(track)).toEqual({ fit: m.fitToLatLngs(track.points), message: 'Переход к треку: Утро' });
    track.points = [];
    expect(t.centerTrack(track)).toBeNull();
  });

  it('deleting the edited, selected track ends the edit and clears the selection', () => {
    const track = imported([0, 1000]);
    t.selectTrackById(track.id);
    t.beginSelectedTrackEdit();
    expect(t.deleteTrackById(track.id)).toEqual({ ok: true, message: 'Трек удалён', endedTool: true, wasSelected: true });
    expect(m.tracks).toEqual([]);
    expect(t.isTrackEditing()).toBe(false);
    expect(t.deleteTrackById(track.id).ok).toBe(false);
    expect(t.trackPointAvailable(track, 0)).toBe(false);
  });
});
