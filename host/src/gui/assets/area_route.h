// The area download's tile route on the app scheme.
#pragma once

#include <webkit2/webkit2.h>

namespace velmora {
class WorkerPool;
namespace commands {
class AreaDownloads;
}
}  // namespace velmora

namespace velmora::assets {

// /area-tile?id=&z=&x=&y=: a tile put into a running area download's file. POST carries the image as
// the body (a composed tile); GET with &url= has the host fetch the tile and store it, so the bytes of
// a single-layer download never pass through the page. Inserts run on `pool`; fetches and their inserts
// on `fetches`, whose four threads bound the requests in flight to the tile service.
inline constexpr const char* kAreaTilePath = "/area-tile";
struct AreaTiles {
  commands::AreaDownloads* downloads = nullptr;
  WorkerPool* pool = nullptr;
  WorkerPool* fetches = nullptr;
};

void serveAreaTile(WebKitURISchemeRequest* request, const AreaTiles& area, const char* address);

}  // namespace velmora::assets
