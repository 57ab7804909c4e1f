// Interface entry point: the main script of the document, run in its fixed order once the body
// is parsed. Lines starting with "hook:" mark where a later subsystem's start-up step goes.
import { installActions } from './actions';
import { installAboutWindow } from './shell/about';
import { BUILD } from './shell/build-info';
import { installDialogInputEnter } from './shell/dialog';
import { installSearchAndRouting } from './online';
import { installRaiseOnPress, installWindowFitting } from './shell/modals';
import { installSettingsWindow, snapshotSettings } from './shell/settings-window';
import { installHelpKey } from './shell/shortcuts';
import { installToolbarFit } from './shell/toolbar-fit';
import { initApp, signalReady } from './shell/startup';
import { showToast } from './shell/toast';
import { installModelUndoHandlers, setSnapshotMapHooks, setSnapshotSettingsHooks, setUndoFeedback, waypoints } from './model';
import { setExternalMapSources } from './shell/external-maps';
import { setStartupHooks } from './shell/hooks';
import { runStartupUpdateCheck } from './shell/updates';
import {
  installAreaDownload,
  installCustomLayers,
  installMapView,
  installOfflineMaps,
  installTileCache,
  startBaseLayers,
  startupScanOfflineMaps,
} from './maps';
import { installContextMenus } from './shell/context-menu';
import { installKeyboardHandler } from './shell/keyboard';
import { installIconPicker, installWaypointEditing } from './waypoints';
import { installTrackTools, installViewportMarkerRefresh } from './tracks/install';
import { installRaceReport } from './race/panel';
import {
  initWorkingDirectory,
  installSnapshotAutosave,
  installStateFileAutosave,
  installWorkingDirectoryHooks,
  installWorkspaceShellHooks,
  restoreMapView,
  restoreWorkingState,
  whenStateComplete,
} from './workspace';
import { snapshotMapView } from './maps';
import { installDialogFolders, installFileFlow } from './files';
import { installSync, startupSyncConfiguration, syncIdentity } from './online/sync';
import { installLive, setLiveIdentitySource } from './online/live';
import { installLiveMessages } from './online/messages';

document.documentElement.dataset.version = BUILD.version;
installActions();
installModelUndoHandlers();
installWorkspaceShellHooks();
setUndoFeedback(showToast);
installToolbarFit();
installSettingsWindow();
installAboutWindow();
setExternalMapSources({ waypointAt: (index) => waypoints[index] ?? null });
setStartupHooks({ checkForUpdate: () => runStartupUpdateCheck(), scanOfflineMaps: startupScanOfflineMaps });
installWorkingDirectoryHooks();
setSnapshotMapHooks(snapshotMapView);
setSnapshotSettingsHooks(snapshotSettings);
setStartupHooks({
  prepareWorkingDirectory: initWorkingDirectory,
  restoreWorkingState,
  restoreMapView,
  // the silent pull replaces the whole state: not before the state file's held-back tracks are in
  loadSyncConfiguration: () => whenStateComplete().then(startupSyncConfiguration),
});

// hook: map view with its controls and the status-bar handlers (sb-coords, sb-zoom)
installMapView();
// hook: global keyboard handler
installKeyboardHandler();
// hook: map click and double-click dispatch of the interaction modes
installWaypointEditing();
installTrackTools();
installRaceReport();
// hook: open the tile cache (not awaited)
installTileCache();
// hook: first base layer "OpenStreetMap" and the layer catalogue request
startBaseLayers();
// hook: remembered dialog folders
installDialogFolders();
// hook: document click and map context-menu handlers
installContextMenus();
installRaiseOnPress();
installWindowFitting();
installViewportMarkerRefresh();
installDialogInputEnter();
// hook: icon picker cells
installIconPicker();
// hook: snapshot save on page unload and every 30 s
installSnapshotAutosave();
// hook: sync configuration load after 100 ms
installSync();
// hook: state-file save every 60 s
installStateFileAutosave();
// hook: custom layers
installCustomLayers();
// hook: files dropped onto the map
installFileFlow();
// hook: offline-map drop zone and window
installOfflineMaps();
// hook: area tile download (picker, dialog)
installAreaDownload();
installHelpKey();
void initApp();

// hook: search and routing
installSearchAndRouting();
// hook: live monitoring (cached live data, panel dragging), then its selectors and buttons
setLiveIdentitySource(syncIdentity);
installLive();
installLiveMessages();
signalReady();
