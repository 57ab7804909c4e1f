// The one live state of the document: panel, timers, the last device list, markers, trails, own
// devices, own status and the groups document.
import type * as Leaflet from 'leaflet';
import type { LiveDevice } from './devices';
import { createEmptyLiveFavoritesDocument, DEFAULT_FAVORITES_LIMITS, type LiveFavoritesDocument, type LiveFavoritesLimits, type OwnDevice } from './groups';
import { PollHealth } from './poll-health';

export interface LiveMarker {
  /** The latest record, used by the popup and by redrawing after a size change. */
  device: LiveDevice & { lat: number; lon: number };
  /** Drawn at the error look's opacity. */
  dimmed: boolean;
  /**
   * The map marker while it is on the map: always with few devices; with many only the one under
   * the pointer (the rest are drawn on the canvas). Null while there is none.
   */
  marker: Leaflet.Marker | null;
  /** What the marker's icon was drawn from; the icon is rebuilt only when it changes. */
  look: string;
}

export interface LiveTrail {
  points: { lat: number; lng: number }[];
  line: Leaflet.Polyline;
}

export const liveState = {
  isOpen: false,
  isPolling: false,
  devicesTimer: undefined as ReturnType<typeof setInterval> | undefined,
  messagesTimer: undefined as ReturnType<typeof setInterval> | undefined,
  sharesTimer: undefined as ReturnType<typeof setInterval> | undefined,
  health: new PollHealth(),
  devices: [] as LiveDevice[],
  markers: new Map<string, LiveMarker>(),
  trails: new Map<string, LiveTrail>(),
  fittedOnce: false,
  myDevices: [] as OwnDevice[],
  myDeviceIds: new Set<string>(),
  myTrailsEnabled: false,
  myStatusCode: 'none',
  favoritesDoc: createEmptyLiveFavoritesDocument() as LiveFavoritesDocument,
  favoritesLimits: { ...DEFAULT_FAVORITES_LIMITS } as LiveFavoritesLimits,
  activeGroupId: 'all',
  /** The group in the editor; null for the new-group form. */
  editingGroupId: null as string | null,
  /** The form the editor last drew, so a redraw keeps what the user typed. */
  editorFormKey: undefined as string | undefined,
  lastProcessMs: 0,
  pollsProcessed: 0,
  /** Parts of the last good poll, for the benchmark: JSON, records, markers, list, until drawn. */
  timing: { parseMs: 0, readMs: 0, markersMs: 0, listMs: 0, frameMs: 0, framePoll: 0 },
};

export const LIVE_MY_TRAILS_KEY = 'vmd-live-my-trails';
export const LIVE_STATUS_CODE_KEY = 'vmd-live-status-code';
export const LIVE_ACTIVE_GROUP_KEY = 'vmd-live-active-group';
export const LIVE_FAVORITES_CACHE_KEY = 'vmd-live-favorites-cache';
