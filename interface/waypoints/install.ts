// Wiring of waypoint editing into the document: marker events, the model's events, the map
// click dispatch of the modes, the context-menu and keyboard hooks, and the window's opening hook.
import type * as Leaflet from 'leaflet';
import { mapState } from '../maps';
import {
  defaultCheckpointLabel,
  fitToLatLngs,
  modelEvents,
  routes,
  tracks,
  undoLastAction,
  waypoints,
  type Waypoint,
} from '../model';
import { setCtxHandledByMarker, setContextMenuHooks, showCtxMenu, closeCtxMenu } from '../shell/context-menu';
import { setExternalMapSources } from '../shell/external-maps';
import { setKeyboardHooks } from '../shell/keyboard';
import { onModalOpen } from '../shell/modals';
import { showToast } from '../shell/toast';
import { callTool } from '../shell/tool-hooks';
import { addWaypoint, centerMapOn, deleteWaypoint, isWaypointPresent, moveWaypoint } from './editing';
import { NO_OBJECTS_MESSAGE, visibleObjectPositions } from './fit';
import { drawWaypoint, hideWaypoint, refreshWaypoint, setMarkerHandlers } from './markers';
import { isFinishingRepeatClick, mapClickAction, mapDblClickAction, ROUTE_CLICK_HINT, TRACK_EDIT_CLICK_HINT } from './mode-table';
import { setMode, toggleLock, toggleMode } from './modes';
import { forgetActiveWaypoint, getWaypointPropCoordinates, showWptPopup } from './props';
import { closeQuickRename, openQuickRename } from './quick-rename';
import { editorState } from './state';
import { fillBulkIconOptions, installTableEvents, updateOpenedWptTable, updateSetSelector, updateWptTable } from './table';

function onMarkerClick(wp: Waypoint, event: Leaflet.LeafletMouseEvent): void {
  // the second click of the double click that finishes a route must not take the waypoint again
  if (isFinishingRepeatClick(editorState.currentMode, event?.originalEvent?.detail)) return;
  if (callTool('isRouteCaptureMode') === true) {
    callTool('addRoutePoint', { lat: wp.wpData.lat, lng: wp.wpData.lng }, wp.wpData.name, { radius: wp.wpData.radius, waypointId: wp.wpData.id });
    return;
  }
  openQuickRename(wp);
}

function onMarkerContextMenu(wp: Waypoint, event: Leaflet.LeafletMouseEvent): void {
  setCtxHandledByMarker(true);
  showCtxMenu(event.originalEvent, wp);
}

export function fitAllObjects(): void {
  const request = fitToLatLngs(visibleObjectPositions(waypoints, tracks, routes));
  if (!request) {
    showToast(NO_OBJECTS_MESSAGE);
    return;
  }
  mapState.map?.fitBounds(request.bounds, { padding: request.padding });
}

function onMapClick(event: Leaflet.LeafletMouseEvent): void {
  closeCtxMenu();
  const at = event.latlng.wrap();
  const position = { lat: at.lat, lng: at.lng };
  if (callTool('isRoutePickActive') === true) {
    callTool('pickRouteEndpoint', position);
    return;
  }
  if (callTool('isAreaSelecting') === true) return;
  if (isFinishingRepeatClick(editorState.currentMode, event.originalEvent?.detail)) return;
  switch (mapClickAction(editorState.currentMode, callTool('isRouteBuilding') === true)) {
    case 'add-waypoint':
      addWaypoint(position);
      break;
    case 'add-track-point':
      callTool('addTrackPoint', position);
      break;
    case 'track-edit-hint':
      showToast(TRACK_EDIT_CLICK_HINT);
      break;
    case 'route-hint':
      showToast(ROUTE_CLICK_HINT);
      break;
    case 'add-free-checkpoint':
      callTool('addRoutePoint', position, defaultCheckpointLabel(callTool('routeBuildPointCount') ?? 0), {});
      break;
    case 'add-ruler-point':
      callTool('addRulerPoint', position);
      break;
    case 'none':
      break;
  }
}

function onMapDblClick(): void {
  switch (mapDblClickAction(editorState.currentMode)) {
    case 'finish-track':
      callTool('finishTrackDraw');
      break;
    case 'finish-track-edit':
      callTool('finishTrackEdit');
      break;
    case 'finish-route':
      callTool('finishRouteDraw');
      break;
    case 'none':
      break;
  }
}

let installed = false;

/** Installs waypoint editing; the map view must exist (it is made first). */
export function installWaypointEditing(): void {
  if (installed) return;
  installed = true;
  setMarkerHandlers({
    click: onMarkerClick,
    contextmenu: onMarkerContextMenu,
    dragstart: () => closeQuickRename(),
    dragend: (wp) => {
      refreshWaypoint(wp);
      updateWptTable();
    },
  });
  modelEvents.on('waypointRemoved', (wp) => {
    hideWaypoint(wp);
    forgetActiveWaypoint(wp);
  });
  modelEvents.on('waypointRestored', ({ waypoint, hadCircle }) => drawWaypoint(waypoint, hadCircle));
  modelEvents.on('waypointsChanged', updateWptTable);
  modelEvents.on('setsChanged', updateSetSelector);
  setContextMenuHooks({
    waypointAt: (index) => waypoints[index] ?? null,
    isWaypointPresent,
    latLngOfEvent: (event) => {
      const map = mapState.map;
      if (!map) return null;
      const at = map.mouseEventToLatLng(event).wrap();
      return { lat: at.lat, lng: at.lng };
    },
    openWaypointProps: showWptPopup,
    moveWaypoint,
    deleteWaypoint,
    addWaypointAt: (position) => addWaypoint(position),
    centerMapOn,
  });
  setKeyboardHooks({
    setMode,
    toggleMode,
    toggleLock,
    fitAllObjects,
    undo: () => void undoLastAction(),
  });
  setExternalMapSources({ waypointPropCoordinates: getWaypointPropCoordinates });
  onModalOpen('modal-wpts', updateOpenedWptTable);
  fillBulkIconOptions();
  installTableEvents();
  const map = mapState.map;
  if (map) {
    map.on('click', onMapClick);
    map.on('dblclick', onMapDblClick);
  }
}
