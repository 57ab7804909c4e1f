// What the share window offers to pack as one GPX: the whole map, waypoint sets, tracks, the
// active road route and checkpoint routes. Pure over the lists it is given; the GPX text is built only for the preset
// that is chosen.
import { buildGPXWithData } from '../../formats';
import type { Route, Track, Waypoint, WaypointSet } from '../../model';
import { liveFormatBytes, liveUtf8Size } from '../messages/rules';
import type { RoadRoute } from '../routing/road-routes';
import { formatOsrmDuration, formatRouteDistance } from '../routing/text';

export interface BuiltShare {
  name: string;
  type: string;
  gpx: string;
  meta: string;
}

export interface SharePreset {
  id: string;
  type: 'gpx';
  name: string;
  build(): BuiltShare;
}

export interface ShareSources {
  waypoints: readonly Waypoint[];
  sets: readonly WaypointSet[];
  activeSet: WaypointSet | null;
  tracks: readonly Track[];
  selectedTrack: Track | null;
  routes: readonly Route[];
  /** The active road route while it is visible, else null. */
  roadRoute: RoadRoute | null;
  now: Date;
}

export const OSRM_SHARE_TRACK_NAME = 'OSRM route';
export const OSRM_SHARE_TRACK_COLOR = '#4a8adf';

/**
 * A road route packed as a GPX track: a record outside the track list (it takes no track id), the
 * route's geometry, name and colour, drawn like "💾 В треки" draws it.
 */
export function liveBuildOsrmTrack(route: RoadRoute, now: Date): Track {
  const stamp = now.toISOString();
  return {
    id: route.id,
    name: route.name || OSRM_SHARE_TRACK_NAME,
    color: route.color || OSRM_SHARE_TRACK_COLOR,
    width: 4,
    pointSize: 0,
    points: route.coords.map((p) => ({ lat: p.lat, lng: p.lng })),
    pointsData: [],
    visible: true,
    view: {},
    createdAt: stamp,
    updatedAt: stamp,
    source: 'desktop',
    syncedAt: null,
  };
}

/** Latin letters, digits, "_", "-" and Cyrillic а–я/А–Я stay; every other run becomes one "_". */
export function liveShareSafeName(name: unknown, fallback: string): string {
  const text = typeof name === 'string' ? name.trim() : '';
  const safe = text.replace(/[^A-Za-z0-9_а-яА-Я-]+/g, '_').replace(/^_+|_+$/g, '');
  return safe || fallback;
}

export function liveShareSummaryText(built: BuiltShare): string {
  return `GPX-пакет · ${built.meta || 'Подготовлено к отправке'} · ${liveFormatBytes(liveUtf8Size(built.gpx))}`;
}

/** A set's own list, else the waypoints whose set id is the set's. */
export function liveGetWaypointsForSet(set: WaypointSet, all: readonly Waypoint[]): readonly Waypoint[] {
  return set.waypoints.length > 0 ? set.waypoints : all.filter((w) => w.setId === set.id);
}

function utcStamp(now: Date, withTime: boolean): string {
  const iso = now.toISOString();
  return withTime ? iso.slice(0, 16).replace(/[:T]/g, '-') : iso.slice(0, 10);
}

export function liveBuildSharePresets(src: ShareSources): SharePreset[] {
  const presets: SharePreset[] = [];
  const add = (id: string, name: string, build: () => BuiltShare) => presets.push({ id, type: 'gpx', name, build });
  const gpx = (waypoints: readonly Waypoint[], tracks: readonly Track[], routes: readonly Route[]) => buildGPXWithData({ waypoints, tracks, routes });
  const { waypoints, tracks, routes } = src;

  if (waypoints.length + tracks.length + routes.length > 0) {
    add('all', 'GPX: карта целиком', () => {
      const counts = [
        [waypoints.length, ' точек'],
        [tracks.length, ' треков'],
        [routes.length, ' маршрутов'],
      ].filter(([n]) => n) as [number, string][];
      return {
        name: `desktop-map-${utcStamp(src.now, true)}`,
        type: 'gpx',
        gpx: gpx(waypoints, tracks, routes),
        meta: counts.map(([n, unit]) => `${n}${unit}`).join(' · ') || 'Все объекты на карте',
      };
    });
  }
  if (waypoints.length > 0) {
    add(`waypoints`, `GPX: точки (${waypoints.length})`, () => ({
      name: liveShareSafeName(src.activeSet?.name, 'waypoints'),
      type: 'gpx',
      gpx: gpx(waypoints, [], []),
      meta: `${waypoints.length} точек`,
    }));
  }
  const active = src.activeSet;
  const activeList = active ? liveGetWaypointsForSet(active, waypoints) : [];
  if (active && activeList.length > 0 && activeList.length < waypoints.length) {
    add('active-set', `GPX: активный набор ${active.name} (${activeList.length})`, () => ({
      name: liveShareSafeName(active.name, 'active_set'),
      type: 'gpx',
      gpx: gpx(activeList, [], []),
      meta: `${activeList.length} точек`,
    }));
  }
  for (const set of src.sets) {
    if (set === active) continue;
    const list = liveGetWaypointsForSet(set, waypoints);
    if (list.length === 0) continue;
    add(`set:${set.id}`, `GPX: набор ${set.name} (${list.length})`, () => ({
      name: liveShareSafeName(set.name, `set_${set.id}`),
      type: 'gpx',
      gpx: gpx(list, [], []),
      meta: `${list.length} точек`,
    }));
  }
  const selected = src.selectedTrack;
  if (selected) {
    add('selected-track', `GPX: выбранный трек ${selected.name}`, () => ({
      name: liveShareSafeName(selected.name, `track_${selected.id}`),
      type: 'gpx',
      gpx: gpx([], [selected], []),
      meta: `${selected.points.length} точек`,
    }));
  }
  if (tracks.length > 0) {
    add('tracks', `GPX: все треки (${tracks.length})`, () => ({
      name: `tracks-${utcStamp(src.now, false)}`,
      type: 'gpx',
      gpx: gpx([], tracks, []),
      meta: `${tracks.length} треков`,
    }));
  }
  for (const track of tracks) {
    if (track === selected) continue;
    add(`track:${track.id}`, `GPX: трек ${track.name} (${track.points.length})`, () => ({
      name: liveShareSafeName(track.name, `track_${track.id}`),
      type: 'gpx',
      gpx: gpx([], [track], []),
      meta: `${track.points.length} точек`,
    }));
  }
  const road = src.roadRoute;
  if (road) {
    add('osrm-active', `GPX: дорожный маршрут ${road.name}`, () => ({
      name: liveShareSafeName(road.name, `osrm_${road.id}`),
      type: 'gpx',
      gpx: gpx([], [liveBuildOsrmTrack(road, src.now)], []),
      meta: `${formatRouteDistance(road.distance)} · ${formatOsrmDuration(road.duration)}`,
    }));
  }
  if (routes.length > 0) {
    add('routes', `GPX: все маршруты (${routes.length})`, () => ({
      name: `routes-${utcStamp(src.now, false)}`,
      type: 'gpx',
      gpx: gpx([], [], routes),
      meta: `${routes.length} маршрутов`,
    }));
  }
  for (const route of routes) {
    add(`route:${route.id}`, `GPX: маршрут ${route.name} (${route.points.length})`, () => ({
      name: liveShareSafeName(route.name, `route_${route.id}`),
      type: 'gpx',
      gpx: gpx([], [], [route]),
      meta: `${route.points.length} КП`,
    }));
  }
  return presets;
}
