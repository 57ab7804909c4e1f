/*
 * Answers GET requests below /tiles/ by passing the path to answerTileRequest() and copying its
 * answer into the response.
 */
#include "proxy_routes.h"

#include <httplib.h>

namespace velmora::server {

void registerProxyRoutes(httplib::Server& server, std::map<std::string, std::string> upstreams, TileFetcher fetch) {
  // The handler keeps its own map and fetcher, since it runs after this function has returned.
  server.Get(R"(/tiles/.*)", [upstreams = std::move(upstreams), fetch = std::move(fetch)](const httplib::Request& req,
                                                                                          httplib::Response& res) {
    ProxyAnswer answer = answerTileRequest(req.path, upstreams, fetch);
    res.status = answer.status;
    // Only a 200 gets this one-day cache time, so failures are not marked for caching.
    if (answer.status == 200) res.set_header("Cache-Control", "public, max-age=86400");
    res.set_content(std::move(answer.body), answer.contentType);
  });
}

}  // namespace velmora::server
