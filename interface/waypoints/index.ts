// Waypoint editing: modes and the object lock, waypoints on the map, sets, the waypoint window,
// the quick-rename popup and the properties dialog. Other subsystems import from here.
export { getWaypointsStatus, waypointPixel } from './automation';
export type { WaypointsStatus } from './automation';
export { addWaypoint, centerMapOn, deleteWaypoint, DELETED_MESSAGE, moveWaypoint } from './editing';
export type { AddWaypointContext, AddWaypointExtra } from './editing';
export { fitAllObjects, installWaypointEditing } from './install';
export {
  displaySymbol,
  drawWaypoint,
  expectShownWaypoints,
  getDefaultRadius,
  hideWaypoint,
  makeDivIcon,
  refreshWaypoint,
  settleWaypointDrawing,
  showWaypoint,
  updateWaypointCircle,
} from './markers';
export { isFinishingRepeatClick, modeNames } from './mode-table';
export type { ModeKey } from './mode-table';
export { setMode, toggleLock, toggleMode } from './modes';
export { applyWaypointProps, getWaypointPropCoordinates, installIconPicker, selectWptIcon, showWptPopup } from './props';
export { applyQuickRename, openQuickRename, openWaypointPropsByNum } from './quick-rename';
export { deleteWaypointSet, onSetSelectChange, promptNewSet, renameWaypointSet, toggleSetVisibility } from './sets';
export { getCurrentMode, isObjectsLocked } from './state';
export {
  applyBulkEdit,
  clearAllWaypoints,
  deleteSelectedWaypoints,
  selectAllWaypoints,
  toggleBulkEditPanel,
  updateSetSelector,
  updateWptTable,
} from './table';
