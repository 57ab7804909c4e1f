// GET /api/tiles-catalog.json on the web server.
#pragma once

namespace httplib {
class Server;
}

namespace velmora::server {

class CatalogStore;

/// `store` may be null: the server then answers that it has no catalogue.
void registerCatalogRoutes(httplib::Server& server, CatalogStore* store);

}  // namespace velmora::server
