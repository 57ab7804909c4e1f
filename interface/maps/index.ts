// What the document start-up and the markup registry use of the maps subsystem.
export { getMapStatus, setMapView } from './automation';
export {
  addCustomLayer,
  deleteCustomLayer,
  hideAddCustomLayer,
  importLocusXml,
  installCustomLayers,
  pickCustomLayerXml,
  setCustomLayer,
  showAddCustomLayer,
} from './custom-layers-ui';
export {
  refreshTileCatalog,
  setLayer,
  setOverlayOpacity,
  showHiddenLayersManager,
  startBaseLayers,
  toggleLayerHidden,
  toggleOverlay,
} from './layers';
export { installMapView } from './map-view';
export { onMapMoveEnd, snapshotMapView } from './snapshot-view';
export { mapState } from './map-state';
export {
  deleteOfflineMap,
  ensureOfflineMapsDir,
  getOfflineMapsStatus,
  getOfflineTileImage,
  importOfflineMapFile,
  installOfflineMapBrowserFile,
  installOfflineMapFromPath,
  installOfflineMaps,
  isOfflineMapFileName,
  scanOfflineMaps,
  setOfflineLayerOpacity,
  startupScanOfflineMaps,
  toggleOfflineLayer,
  toggleOfflineMap,
} from './offline';
export { areaDownloadActions, installAreaDownload } from './area-download';
export {
  clearTileCache,
  getTileCacheStatus,
  installTileCache,
  setCacheEnabled,
  setCacheMaxSize,
  setCachePrefetch,
  updateCacheUI,
} from './tile-cache';
