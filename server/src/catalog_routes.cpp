/*
 * Serves the catalogue over HTTP, answering 304 when the client's copy is still current. The
 * handler keeps the raw store pointer, so a store that is given must outlive the server's use of
 * the route.
 */
#include "catalog_routes.h"

#include <httplib.h>

#include "catalog_store.h"
#include "http_cache.h"

namespace velmora::server {

void registerCatalogRoutes(httplib::Server& server, CatalogStore* store) {
  server.Get("/api/tiles-catalog.json", [store](const httplib::Request& req, httplib::Response& res) {
    // The shared pointer keeps this version alive until the response is filled, even if another
    // request replaces it meanwhile.
    auto snapshot = store ? store->current() : nullptr;
    if (!snapshot) {
      res.status = 404;
      res.set_content(R"({"ok":false,"error":"no catalogue on this server"})", "application/json");
      return;
    }
    // Clients may keep a copy but must revalidate it, so a changed file is seen at once.
    res.set_header("Cache-Control", "no-cache");
    // Both validators are set before the 304 branch, so that answer carries them too.
    res.set_header("ETag", snapshot->etag);
    res.set_header("Last-Modified", httpDate(snapshot->lastModified));
    if (isNotModified(req.get_header_value("If-None-Match"), req.get_header_value("If-Modified-Since"),
                      snapshot->etag, snapshot->lastModified)) {
      res.status = 304;
      return;
    }
    res.set_content(snapshot->body, "application/json; charset=utf-8");
  });
}

}  // namespace velmora::server
