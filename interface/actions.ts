// The one registry of operations that markup may call, published as the global namespace `app`
// (onclick="app.openModal('modal-settings')"). Nothing else is global.
import { dialogCancel, dialogOk, vmdConfirm, vmdConfirmDanger, vmdPrompt } from './shell/dialog';
import { hostInvoke, isHostRuntime } from './shell/host';
import { bringModalToFront, closeAllModals, closeModal, openModal, startDrag, switchTab } from './shell/modals';
import { dismissOnboarding, showOnboarding } from './shell/onboarding';
import { openWorkDir, saveSettingsWindow, updateSettingValueText } from './shell/settings-window';
import { closeShortcutsHelp, showShortcutsHelp } from './shell/shortcuts';
import { getTheme, setTheme } from './shell/theme';
import { showToast } from './shell/toast';
import { syncActions } from './online/sync';
import { showServerNotice } from './shell/toolbar';
import {
  addWaypointFromSearch,
  calculateOsrmRoute,
  centerOsrmRoute,
  clearOsrmRoute,
  clearSearch,
  deleteOsrmRoute,
  getRoutingStatus,
  goToSearchResult,
  onSearchInput,
  osrmLayerStatus,
  saveOsrmRouteAsTrack,
  searchMarkerPosition,
  searchResultAction,
  selectOsrmRoute,
  setRoutePoint,
  startRoutePick,
  swapRouteEndpoints,
  toggleOsrmRouteVisible,
} from './online';
import {
  openMapAtLatLng,
  openMapViewerUrl,
  openWaypointExternalMap,
  openWaypointMapByIndex,
  openWaypointMarkerMap,
} from './shell/external-maps';
import {
  getRaceReportStatus,
  openRaceReport,
  rrClose,
  rrExportHTML,
  rrGenerate,
  rrRender,
  rrShowCursor,
  rrSwitchTab,
  rrZoomSegment,
} from './race/panel';
import {
  getLivePollTiming,
  getLiveStatus,
  liveCancelGroupEdit,
  liveChangeStatus,
  liveDeleteGroup,
  liveHandleGroupChange,
  livePickGroupColor,
  liveSaveGroup,
  liveSetCollapsed,
  liveMarkerPixel,
  liveShowAll,
  liveStartGroupEdit,
  liveZoomToRow,
  openLiveGroupsManager,
  renderLiveGroupPalette,
  toggleLive,
  toggleLiveMyTrails,
} from './online/live';
import {
  getLiveMessagesStatus,
  liveAcceptIncomingShare,
  liveDeclineIncomingShare,
  liveFetchMessages,
  liveFetchShareInbox,
  liveHandleSharePresetChange,
  liveHandleShareTargetModeChange,
  liveImportMessageAttachment,
  liveOpenDeviceThread,
  liveOpenPreviewThread,
  liveOpenShareModal,
  liveSelectThread,
  liveSendMessage,
  liveSendShare,
  openLiveMessagesModal,
} from './online/messages';
import { checkForUpdates, fallbackCheckForUpdates, getUpdateState, installPendingUpdate } from './shell/updates';
import { closeCtxMenu, ctxAction, ctxMapAction } from './shell/context-menu';
import {
  applyBulkEdit,
  applyQuickRename,
  applyWaypointProps,
  clearAllWaypoints,
  deleteSelectedWaypoints,
  deleteWaypointSet,
  getWaypointsStatus,
  waypointPixel,
  onSetSelectChange,
  openWaypointPropsByNum,
  promptNewSet,
  renameWaypointSet,
  selectAllWaypoints,
  selectWptIcon,
  setMode,
  toggleBulkEditPanel,
  toggleLock,
  toggleMode,
  toggleSetVisibility,
  updateWptTable,
} from './waypoints';
import {
  clearTileCache,
  getTileCacheStatus,
  setCacheEnabled,
  setCacheMaxSize,
  setCachePrefetch,
  updateCacheUI,
} from './maps';
import {
  addCustomLayer,
  deleteCustomLayer,
  getMapStatus,
  hideAddCustomLayer,
  importLocusXml,
  pickCustomLayerXml,
  refreshTileCatalog,
  setCustomLayer,
  setLayer,
  setMapView,
  setOverlayOpacity,
  showAddCustomLayer,
  showHiddenLayersManager,
  toggleLayerHidden,
  toggleOverlay,
  deleteOfflineMap,
  getOfflineMapsStatus,
  getOfflineTileImage,
  importOfflineMapFile,
  scanOfflineMaps,
  setOfflineLayerOpacity,
  toggleOfflineLayer,
  toggleOfflineMap,
  areaDownloadActions,
} from './maps';
import { applyState, collectState, snapshotText } from './model';
import { clearSelectedDataConfirmed, isStateRestored, loadStateFromFile, saveStateToFile, setClearConfirmChecks, showClearConfirm, updateClearConfirmCount, whenStateComplete } from './workspace';
import { trackActions } from './tracks/actions';
import {
  getExportPlan,
  openGpxFile,
  openRouteFile,
  openSaveGpxDialog,
  openTrackFile,
  openWaypointFile,
  renderLoadedSourceFiles,
  saveRoutesFile,
  saveSelectedGPX,
  saveTracksFile,
  saveWaypointsGPX,
  saveWaypointsWPT,
} from './files';

