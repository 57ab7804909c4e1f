// One-time wiring of the track, route, ruler and player layers: the model's view hooks, the
// shell's tool hooks, the route builder's undo, window opening hooks and the map-move re-sync of
// large tracks.
import { mapState } from '../maps';
import { findRoute, findTrack, routes, setViewHooks, tracks, type Route, type Track } from '../model';
import { onModalOpen } from '../shell/modals';
import { setToolHooks } from '../shell/tool-hooks';
import { rrTrackRemoved } from '../race/panel';
import { getCurrentMode, setMode } from '../waypoints';
import { trackPointTooltipLines } from './format';
import { routeLineShown } from './route-layer';
import * as RL from './route-layer';
import * as R from './route-session';
import * as RP from './ruler-player-layer';
import { rulerPoints, rulerTotalDist } from './ruler';
import * as TL from './track-layer';
import * as S from './track-session';

function trackRemoved(track: Track): void {
  TL.eraseTrack(track);
  const { endedTool } = S.forgetTrack(track);
  RP.trackPlayer().stopForTrack(track.id);
  rrTrackRemoved(track.id);
  if (endedTool) {
    const mode = getCurrentMode();
    if (mode === 'track' || mode === 'trackedit') setMode('hand');
  }
  TL.refreshTrackPanels();
}

function routeRemoved(route: Route): void {
  RL.eraseRoute(route);
  const { endedBuild } = R.forgetRoute(route);
  if (endedBuild) {
    const mode = getCurrentMode();
    if (mode === 'route' || mode === 'routeedit') setMode('hand');
  }
  RL.refreshRoutePanels();
}

let installed = false;

/** Installs the layers; the map view must exist. */
export function installTrackTools(): void {
  if (installed) return;
  installed = true;
  setViewHooks({
    trackRemoved,
    trackRestored: (track) => {
      TL.redrawTrack(track);
      S.selectTrackById(track.id);
      TL.refreshTrackPanels();
    },
    trackGeometryChanged: (track) => {
      TL.redrawTrack(track);
      TL.refreshTrackPanels();
    },
    trackAdded: (track) => TL.redrawTrack(track),
    tracksChanged: TL.refreshTrackPanels,
    routeRemoved,
    routeAdded: (route) => RL.redrawRoute(route),
    routesChanged: RL.refreshRoutePanels,
  });
  R.installRouteBuilderUndo(
    (route) => {
      RL.redrawRoute(route);
      RL.refreshRoutePanels();
    },
    RL.resumeRouteBuild,
  );
  S.installTrackToolUndo(TL.resumeTrackTool);
  setToolHooks({
    startNewTrack: TL.startNewTrack,
    isTrackDrawing: S.isTrackDrawing,
    addTrackPoint: TL.addTrackPoint,
    finishTrackDraw: TL.finishTrackDraw,
    cancelTrackDraw: TL.cancelTrackDraw,
    isTrackEditing: S.isTrackEditing,
    finishTrackEdit: TL.finishTrackEdit,
    cancelTrackEdit: TL.cancelTrackEdit,
    startNewRoute: RL.startNewRoute,
    isRouteBuilding: R.isRouteBuilding,
    isRouteCaptureMode: () => R.isRouteCaptureMode(getCurrentMode()),
    routeBuildPointCount: R.routeBuildPointCount,
    addRoutePoint: RL.addRoutePoint,
    removeLastRouteBuildPoint: RL.removeLastRouteBuildPoint,
    finishRouteDraw: RL.finishRouteDraw,
    cancelRouteDraw: RL.cancelRouteDraw,
    addRulerPoint: RP.addRulerPoint,
    startRulerFrom: RP.startRulerFrom,
    clearRuler: RP.clearRuler,
    updateRulerPanel: RP.updateRulerPanel,
  });
  onModalOpen('modal-tracks', TL.refreshTrackPanels);
  onModalOpen('modal-routes', RL.refreshRoutePanels);
  TL.refreshTrackPanels();
  RL.refreshRoutePanels();
  RP.updateRulerPanel();
}

/** Large tracks follow the viewport: re-synced after every zoom and move. */
export function installViewportMarkerRefresh(): void {
  const map = mapState.map;
  if (!map) return;
  let zoomBefore = map.getZoom();
  map.on('zoomend moveend', () => {
    try {
      TL.refreshViewportMarkers();
      // the "точки по экрану" tag follows the zoom
      const zoom = map.getZoom();
      if (zoom !== zoomBefore) TL.updateTrackList();
      zoomBefore = zoom;
    } catch (error) {
      console.warn('Track marker refresh failed:', error);
    }
  });
}

/** Automation read-out of the track and route layers. */
export function getTracksStatus(): {
  mode: string;
  drawing: number | null;
  editing: number | null;
  editSelected: number | null;
  selectedTrackId: number | null;
  tracks: { id: number; name: string; points: number; visible: boolean; markers: number; lineShown: boolean; dashArray: string | null; source: string; isNew: boolean }[];
  routes: { id: number; name: string; labels: string[]; radii: number[]; waypointIds: (string | null)[]; points: number; visible: boolean; lineShown: boolean; dashArray: string; lineDash: string | null; updatedAt: string }[];
  building: number | null;
  buildMode: string | null;
  selectedRouteId: number | null;
  ruler: { points: number; totalMeters: number };
  players: ReturnType<typeof RP.playerStatus>;
} {
  return {
    mode: getCurrentMode(),
    drawing: S.currentTrackDraw?.id ?? null,
    editing: S.currentTrackEdit?.track.id ?? null,
    editSelected: S.editSelectedPointIndex(),
    selectedTrackId: S.selectedTrackId,
    tracks: tracks.map((t) => {
      const view = TL.trackDrawingStatus(t);
      return {
        id: t.id,
        name: t.name,
        points: t.points.length,
        visible: t.visible !== false,
        markers: view.markers,
        lineShown: view.lineShown,
        dashArray: view.dashArray,
        source: t.source ?? '',
        isNew: t.isNew === true,
      };
    }),
    routes: routes.map((r) => {
      const line = routeLineShown(r);
      return {
        id: r.id,
        name: r.name,
        labels: [...r.labels],
        radii: [...r.pointRadii],
        waypointIds: [...r.pointWaypointIds],
        points: r.points.length,
        visible: r.visible !== false,
        lineShown: line.shown,
        dashArray: r.dashArray,
        lineDash: line.dashArray,
        updatedAt: r.updatedAt,
      };
    }),
    building: R.currentRouteDraw?.id ?? null,
    buildMode: R.currentRouteSession?.mode ?? null,
    selectedRouteId: R.selectedRouteId,
    ruler: { points: rulerPoints.length, totalMeters: rulerTotalDist },
    players: RP.playerStatus(),
  };
}

/** Automation: a track's point as the tooltip would show it. */
export function getTrackPointTooltip(id: unknown, index: number): string[] {
  return trackPointTooltipLines(findTrack(id), index);
}

/** Automation: a route's checkpoint positions. */
export function getRoutePoints(id: unknown): { lat: number; lng: number }[] {
  return (findRoute(id)?.points ?? []).map((p) => ({ lat: p.lat, lng: p.lng }));
}
