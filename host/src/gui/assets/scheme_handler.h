// Serves the embedded asset table, the tiles of the active offline maps, online tiles fetched by
// the host, the area download's tiles and the state file, on the app scheme to the main view only.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "gui/assets/area_route.h"
#include "gui/assets/state_route.h"

namespace velmora {
class WorkerPool;
namespace offline {
class ActiveMaps;
}
}  // namespace velmora

namespace velmora::assets {

// Where /offline/<map id>/<z>/<x>/<y> is read: the active maps, on a pool off the main loop.
struct OfflineTiles {
  offline::ActiveMaps* maps = nullptr;
  WorkerPool* pool = nullptr;
};

// Where /tile-bytes?url=… is fetched from the network.
inline constexpr const char* kOnlineTilePath = "/tile-bytes";

// `allowedView` answers the one view whose requests are served (it may be null before it exists).
void registerAppScheme(WebKitWebContext* context, const std::string& scheme, std::function<WebKitWebView*()> allowedView,
                       OfflineTiles offlineTiles, WorkerPool* onlineTiles, StateFiles stateFiles, AreaTiles areaTiles);

}  // namespace velmora::assets
