#include "tile_proxy.h"

#include "upstream_fetch.h"

#include <gtest/gtest.h>

using namespace velmora::server;

TEST(TileProxy, ParsesTileAddresses) {
  auto tile = parseTileRequest("/tiles/wikimapia_hybrid/10/619/320");
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->name, "wikimapia_hybrid");
  EXPECT_EQ(tile->z, 10);
  EXPECT_EQ(tile->x, 619);
  EXPECT_EQ(tile->y, 320);
  EXPECT_TRUE(parseTileRequest("/tiles/ggc-250/0/0/0.png"));
  EXPECT_TRUE(parseTileRequest("/tiles/a/24/16777215/16777215"));
  for (const char* path : {"/tiles/a/1/2/0", "/tiles/a/1/0/2", "/tiles/a/25/0/0", "/tiles/a/1/0", "/tiles/../1/0/0",
                           "/tiles/a/1/0/0.exe", "/tiles/a/-1/0/0", "/tile/a/1/0/0", "/tiles//1/0/0",
                           "/tiles/a/1/0/0/extra", "/tiles/a/3/99999999999/0", "/tiles/a/5abc/0/0",
                           "/tiles/a/+1/0/0", "/tiles/a/1/0/0 ", "/tiles/a/1/0x1/0"}) {
    EXPECT_FALSE(parseTileRequest(path)) << path;
  }
}

TEST(TileProxy, ExpandsTemplatesWithTheTmsRow) {
  TileRequest tile{"g", 3, 5, 1};
  EXPECT_EQ(expandUpstream("https://h/{z}/{x}/{y}.png?z={z}", tile), "https://h/3/5/1.png?z=3");
  EXPECT_EQ(expandUpstream("http://h/{z}/{x}/{-y}", tile), "http://h/3/5/6");
  EXPECT_TRUE(isValidUpstreamTemplate("http://h:8080/{z}/{x}/{-y}"));
  EXPECT_FALSE(isValidUpstreamTemplate("http:///{z}/{x}/{y}"));
}

TEST(TileProxy, SplitsAddresses) {
  auto parts = splitUrl("http://127.0.0.1:18470/proxied/1/2/3.png?k=v");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->origin, "http://127.0.0.1:18470");
  EXPECT_EQ(parts->target, "/proxied/1/2/3.png?k=v");
  EXPECT_EQ(splitUrl("https://h")->target, "/");
  EXPECT_EQ(splitUrl("https://h?x=1")->target, "/?x=1");
  EXPECT_FALSE(splitUrl("ftp://h/x"));
  for (const char* bad : {"http://h:99999/x", "http://h:0/x", "http://h:80x/x", "http://h:/x", "http://u@h/x",
                          "http://h:+80/x"}) {
    EXPECT_FALSE(splitUrl(bad)) << bad;
  }
}

TEST(TileProxy, RedirectsStayOnTheUpstreamsOrigin) {
  const std::string from = "http://tiles.test:8080/a/b/1.png?k=v";
  struct Case {
    const char* location;
    const char* leadsTo;  // empty: refused
  } cases[] = {
      {"/c/2.png", "http://tiles.test:8080/c/2.png"},
      {"3.png", "http://tiles.test:8080/a/b/3.png"},
      {"http://tiles.test:8080/d.png#x", "http://tiles.test:8080/d.png"},
      {"http://Tiles.Test:8080/e.png", "http://Tiles.Test:8080/e.png"},
      {"//tiles.test:8080/f.png", "http://tiles.test:8080/f.png"},
      {"http://tiles.test/g.png", ""},
      {"https://tiles.test:8080/g.png", ""},
      {"http://127.0.0.1:8080/api/tiles-catalog.json", ""},
      {"//elsewhere.test:8080/g.png", ""},
      {"http://tiles.test:8080@evil.test/g.png", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    auto next = sameOriginRedirect(from, c.location);
    EXPECT_EQ(next.value_or(""), c.leadsTo) << c.location;
  }
  EXPECT_EQ(sameOriginRedirect("http://h/x", "http://h:80/y").value_or(""), "http://h:80/y");
}

TEST(TileProxy, AnswersFromTheConfiguredUpstreamOnly) {
  std::map<std::string, std::string> upstreams{{"ggc", "http://up/{z}/{x}/{-y}.png"}};
  std::vector<std::string> asked;
  auto fetch = [&](const std::string& url) {
    asked.push_back(url);
    if (url.find("/2/") != std::string::npos) return FetchResult{200, "PNG", "image/png", ""};
    if (url.find("/3/") != std::string::npos) return FetchResult{404, "", "", ""};
    if (url.find("/4/") != std::string::npos) return FetchResult{200, "", "", ""};
    return FetchResult{0, "", "", "Connection"};
  };
  auto ok = answerTileRequest("/tiles/ggc/2/1/0", upstreams, fetch);
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, "PNG");
  EXPECT_EQ(asked.back(), "http://up/2/1/3.png");
  EXPECT_EQ(answerTileRequest("/tiles/ggc/3/1/0", upstreams, fetch).status, 404);
  EXPECT_EQ(answerTileRequest("/tiles/ggc/4/1/0", upstreams, fetch).status, 502);
  EXPECT_EQ(answerTileRequest("/tiles/ggc/5/1/0", upstreams, fetch).status, 502);
  auto huge = [](const std::string&) { return FetchResult{200, std::string(kMaxTileBytes + 1, 'x'), "image/png", ""}; };
  EXPECT_EQ(answerTileRequest("/tiles/ggc/2/1/0", upstreams, huge).status, 502);
  size_t before = asked.size();
  EXPECT_EQ(answerTileRequest("/tiles/other/2/1/0", upstreams, fetch).status, 404);
  EXPECT_EQ(answerTileRequest("/tiles/ggc/2/9/0", upstreams, fetch).status, 400);
  EXPECT_EQ(asked.size(), before);
}
