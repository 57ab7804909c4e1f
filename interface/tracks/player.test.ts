// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { LatLngLike, Track } from '../model';
import { createTrackPlayer, playerMarkerIcon, playerInterval, playerState, readPlayerSpeed } from './player';

interface FakeMarker {
  trackId: number;
  at: LatLngLike;
  removed: boolean;
}

let store: Map<number, Track>;
let markers: FakeMarker[];
let toasts: string[];

function track(id: number, count: number, name = `Трек ${id}`): Track {
  const t = {
    id,
    name,
    points: Array.from({ length: count }, (_, i) => ({ lat: i, lng: id })),
  } as Track;
  store.set(id, t);
  return t;
}

function engine() {
  return createTrackPlayer<FakeMarker>({
    markers: {
      place: (t, point) => {
        const mk = { trackId: t.id, at: point, removed: false };
        markers.push(mk);
        return mk;
      },
      move: (mk, point) => {
        mk.at = point;
      },
      remove: (mk) => {
        mk.removed = true;
      },
    },
    notify: (text) => toasts.push(text),
    findTrack: (id) => store.get(id) ?? null,
  });
}

const live = () => markers.filter((mk) => !mk.removed);
const indexOf = (mk: FakeMarker) => mk.at.lat;

beforeEach(() => {
  vi.useFakeTimers();
  store = new Map();
  markers = [];
  toasts = [];
});

afterEach(() => {
  vi.useRealTimers();
});

describe('timing', () => {
  it('10 and 100 points at speed 1: the short one stands on its last point at 0.9 s and reports at 1.0 s', () => {
    track(1, 10, 'Короткий');
    track(2, 100, 'Длинный');
    const p = engine();
    p.play([1, 2], '1');
    expect(toasts).toEqual(['▶ Воспроизведение 2 треков']);
    const [short, long] = markers;
    expect([indexOf(short), indexOf(long)]).toEqual([0, 0]);

    vi.advanceTimersByTime(900);
    expect(indexOf(short)).toBe(9);
    expect(toasts).toHaveLength(1);
    vi.advanceTimersByTime(100);
    expect(toasts.at(-1)).toBe('✓ Трек "Короткий" завершён');
    expect(indexOf(short)).toBe(9);
    expect(playerState(p.players[0])).toBe('finished');
    expect(short.removed).toBe(false);

    vi.advanceTimersByTime(8900);
    expect(indexOf(long)).toBe(99);
    expect(toasts).toHaveLength(2);
    vi.advanceTimersByTime(100);
    expect(toasts.at(-1)).toBe('✓ Трек "Длинный" завершён');
    // finished players stop ticking
    vi.advanceTimersByTime(5000);
    expect(toasts).toHaveLength(3);
    expect(vi.getTimerCount()).toBe(0);
  });

  it.each([
    [1, 100],
    [4, 25],
    [50, 2],
  ])('speed %i steps every %i ms', (speed, ms) => {
    expect(playerInterval(speed)).toBe(ms);
    track(1, 1000);
    const p = engine();
    p.play([1], speed);
    vi.advanceTimersByTime(ms * 7);
    expect(indexOf(markers[0])).toBe(7);
  });

  it.each([
    ['7', 7],
    ['', 1],
    ['abc', 1],
    [0, 1],
    [-4, 1],
    [80, 50],
    [2.9, 2],
  ])('the slider value %j reads as speed %i', (value, speed) => {
    expect(readPlayerSpeed(value)).toBe(speed);
  });

  it('moving the slider from 1 to 10 makes running players ten times faster from then on', () => {
    track(1, 1000);
    const p = engine();
    p.play([1], 1);
    vi.advanceTimersByTime(500);
    expect(indexOf(markers[0])).toBe(5);
    expect(p.setSpeed('10')).toBe('10x');
    vi.advanceTimersByTime(500);
    expect(indexOf(markers[0])).toBe(55);
  });
});

