// The operations the track and route windows, the ruler panel and the track-point menu call
// from markup; spread into the one `app` registry.
import * as routeTools from './route-tools';
import { selectRoute, updateRoutePropLabels } from './route-window';
import * as rulerPlayer from './ruler-player-layer';
import { trackPointPixel } from './track-map';
import * as trackTools from './track-tools';
import { selectTrack, updateTrackPropLabels } from './track-window';
import { getRoutePoints, getTrackPointTooltip, getTracksStatus } from './install';

export const trackActions = {
  // tracks
  startNewTrack: trackTools.startNewTrack,
  finishTrackDraw: trackTools.finishTrackDraw,
  finishTrackEdit: trackTools.finishTrackEdit,
  cancelTrackTool: trackTools.cancelTrackTool,
  undoLast: trackTools.undoLast,
  deleteSelectedTrackPoint: trackTools.deleteSelectedTrackPoint,
  splitSelectedTrackPoint: trackTools.splitSelectedTrackPoint,
  updateTrackPropLabels,
  applyTrackProps: trackTools.applyTrackProps,
  deleteSelectedTrack: trackTools.deleteSelectedTrack,
  centerSelectedTrack: trackTools.centerSelectedTrack,
  startTrackEdit: trackTools.startTrackEdit,
  reverseSelectedTrack: trackTools.reverseSelectedTrack,
  continueSelectedTrack: trackTools.continueSelectedTrack,
  selectTrackById: selectTrack,
  toggleTrackVisible: trackTools.toggleTrackVisible,
  deleteTrackById: trackTools.deleteTrackById,
  ctxTrackAction: trackTools.ctxTrackAction,
  // player
  playSelectedTracks: rulerPlayer.playSelectedTracks,
  pauseTrackPlayer: rulerPlayer.pauseTrackPlayer,
  stopTrackPlayer: rulerPlayer.stopTrackPlayer,
  onTrackSpeedChange: rulerPlayer.onTrackSpeedChange,
  // routes
  startNewRoute: routeTools.startNewRoute,
  startRouteEdit: (id?: unknown) => routeTools.startRouteEdit(id),
  finishRouteDraw: routeTools.finishRouteDraw,
  cancelRouteDraw: routeTools.cancelRouteDraw,
  updateRoutePropLabels,
  applyRouteProps: routeTools.applyRouteProps,
  centerSelectedRoute: routeTools.centerSelectedRoute,
  toggleSelectedRouteVisible: routeTools.toggleSelectedRouteVisible,
  deleteSelectedRoute: routeTools.deleteSelectedRoute,
  selectRouteById: selectRoute,
  moveRoutePoint: routeTools.moveRoutePoint,
  // ruler
  saveRulerAsTrack: rulerPlayer.saveRulerAsTrack,
  undoRulerPoint: rulerPlayer.undoRulerPoint,
  clearRuler: rulerPlayer.clearRuler,
  closeRuler: rulerPlayer.closeRuler,
  // automation read-outs
  getTracksStatus,
  getTrackPointTooltip,
  getRoutePoints,
  trackPointPixel: trackPointPixel,
  createTrackFromPoints: (points: unknown[], name?: unknown, options?: Record<string, unknown>) => trackTools.createTrackFromPoints(points, name, options ?? {}).id,
};
