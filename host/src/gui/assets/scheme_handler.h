// Serves the embedded asset table, the tiles of the active offline maps and online tiles fetched by
// the host, on the app scheme to the main view only.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace velmora {
class WorkerPool;
namespace offline {
class ActiveMaps;
}
namespace commands {
class AreaDownloads;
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

// /area-tile?id=&z=&x=&y=: a tile put into a running area download's file. POST carries the image as
// the body (a composed tile); GET with &url= has the host fetch the tile and store it, so the bytes of
// a single-layer download never pass through the page. Inserts run on `pool`; fetches on the online pool.
inline constexpr const char* kAreaTilePath = "/area-tile";
struct AreaTiles {
  commands::AreaDownloads* downloads = nullptr;
  WorkerPool* pool = nullptr;
};

// `allowedView` answers the one view whose requests are served (it may be null before it exists).
void registerAppScheme(WebKitWebContext* context, const std::string& scheme, std::function<WebKitWebView*()> allowedView,
                       OfflineTiles offlineTiles, WorkerPool* onlineTiles, AreaTiles areaTiles);

}  // namespace velmora::assets