describe('start, pause, stop', () => {
  it('pause, tick another track, start: only the paused players go on, from where they were', () => {
    track(1, 100);
    track(2, 100);
    const p = engine();
    p.play([1], 1);
    vi.advanceTimersByTime(300);
    p.pause();
    expect(toasts.at(-1)).toBe('⏸ Пауза');
    expect(playerState(p.players[0])).toBe('paused');
    vi.advanceTimersByTime(1000);
    expect(indexOf(markers[0])).toBe(3);

    p.play([1, 2], 1);
    expect(toasts.at(-1)).toBe('▶ Продолжение');
    expect(p.players.map((q) => q.trackId)).toEqual([1]);
    vi.advanceTimersByTime(200);
    expect(indexOf(markers[0])).toBe(5);
  });

  it('pausing leaves finished players finished; a later start does not resume them', () => {
    track(1, 3);
    track(2, 50);
    const p = engine();
    p.play([1, 2], 1);
    vi.advanceTimersByTime(300);
    p.pause();
    expect(p.players.map(playerState)).toEqual(['finished', 'paused']);
    p.play([1, 2], 1);
    expect(p.players.map(playerState)).toEqual(['finished', 'playing']);
  });

  it('start after every player finished removes their markers and restarts from the first points', () => {
    track(1, 3);
    const p = engine();
    p.play([1], 1);
    vi.advanceTimersByTime(1000);
    expect(playerState(p.players[0])).toBe('finished');
    const old = markers[0];
    p.play([1], 1);
    expect(old.removed).toBe(true);
    expect(live()).toHaveLength(1);
    expect(indexOf(live()[0])).toBe(0);
  });

  it('stop removes every timer and marker without a toast', () => {
    track(1, 100);
    track(2, 100);
    const p = engine();
    p.play([1, 2], 1);
    const before = toasts.length;
    p.stop();
    expect(p.players).toHaveLength(0);
    expect(live()).toHaveLength(0);
    expect(vi.getTimerCount()).toBe(0);
    expect(toasts).toHaveLength(before);
  });

  it('nothing ticked, or nothing that can play', () => {
    track(1, 1);
    const p = engine();
    p.play([], 1);
    expect(toasts).toEqual(['Отметьте треки для воспроизведения']);
    // a 1-point track and an unknown id do not qualify
    p.play([1, 77, 'x'], 1);
    expect(toasts.at(-1)).toBe('▶ Воспроизведение 0 треков');
    expect(p.players).toHaveLength(0);
  });

  it('a hidden track plays like a visible one', () => {
    track(1, 5).visible = false;
    const p = engine();
    p.play([1], 1);
    expect(live()).toHaveLength(1);
  });
});

describe('tracks that change or vanish', () => {
  it('deleting a track that plays removes its marker at once', () => {
    track(1, 100);
    track(2, 100);
    const p = engine();
    p.play([1, 2], 1);
    store.delete(1);
    p.stopForTrack(1);
    expect(markers[0].removed).toBe(true);
    expect(p.players.map((q) => q.trackId)).toEqual([2]);
  });

  it('a track that vanishes between ticks just drops its player', () => {
    track(1, 100);
    const p = engine();
    p.play([1], 1);
    store.delete(1);
    vi.advanceTimersByTime(100);
    expect(p.players).toHaveLength(0);
    expect(markers[0].removed).toBe(true);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('points are read on every tick: a shortened track finishes at its new end', () => {
    const t = track(1, 100);
    const p = engine();
    p.play([1], 1);
    vi.advanceTimersByTime(300);
    t.points.length = 4;
    vi.advanceTimersByTime(100);
    expect(toasts.at(-1)).toBe('✓ Трек "Трек 1" завершён');
    expect(indexOf(markers[0])).toBe(3);
  });

  it('seek moves a player along its track, clamped, and it plays on from there', () => {
    track(1, 100);
    const p = engine();
    p.play([1], 1);
    expect(p.seek(1, 40)).toBe(true);
    expect(indexOf(markers[0])).toBe(40);
    vi.advanceTimersByTime(100);
    expect(indexOf(markers[0])).toBe(41);
    p.seek(1, 500);
    expect(indexOf(markers[0])).toBe(99);
    expect(p.seek(2, 0)).toBe(false);
  });

  it('a failing marker layer never stops the other players', () => {
    track(1, 100);
    track(2, 100);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    let calls = 0;
    const p = createTrackPlayer<number>({
      markers: {
        place: (t) => t.id,
        move: (id) => {
          calls++;
          if (id === 1) throw new Error('gone');
        },
        remove: () => {},
      },
      notify: () => {},
      findTrack: (id) => store.get(id) ?? null,
    });
    p.play([1, 2], 1);
    vi.advanceTimersByTime(300);
    expect(calls).toBe(6);
    expect(p.players.map((q) => q.pointIdx)).toEqual([3, 3]);
    warn.mockRestore();
  });
});

describe('marker icon', () => {
  it('puts only a #rrggbb colour into the markup', () => {
    expect(playerMarkerIcon('#df4a4a').html).toContain('color:#df4a4a');
    expect(playerMarkerIcon('red;background:url(x)').html).not.toContain('url(');
    expect(playerMarkerIcon('#df4a4a')).toMatchObject({ iconSize: [20, 20], iconAnchor: [10, 10] });
  });
});
