// The operations the track and route windows, the ruler panel and the track-point menu call
// from markup; spread into the one `app` registry.
import * as RL from './route-layer';
import * as RP from './ruler-player-layer';
import * as TL from './track-layer';
import { getRoutePoints, getTrackPointTooltip, getTracksStatus } from './install';

export const trackActions = {
  // tracks
  startNewTrack: TL.startNewTrack,
  finishTrackDraw: TL.finishTrackDraw,
  finishTrackEdit: TL.finishTrackEdit,
  cancelTrackTool: TL.cancelTrackTool,
  undoLast: TL.undoLast,
  deleteSelectedTrackPoint: TL.deleteSelectedTrackPoint,
  splitSelectedTrackPoint: TL.splitSelectedTrackPoint,
  updateTrackPropLabels: TL.updateTrackPropLabels,
  applyTrackProps: TL.applyTrackProps,
  deleteSelectedTrack: TL.deleteSelectedTrack,
  centerSelectedTrack: TL.centerSelectedTrack,
  startTrackEdit: TL.startTrackEdit,
  reverseSelectedTrack: TL.reverseSelectedTrack,
  continueSelectedTrack: TL.continueSelectedTrack,
  selectTrackById: TL.selectTrack,
  toggleTrackVisible: TL.toggleTrackVisible,
  deleteTrackById: TL.deleteTrackById,
  ctxTrackAction: TL.ctxTrackAction,
  // player
  playSelectedTracks: RP.playSelectedTracks,
  pauseTrackPlayer: RP.pauseTrackPlayer,
  stopTrackPlayer: RP.stopTrackPlayer,
  onTrackSpeedChange: RP.onTrackSpeedChange,
  // routes
  startNewRoute: RL.startNewRoute,
  startRouteEdit: (id?: unknown) => RL.startRouteEdit(id),
  finishRouteDraw: RL.finishRouteDraw,
  cancelRouteDraw: RL.cancelRouteDraw,
  updateRoutePropLabels: RL.updateRoutePropLabels,
  applyRouteProps: RL.applyRouteProps,
  centerSelectedRoute: RL.centerSelectedRoute,
  toggleSelectedRouteVisible: RL.toggleSelectedRouteVisible,
  deleteSelectedRoute: RL.deleteSelectedRoute,
  selectRouteById: RL.selectRoute,
  moveRoutePoint: RL.moveRoutePoint,
  // ruler
  saveRulerAsTrack: RP.saveRulerAsTrack,
  undoRulerPoint: RP.undoRulerPoint,
  clearRuler: RP.clearRuler,
  closeRuler: RP.closeRuler,
  // automation read-outs
  getTracksStatus,
  getTrackPointTooltip,
  getRoutePoints,
  trackPointPixel: TL.trackPointPixel,
  createTrackFromPoints: (points: unknown[], name?: unknown, options?: Record<string, unknown>) => TL.createTrackFromPoints(points, name, options ?? {}).id,
};
