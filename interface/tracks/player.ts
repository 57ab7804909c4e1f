// The track player as a state machine over timers: one player per replayed track steps a
// marker from point to point every 100 ms ÷ speed. The map side is three callbacks (place,
// move, remove a marker); toasts go through `notify`. Point times are not used.
import { findTrack as findModelTrack } from '../model';
import type { LatLngLike, Track } from '../model';

export const TRACK_PLAYER_BASE_INTERVAL = 100;
export const TRACK_PLAYER_MIN_SPEED = 1;
export const TRACK_PLAYER_MAX_SPEED = 50;

export const MSG_PLAYER_RESUMED = '▶ Продолжение';
export const MSG_PLAYER_NOTHING_TICKED = 'Отметьте треки для воспроизведения';
export const MSG_PLAYER_PAUSED = '⏸ Пауза';

export function playerStartedMessage(count: number): string {
  return `▶ Воспроизведение ${count} треков`;
}

export function playerFinishedMessage(name: string): string {
  return `✓ Трек "${name}" завершён`;
}

/** The slider value as a speed factor: an integer 1–50, 1 when unreadable. */
export function readPlayerSpeed(value: unknown): number {
  const n = typeof value === 'number' ? Math.trunc(value) : parseInt(String(value ?? ''), 10);
  if (!Number.isFinite(n) || n < TRACK_PLAYER_MIN_SPEED) return TRACK_PLAYER_MIN_SPEED;
  return Math.min(n, TRACK_PLAYER_MAX_SPEED);
}

/** Step period in milliseconds for a speed factor. */
export function playerInterval(speed: number): number {
  return TRACK_PLAYER_BASE_INTERVAL / readPlayerSpeed(speed);
}

export function playerSpeedLabel(speed: number): string {
  return `${readPlayerSpeed(speed)}x`;
}

const COLOR_FORM = /^#[0-9a-fA-F]{6}$/;

/**
 * The marker icon: "🔺" at 18 px in the track colour with a dark shadow, a 20 × 20 box
 * anchored at its centre. The colour is used only when it is #rrggbb, since it goes into markup.
 */
export function playerMarkerIcon(color: unknown): { html: string; iconSize: [number, number]; iconAnchor: [number, number] } {
  const c = typeof color === 'string' && COLOR_FORM.test(color) ? color : '#4adf7a';
  return {
    html: `<div style="font-size:18px;line-height:20px;width:20px;height:20px;text-align:center;color:${c};text-shadow:0 0 3px rgba(0,0,0,0.9),0 1px 2px rgba(0,0,0,0.8)">🔺</div>`,
    iconSize: [20, 20],
    iconAnchor: [10, 10],
  };
}

type IntervalHandle = ReturnType<typeof setInterval>;

/** How the player reaches the map. */
export interface PlayerMarkers<M> {
  place(track: Track, point: LatLngLike): M;
  move(marker: M, point: LatLngLike): void;
  remove(marker: M): void;
}

export interface TrackPlayer<M> {
  trackId: number;
  marker: M;
  /** Index of the point the marker stands on. */
  pointIdx: number;
  /** The running timer; null when paused or finished. */
  intervalId: IntervalHandle | null;
  paused: boolean;
}

export type PlayerState = 'playing' | 'paused' | 'finished';

export function playerState(p: TrackPlayer<unknown>): PlayerState {
  if (p.intervalId !== null) return 'playing';
  return p.paused ? 'paused' : 'finished';
}

export interface TrackPlayerOptions<M> {
  markers: PlayerMarkers<M>;
  notify(text: string): void;
  /** Default: the model's track list. */
  findTrack?(id: number): Track | null;
  /** Default: the global timers (fake timers in the units). */
  timers?: { setInterval(fn: () => void, ms: number): IntervalHandle; clearInterval(id: IntervalHandle): void };
}

export interface TrackPlayerEngine<M> {
  /** The active players (read-only view). */
  readonly players: readonly TrackPlayer<M>[];
  /** The speed factor last used (start, resume or slider). */
  readonly speed: number;
  /** "▶ Старт": resumes paused players, else starts the ticked tracks (ids in list order) afresh. */
  play(tickedIds: readonly unknown[], speedValue: unknown): void;
  /** "⏸ Пауза": running players pause; finished ones are left. */
  pause(): void;
  /** "⏹ Стоп": every timer and marker goes, no toast. */
  stop(): void;
  /** The slider: restarts running timers with the new period; returns the label "<n>x". */
  setSpeed(value: unknown): string;
  /** A removed track drops its player at once. */
  stopForTrack(trackId: unknown): void;
  /** Puts a player's marker on point `index` (clamped); its running state is kept. */
  seek(trackId: unknown, index: number): boolean;
}