export const actions = {
  // windows and feedback
  openModal,
  closeModal,
  closeAllModals,
  bringModalToFront,
  startDrag,
  switchTab,
  vmdConfirm,
  vmdPrompt,
  vmdConfirmDanger,
  dialogOk,
  dialogCancel,
  showToast,
  // theme, help and first-run guide
  getTheme,
  setTheme,
  showShortcutsHelp,
  closeShortcutsHelp,
  showOnboarding,
  dismissOnboarding,
  // settings window
  updateSettingValueText,
  openWorkDir,
  saveSettingsWindow,
  // toolbar
  showServerNotice,
  // address search (toolbar box and its results) and road routing (the routing window)
  onSearchInput,
  clearSearch,
  searchResultAction,
  goToSearchResult,
  addWaypointFromSearch,
  setRoutePoint,
  startRoutePick,
  swapRouteEndpoints,
  calculateOsrmRoute,
  clearOsrmRoute,
  selectOsrmRoute,
  toggleOsrmRouteVisible,
  centerOsrmRoute,
  saveOsrmRouteAsTrack,
  deleteOsrmRoute,
  getRoutingStatus,
  osrmLayerStatus,
  searchMarkerPosition,
  // server sync window
  ...syncActions,
  // map layers and custom layers
  setLayer,
  toggleOverlay,
  setOverlayOpacity,
  refreshTileCatalog,
  showHiddenLayersManager,
  toggleLayerHidden,
  showAddCustomLayer,
  hideAddCustomLayer,
  addCustomLayer,
  deleteCustomLayer,
  setCustomLayer,
  pickCustomLayerXml,
  importLocusXml,
  // offline maps: the window, its cards and the layer-window rows
  scanOfflineMaps,
  toggleOfflineMap,
  deleteOfflineMap,
  importOfflineMapFile,
  toggleOfflineLayer,
  setOfflineLayerOpacity,
  getOfflineMapsStatus,
  getOfflineTileImage,
  // area tile download: picker, dialog, download
  ...areaDownloadActions,
  // tile cache (settings window tab)
  updateCacheUI,
  clearTileCache,
  setCacheEnabled,
  setCacheMaxSize,
  setCachePrefetch,
  getTileCacheStatus,
  // application updates (about window)
  checkForUpdates: (silent?: boolean) => checkForUpdates(silent === true),
  installPendingUpdate,
  fallbackCheckForUpdates: (silent?: boolean) => fallbackCheckForUpdates(silent === true),
  getUpdateState,
  // external maps (menus, waypoint table and properties window)
  openWaypointMarkerMap,
  openWaypointMapByIndex,
  openMapAtLatLng,
  openWaypointExternalMap,
  openMapViewerUrl,
  // interaction modes and object lock
  toggleMode,
  setMode,
  toggleLock,
  // context menus
  ctxAction,
  ctxMapAction,
  closeCtxMenu,
  // waypoint window, quick rename and properties dialog
  onSetSelectChange,
  promptNewSet,
  toggleSetVisibility,
  renameWaypointSet,
  deleteWaypointSet,
  updateWptTable,
  selectAllWaypoints,
  deleteSelectedWaypoints,
  clearAllWaypoints,
  toggleBulkEditPanel,
  applyBulkEdit,
  applyQuickRename,
  openWaypointPropsByNum,
  applyWaypointProps,
  selectWptIcon,
  // live monitoring and live groups
  toggleLive,
  liveSetCollapsed,
  liveShowAll,
  liveMarkerPixel,
  liveZoomToRow,
  liveChangeStatus,
  liveHandleGroupChange,
  toggleLiveMyTrails,
  openLiveGroupsManager,
  liveStartGroupEdit,
  liveCancelGroupEdit,
  liveSaveGroup,
  liveDeleteGroup,
  livePickGroupColor,
  renderLiveGroupPalette,
  getLiveStatus,
  getLivePollTiming,
  // live messages and GPX shares
  openLiveMessagesModal,
  liveOpenDeviceThread,
  liveSelectThread,
  liveSendMessage,
  liveFetchMessages,
  liveOpenPreviewThread,
  liveImportMessageAttachment,
  liveOpenShareModal,
  liveHandleShareTargetModeChange,
  liveHandleSharePresetChange,
  liveSendShare,
  liveFetchShareInbox,
  liveAcceptIncomingShare,
  liveDeclineIncomingShare,
  getLiveMessagesStatus,
  // race report: dialog, panel, charts, timeline, overlays and export
  openRaceReport,
  rrGenerate,
  rrRender,
  rrSwitchTab,
  rrZoomSegment,
  rrShowCursor,
  rrClose,
  rrExportHTML,
  getRaceReportStatus,
  // file open and save, the files window and the selective export
  saveTracksFile,
  openTrackFile,
  saveRoutesFile,
  openRouteFile,
  saveWaypointsWPT,
  saveWaypointsGPX,
  openWaypointFile,
  openGpxFile,
  openSaveGpxDialog,
  saveSelectedGPX,
  renderLoadedSourceFiles,
  // clear-data window
  showClearConfirm,
  clearSelectedDataConfirmed,
  setClearConfirmChecks,
  updateClearConfirmCount,
  // tracks, checkpoint routes, the track player and the ruler
  ...trackActions,
  // map read-out and view moves, for automation
  getMapStatus,
  setMapView,
  getWaypointsStatus,
  waypointPixel,
  getExportPlan,
  // the state snapshot, for automation (the host suites and the snapshot benchmark)
  collectState,
  snapshotText,
  applyState,
  isStateRestored,
  whenStateComplete,
  saveStateToFile,
  loadStateFromFile,
  // host bridge helpers, for automation and the page's own scripts
  isHostRuntime,
  hostInvoke,
};

export type AppActions = typeof actions;

declare global {
  interface Window {
    app: AppActions;
  }
}

/** Publishes `app` once; later calls leave the first namespace in place. */
export function installActions(): void {
  if ('app' in window) return;
  Object.defineProperty(window, 'app', { value: Object.freeze({ ...actions }), enumerable: true });
}
