// GET /api/updates/latest.json: the manifest file the operator publishes (--update-manifest),
// served verbatim; 204 (no update) while none is configured.
#pragma once

#include <string>

namespace httplib {
class Server;
}

namespace velmora::server {

class CatalogStore;

/// Why a text is not an update manifest (a JSON object with a text `version` and either a
/// `platforms` object or the texts `url` and `signature`), or empty.
std::string manifestDocumentProblem(const std::string& text);

/// `manifest` may be null: then every request is answered 204.
void registerUpdateRoutes(httplib::Server& server, CatalogStore* manifest);

}  // namespace velmora::server
