// Both listeners on loopback ports picked by the system, with a loopback stand-in upstream.
#include "server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <optional>

#include "background_server.h"
#include "temp_dir.h"

using namespace velmora::server;

namespace {

// A tile server whose answer spells out the z/x/y it was asked for, so a test can tell from the
// body alone that the right tile was fetched.
class Upstream {
 public:
  Upstream() {
    server_.Get(R"(/up/(\d+)/(\d+)/(\d+)\.png)", [this](const httplib::Request& req, httplib::Response& res) {
      ++hits;
      last = req.path;
      res.set_content("tile " + std::string(req.matches[1]) + "/" + std::string(req.matches[2]) + "/" +
                          std::string(req.matches[3]),
                      "image/png");
    });
    // The route is registered before the server starts running, so no request can arrive ahead of
    // it.
    running_.emplace(server_);
    port = running_->port;
  }
  int port = 0;
  // Atomic because the handler runs on a thread of the HTTP server while the test reads the count
  // from its own.
  std::atomic<int> hits{0};
  // A plain string, so read it only after the answer to the request that set it has arrived.
  std::string last;

 private:
  httplib::Server server_;
  // Declared after `server_` and therefore destroyed before it, as it refers to that server.
  std::optional<test::BackgroundServer> running_;
};

}  // namespace

TEST(Server, ServesTheCatalogueWithValidatorsAndCors) {
  test::TempDir dir;
  Options options;
  // Port 0 lets the system pick a free one; the real number comes from webPort() or livePort()
  // after start().
  options.webPort = 0;
  options.livePort = 0;
  options.catalogFile = dir.write("catalog.json", R"({"base": [{"key": "osm"}]})");
  options.dataDir = (dir.path() / "data").string();
  VelmoraServer server(options);
  ASSERT_EQ(server.start(), "");
  EXPECT_TRUE(std::filesystem::is_directory(options.dataDir));

  httplib::Client web("127.0.0.1", server.webPort());
  auto res = web.Get("/api/tiles-catalog.json", {{"Origin", "velmora://localhost"}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, R"({"base": [{"key": "osm"}]})");
  EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "velmora://localhost");
  EXPECT_EQ(res->get_header_value("Cache-Control"), "no-cache");
  auto etag = res->get_header_value("ETag");
  ASSERT_FALSE(etag.empty());

  // Sending the ETag back must give 304 without a body. The CORS header is still needed there, and
  // it must name this request's origin, not the one from the earlier request.
  auto again = web.Get("/api/tiles-catalog.json", {{"If-None-Match", etag}, {"Origin", "http://127.0.0.1:5173"}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 304);
  EXPECT_TRUE(again->body.empty());
  EXPECT_EQ(again->get_header_value("Access-Control-Allow-Origin"), "http://127.0.0.1:5173");

  // The second origin has an accepted host but a port above 65535, so matching the host alone
  // would not be enough. A plain GET is still answered, only without the CORS header, while the
  // preflight gets 403.
  for (const char* origin : {"https://evil.test", "http://localhost:99999"}) {
    auto foreign = web.Get("/api/tiles-catalog.json", {{"Origin", origin}});
    ASSERT_TRUE(foreign);
    EXPECT_FALSE(foreign->has_header("Access-Control-Allow-Origin")) << origin;
    auto preflight = web.Options("/api/tiles-catalog.json", {{"Origin", origin}, {"Access-Control-Request-Method", "GET"}});
    ASSERT_TRUE(preflight);
    EXPECT_EQ(preflight->status, 403) << origin;
  }

  auto preflight = web.Options("/api/tiles-catalog.json", {{"Origin", "velmora://localhost"},
                                                            {"Access-Control-Request-Method", "GET"}});
  ASSERT_TRUE(preflight);
  EXPECT_EQ(preflight->status, 204);
  // A browser sends a custom header across origins only if the preflight answer lists it, so sync
  // requests from the app depend on this entry.
  EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Headers").find("X-Sync-Key"), std::string::npos);

  // The catalogue is a web-server route only.
  httplib::Client live("127.0.0.1", server.livePort());
  auto wrong = live.Get("/api/tiles-catalog.json");
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 404);
}

TEST(Server, ProxiesTilesToTheConfiguredUpstream) {
  Upstream upstream;
  Options options;
  options.webPort = 0;
  options.livePort = 0;
  // For tile 10/619/320 this template becomes /up/10/619/320.png, which is the path the Upstream
  // route matches.
  options.upstreams["wikimapia_hybrid"] = "http://127.0.0.1:" + std::to_string(upstream.port) + "/up/{z}/{x}/{y}.png";
  options.upstreams["dead"] = "http://127.0.0.1:1/up/{z}/{x}/{y}.png";
  VelmoraServer server(options);
  ASSERT_EQ(server.start(), "");

  httplib::Client live("127.0.0.1", server.livePort());
  auto res = live.Get("/tiles/wikimapia_hybrid/10/619/320", {{"Origin", "velmora://localhost"}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "tile 10/619/320");
  EXPECT_EQ(res->get_header_value("Content-Type"), "image/png");
  EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "velmora://localhost");
  EXPECT_EQ(upstream.last, "/up/10/619/320.png");

  EXPECT_EQ(live.Get("/tiles/unknown/1/0/0")->status, 404);
  // Zoom 1 has 2^1 = 2 columns, x 0 and 1, so x = 5 is refused.
  EXPECT_EQ(live.Get("/tiles/wikimapia_hybrid/1/5/0")->status, 400);
  EXPECT_EQ(live.Get("/tiles/dead/1/0/0")->status, 502);
  // Still one hit: the tile outside the grid was refused without asking the upstream.
  EXPECT_EQ(upstream.hits.load(), 1);

  // Without a catalogue file the web server says so instead of failing.
  httplib::Client web("127.0.0.1", server.webPort());
  EXPECT_EQ(web.Get("/api/tiles-catalog.json")->status, 404);
}

TEST(Server, RefusesToStartWithABadCatalogueOrABusyPort) {
  test::TempDir dir;
  Options bad;
  // With system-picked ports, the cut-off catalogue is what start() has to complain about.
  bad.webPort = 0;
  bad.livePort = 0;
  bad.catalogFile = dir.write("catalog.json", "{");
  EXPECT_NE(VelmoraServer(bad).start(), "");

  Options first;
  first.webPort = 0;
  first.livePort = 0;
  VelmoraServer running(first);
  ASSERT_EQ(running.start(), "");
  Options clash;
  // `running` still holds this port, so it has to stay alive until the second start() has been
  // tried.
  clash.webPort = running.webPort();
  clash.livePort = 0;
  EXPECT_NE(VelmoraServer(clash).start(), "");
}
