// The tile proxy against a loopback upstream that redirects and sends oversized bodies.
#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <optional>

#include "background_server.h"
#include "server.h"
#include "temp_dir.h"
#include "upstream_fetch.h"

using namespace velmora::server;

namespace {

class TrickyUpstream {
 public:
  TrickyUpstream() {
    server_.Get(R"(/up/(\d+)/(\d+)/(\d+)\.png)", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("tile " + req.matches[1].str() + "/" + req.matches[2].str() + "/" + req.matches[3].str(),
                      "image/png");
    });
    server_.Get(R"(/moved/(.*))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_redirect("/up/" + req.matches[1].str(), 302);
    });
    server_.Get(R"(/away/.*)", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      res.set_redirect(away_, 301);
    });
    server_.Get(R"(/loop/.*)", [](const httplib::Request& req, httplib::Response& res) { res.set_redirect(req.path, 307); });
    server_.Get(R"(/exact/.*)", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(kMaxTileBytes, 'e'), "image/png");
    });
    server_.Get(R"(/big/.*)", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(kMaxTileBytes + 1, 'b'), "image/png");
    });
    // No length announced: only counting while reading can stop it.
    server_.Get(R"(/stream/.*)", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("image/png", [sent = std::make_shared<size_t>(0)](size_t, httplib::DataSink& sink) {
        if (*sent >= 3 * kMaxTileBytes) {
          sink.done();
          return true;
        }
        std::string piece(64 * 1024, 's');
        *sent += piece.size();
        return sink.write(piece.data(), piece.size());
      });
    });
    running_.emplace(server_);
    port = running_->port;
  }
  void redirectAwayTo(const std::string& url) {
    std::lock_guard lock(mutex_);
    away_ = url;
  }
  std::string templ(const std::string& route) const {
    return "http://127.0.0.1:" + std::to_string(port) + "/" + route + "/{z}/{x}/{y}.png";
  }
  int port = 0;

 private:
  httplib::Server server_;
  std::optional<test::BackgroundServer> running_;
  std::mutex mutex_;
  std::string away_;
};

}  // namespace

TEST(TileUpstream, RedirectsAreFollowedOnlyWithinTheUpstream) {
  test::TempDir dir;
  TrickyUpstream upstream;
  Options options;
  options.webPort = 0;
  options.livePort = 0;
  options.catalogFile = dir.write("catalog.json", R"({"base": [{"key": "secret"}]})");
  for (const char* route : {"moved", "away", "loop"}) options.upstreams[route] = upstream.templ(route);
  VelmoraServer server(options);
  ASSERT_EQ(server.start(), "");
  // The upstream sends the proxy to this server's own catalogue.
  upstream.redirectAwayTo("http://127.0.0.1:" + std::to_string(server.webPort()) + "/api/tiles-catalog.json");

  httplib::Client live("127.0.0.1", server.livePort());
  auto moved = live.Get("/tiles/moved/3/1/2");
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->status, 200);
  EXPECT_EQ(moved->body, "tile 3/1/2");

  for (const char* path : {"/tiles/away/1/0/0", "/tiles/loop/1/0/0"}) {
    auto res = live.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 502) << path;
    EXPECT_EQ(res->body.find("secret"), std::string::npos) << path;
  }
}

TEST(TileUpstream, TilesPassUpToTheHostsCapOnly) {
  TrickyUpstream upstream;
  Options options;
  options.webPort = 0;
  options.livePort = 0;
  for (const char* route : {"exact", "big", "stream"}) options.upstreams[route] = upstream.templ(route);
  VelmoraServer server(options);
  ASSERT_EQ(server.start(), "");

  httplib::Client live("127.0.0.1", server.livePort());
  auto exact = live.Get("/tiles/exact/1/0/0");
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->status, 200);
  EXPECT_EQ(exact->body.size(), kMaxTileBytes);
  for (const char* path : {"/tiles/big/1/0/0", "/tiles/stream/1/0/0"}) {
    auto res = live.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 502) << path;
    EXPECT_LT(res->body.size(), 1000u) << path;
  }
}
