// Tile proxy routes of the live server.
#pragma once

#include <map>
#include <string>

#include "tile_proxy.h"

namespace httplib {
class Server;
}

namespace velmora::server {

void registerProxyRoutes(httplib::Server& server, std::map<std::string, std::string> upstreams, TileFetcher fetch);

}  // namespace velmora::server
