// One-time wiring of the track, route, ruler and player layers: the model's events, the
// shell's tool hooks, the windows' row actions, the route builder's and the track tool's undo,
// window opening hooks and the map-move re-sync of large tracks.
import { mapState } from '../maps';
import { findRoute, findTrack, modelEvents, routes, tracks, type Route, type Track } from '../model';
import { onModalOpen } from '../shell/modals';
import { setToolHooks } from '../shell/tool-hooks';
import { getCurrentMode } from '../waypoints';
import { trackPointTooltipLines } from './format';
import { eraseRoute, redrawRoute, routeLineShown } from './route-map';
import * as routeSession from './route-session';
import * as routeTools from './route-tools';
import { refreshRoutePanels, setRouteRowActions } from './route-window';
import * as rulerPlayer from './ruler-player-layer';
import { rulerPoints, rulerTotalDist } from './ruler';
import { eraseTrack, redrawTrack, refreshViewportMarkers, trackDrawingStatus, trackLineTiles } from './track-map';
import * as trackSession from './track-session';
import * as trackTools from './track-tools';
import { refreshTrackPanels, setTrackRowActions, updateTrackList } from './track-window';

function trackRemoved(track: Track): void {
  eraseTrack(track);
  const { endedTool } = trackSession.forgetTrack(track);
  rulerPlayer.trackPlayer().stopForTrack(track.id);
  if (endedTool) trackTools.endTrackToolMode();
  refreshTrackPanels();
}

function routeRemoved(route: Route): void {
  eraseRoute(route);
  const { endedBuild } = routeSession.forgetRoute(route);
  if (endedBuild) routeTools.endRouteBuildMode();
  refreshRoutePanels();
}

function listenToModel(): void {
  modelEvents.on('trackRemoved', trackRemoved);
  modelEvents.on('trackRestored', (track) => {
    redrawTrack(track);
    trackSession.selectTrackById(track.id);
    refreshTrackPanels();
  });
  modelEvents.on('trackGeometryChanged', (track) => {
    redrawTrack(track);
    refreshTrackPanels();
  });
  modelEvents.on('trackAdded', redrawTrack);
  modelEvents.on('tracksChanged', refreshTrackPanels);
  modelEvents.on('routeRemoved', routeRemoved);
  modelEvents.on('routeAdded', redrawRoute);
  modelEvents.on('routesChanged', refreshRoutePanels);
}

function bindWindowRows(): void {
  setTrackRowActions({
    toggleVisible: trackTools.toggleTrackVisible,
    rename: trackTools.renameTrack,
    remove: trackTools.deleteTrackById,
  });
  setRouteRowActions({
    edit: routeTools.startRouteEdit,
    toggleVisible: routeTools.toggleRouteVisible,
    center: routeTools.centerRoute,
    remove: routeTools.deleteRoute,
    rename: routeTools.renameRoute,
    moveCheckpoint: routeTools.moveRoutePoint,
    deleteCheckpoint: routeTools.deleteRoutePoint,
    dropCheckpoint: routeTools.dropRoutePoint,
    setCheckpointLabel: routeTools.setRoutePointLabel,
    setCheckpointRadius: routeTools.setRoutePointRadius,
    moveBuildPoint: routeTools.moveBuildPoint,
    removeBuildPoint: routeTools.removeRouteBuildPoint,
  });
}

let installed = false;

/** Installs the layers; the map view must exist. */
export function installTrackTools(): void {
  if (installed) return;
  installed = true;
  listenToModel();
  bindWindowRows();
  routeSession.installRouteBuilderUndo(
    (route) => {
      redrawRoute(route);
      refreshRoutePanels();
    },
    routeTools.resumeRouteBuild,
  );
  trackSession.installTrackToolUndo(trackTools.resumeTrackTool);
  setToolHooks({
    startNewTrack: trackTools.startNewTrack,
    isTrackDrawing: trackSession.isTrackDrawing,
    addTrackPoint: trackTools.addTrackPoint,
    finishTrackDraw: trackTools.finishTrackDraw,
    cancelTrackDraw: trackTools.cancelTrackDraw,
    isTrackEditing: trackSession.isTrackEditing,
    finishTrackEdit: trackTools.finishTrackEdit,
    cancelTrackEdit: trackTools.cancelTrackEdit,
    startNewRoute: routeTools.startNewRoute,
    isRouteBuilding: routeSession.isRouteBuilding,
    isRouteCaptureMode: () => routeSession.isRouteCaptureMode(getCurrentMode()),
    routeBuildPointCount: routeSession.routeBuildPointCount,
    addRoutePoint: routeTools.addRoutePoint,
    removeLastRouteBuildPoint: routeTools.removeLastRouteBuildPoint,
    finishRouteDraw: routeTools.finishRouteDraw,
    cancelRouteDraw: routeTools.cancelRouteDraw,
    addRulerPoint: rulerPlayer.addRulerPoint,
    startRulerFrom: rulerPlayer.startRulerFrom,
    clearRuler: rulerPlayer.clearRuler,
    updateRulerPanel: rulerPlayer.updateRulerPanel,
  });
  onModalOpen('modal-tracks', refreshTrackPanels);
  onModalOpen('modal-routes', refreshRoutePanels);
  refreshTrackPanels();
  refreshRoutePanels();
  rulerPlayer.updateRulerPanel();
}

/** Large tracks follow the viewport: re-synced after every zoom and move. */
export function installViewportMarkerRefresh(): void {
  const map = mapState.map;
  if (!map) return;
  let zoomBefore = map.getZoom();
  map.on('zoomend moveend', () => {
    try {
      refreshViewportMarkers();
      // the "точки по экрану" tag follows the zoom
      const zoom = map.getZoom();
      if (zoom !== zoomBefore) updateTrackList();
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
  players: ReturnType<typeof rulerPlayer.playerStatus>;
  /** Tiles of drawn track lines: drawn and reused so far, kept now. */
  lineTiles: ReturnType<typeof trackLineTiles>;
} {
  return {
    mode: getCurrentMode(),
    drawing: trackSession.currentTrackDraw?.id ?? null,
    editing: trackSession.currentTrackEdit?.track.id ?? null,
    editSelected: trackSession.editSelectedPointIndex(),
    selectedTrackId: trackSession.selectedTrackId,
    tracks: tracks.map((t) => {
      const view = trackDrawingStatus(t);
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
    building: routeSession.currentRouteDraw?.id ?? null,
    buildMode: routeSession.currentRouteSession?.mode ?? null,
    selectedRouteId: routeSession.selectedRouteId,
    ruler: { points: rulerPoints.length, totalMeters: rulerTotalDist },
    players: rulerPlayer.playerStatus(),
    lineTiles: trackLineTiles(),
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
