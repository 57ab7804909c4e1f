/*
 * Passes one registry through each command's register function, handing over only the worker queue
 * or application state that command needs. Several keep references into the application, so it
 * must outlive every handler added here; the sync key command takes nothing from it.
 */
#include "gui/commands/commands.h"

#include "core/bridge/permissions.h"
#include "core/commands/area_download.h"
#include "core/commands/fetch_tile_bytes.h"
#include "core/commands/offline_maps.h"
#include "gui/app/application.h"

namespace velmora::commands {

void registerAll(bridge::Registry& registry, app::Application& app) {
  registerFetchTileBytes(registry, app.workers().tiles);
  registerOpenMapViewer(registry, app);
  registerCheckAppUpdate(registry, app);
  registerInstallAppUpdate(registry, app);
  registerOfflineMaps(registry, app.offlineMaps(), app.workers().files, bridge::Permissions::appOrigin());
  registerAreaDownload(registry, app.areaDownloads(), app.workers().files);
  registerSyncKey(registry);
}

}  // namespace velmora::commands
