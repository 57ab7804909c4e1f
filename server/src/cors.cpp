#include "cors.h"

#include <algorithm>
#include <cctype>

#include <httplib.h>

namespace velmora::server {

bool isLoopbackHttpOrigin(const std::string& origin) {
  for (const char* host : {"http://127.0.0.1", "http://localhost", "http://[::1]"}) {
    std::string prefix = host;
    if (origin.rfind(prefix, 0) != 0) continue;
    std::string rest = origin.substr(prefix.size());
    if (rest.empty()) return true;
    if (rest[0] != ':' || rest.size() < 2 || rest.size() > 6) return false;
    return std::all_of(rest.begin() + 1, rest.end(), [](unsigned char c) { return std::isdigit(c); });
  }
  return false;
}

bool CorsPolicy::allows(const std::string& origin) const {
  if (origin == kAppOrigin || isLoopbackHttpOrigin(origin)) return true;
  return std::find(extra_.begin(), extra_.end(), origin) != extra_.end();
}

void installCors(httplib::Server& server, const CorsPolicy& policy) {
  server.set_post_routing_handler([policy](const httplib::Request& req, httplib::Response& res) {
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
    res.status = 204;
    res.set_header("Access-Control-Allow-Methods", "GET, HEAD, POST, PUT, DELETE, OPTIONS");
    res.set_header("Access-Control-Allow-Headers", "Content-Type, X-Sync-Email, X-Sync-Key, Cache-Control");
    res.set_header("Access-Control-Max-Age", "600");
  });
}

}  // namespace velmora::server
