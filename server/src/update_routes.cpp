/*
 * Checks the shape of an update manifest text and serves the store's current snapshot over HTTP.
 */
#include "update_routes.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "catalog_store.h"

namespace velmora::server {

std::string manifestDocumentProblem(const std::string& text) {
  // With exceptions switched off, broken text yields a discarded value, which the next line tests.
  auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) return "not JSON";
  if (!doc.is_object()) return "not a JSON object";
  // contains comes first because operator[] on this non-const object would insert a missing key as
  // null.
  if (!doc.contains("version") || !doc["version"].is_string()) return "no text \"version\"";
  bool platforms = doc.contains("platforms") && doc["platforms"].is_object();
  bool single = doc.contains("url") && doc["url"].is_string() && doc.contains("signature") && doc["signature"].is_string();
  if (!platforms && !single) return "neither a \"platforms\" object nor the texts \"url\" and \"signature\"";
  return {};
}

void registerUpdateRoutes(httplib::Server& server, CatalogStore* manifest) {
  // The handler keeps the raw pointer and asks for the snapshot on each request, so a non-null
  // store must outlive the server's use of this route.
  server.Get("/api/updates/latest.json", [manifest](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-cache");
    auto snapshot = manifest ? manifest->current() : nullptr;
    if (!snapshot) {
      res.status = 204;
      return;
    }
    res.set_content(snapshot->body, "application/json; charset=utf-8");
  });
}

}  // namespace velmora::server