export function createTrackPlayer<M>(options: TrackPlayerOptions<M>): TrackPlayerEngine<M> {
  const list: TrackPlayer<M>[] = [];
  const find = options.findTrack ?? ((id: number) => findModelTrack(id));
  const timers = options.timers ?? {
    setInterval: (fn: () => void, ms: number) => setInterval(fn, ms),
    clearInterval: (id: IntervalHandle) => clearInterval(id),
  };
  let speed = TRACK_PLAYER_MIN_SPEED;

  const safe = (what: string, fn: () => void): void => {
    try {
      fn();
    } catch (err) {
      console.warn(`Track player: ${what} failed:`, err);
    }
  };
  const notify = (text: string) => safe('toast', () => options.notify(text));

  function halt(p: TrackPlayer<M>): void {
    if (p.intervalId !== null) timers.clearInterval(p.intervalId);
    p.intervalId = null;
  }

  function drop(p: TrackPlayer<M>): void {
    halt(p);
    safe('marker removal', () => options.markers.remove(p.marker));
    const i = list.indexOf(p);
    if (i >= 0) list.splice(i, 1);
  }

  function tick(p: TrackPlayer<M>): void {
    const track = find(p.trackId);
    if (!track || !Array.isArray(track.points)) {
      drop(p);
      return;
    }
    p.pointIdx++;
    if (p.pointIdx >= track.points.length) {
      halt(p);
      notify(playerFinishedMessage(track.name));
      return;
    }
    const point = track.points[p.pointIdx];
    safe('marker move', () => options.markers.move(p.marker, point));
  }

  function run(p: TrackPlayer<M>): void {
    halt(p);
    p.intervalId = timers.setInterval(() => tick(p), playerInterval(speed));
  }

  function stop(): void {
    for (const p of [...list]) drop(p);
  }

  return {
    players: list,
    get speed() {
      return speed;
    },
    play(tickedIds, speedValue) {
      speed = readPlayerSpeed(speedValue);
      const paused = list.filter((p) => p.paused);
      if (paused.length > 0) {
        for (const p of paused) {
          if (p.intervalId === null) run(p);
          p.paused = false;
        }
        notify(MSG_PLAYER_RESUMED);
        return;
      }
      stop();
      const ids = Array.isArray(tickedIds) ? tickedIds : [];
      if (ids.length === 0) {
        notify(MSG_PLAYER_NOTHING_TICKED);
        return;
      }
      for (const raw of ids) {
        const id = typeof raw === 'string' ? Number(raw) : raw;
        if (typeof id !== 'number' || !Number.isInteger(id)) continue;
        const track = find(id);
        if (!track || !Array.isArray(track.points) || track.points.length < 2) continue;
        let marker: M | undefined;
        safe('marker placement', () => {
          marker = options.markers.place(track, track.points[0]);
        });
        if (marker === undefined) continue;
        const p: TrackPlayer<M> = { trackId: track.id, marker, pointIdx: 0, intervalId: null, paused: false };
        list.push(p);
        run(p);
      }
      notify(playerStartedMessage(list.length));
    },
    pause() {
      for (const p of list) {
        if (p.intervalId !== null) {
          halt(p);
          p.paused = true;
        }
      }
      notify(MSG_PLAYER_PAUSED);
    },
    stop,
    setSpeed(value) {
      speed = readPlayerSpeed(value);
      for (const p of list) if (p.intervalId !== null) run(p);
      return playerSpeedLabel(speed);
    },
    stopForTrack(trackId) {
      for (const p of list.filter((q) => q.trackId === trackId)) drop(p);
    },
    seek(trackId, index) {
      const p = list.find((q) => q.trackId === trackId);
      const track = p ? find(p.trackId) : null;
      if (!p || !track || !Array.isArray(track.points) || track.points.length === 0 || !Number.isFinite(index)) return false;
      p.pointIdx = Math.min(Math.max(Math.trunc(index), 0), track.points.length - 1);
      const point = track.points[p.pointIdx];
      safe('marker move', () => options.markers.move(p.marker, point));
      return true;
    },
  };
}
