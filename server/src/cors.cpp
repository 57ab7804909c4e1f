/*
 * Judges an Origin header and turns the verdict into response headers. The post-routing handler
 * marks ordinary answers, and the OPTIONS handler adds what a preflight needs; both hold their own
 * copy of the policy.
 */
#include "cors.h"

#include <algorithm>

#include <httplib.h>

#include "origin.h"

namespace velmora::server {

bool isLoopbackHttpOrigin(const std::string& text) {
  auto origin = parseOrigin(text);
  return origin && origin->scheme == "http" &&
         (origin->host == "127.0.0.1" || origin->host == "localhost" || origin->host == "[::1]");
}

bool CorsPolicy::allows(const std::string& origin) const {
  if (origin == kAppOrigin || isLoopbackHttpOrigin(origin)) return true;
  // Extra origins match by exact text, so a trailing slash or other letter case fails.
  return std::find(extra_.begin(), extra_.end(), origin) != extra_.end();
}

void installCors(httplib::Server& server, const CorsPolicy& policy) {
  server.set_post_routing_handler([policy](const httplib::Request& req, httplib::Response& res) {
    // Set before the origin check, so caches also keep answers without CORS headers apart by
    // origin.
    res.set_header("Vary", "Origin");
    auto origin = req.get_header_value("Origin");
    if (origin.empty() || !policy.allows(origin)) return;
    res.set_header("Access-Control-Allow-Origin", origin);
    res.set_header("Access-Control-Expose-Headers", "ETag, Last-Modified");
  });
  server.Options(R"(.*)", [policy](const httplib::Request& req, httplib::Response& res) {
    auto origin = req.get_header_value("Origin");
    if (origin.empty() || !policy.allows(origin)) {
      res.status = 403;
      return;
    }
    // Access-Control-Allow-Origin is left to the post-routing handler, which runs on this answer
    // too.
    res.status = 204;
    res.set_header("Access-Control-Allow-Methods", "GET, HEAD, POST, PUT, DELETE, OPTIONS");
    res.set_header("Access-Control-Allow-Headers", "Content-Type, X-Sync-Email, X-Sync-Key, Cache-Control");
    res.set_header("Access-Control-Max-Age", "600");
  });
}

}  // namespace velmora::server
