// GET /api/updates/latest.json: 204 without a manifest, the operator's file verbatim with one.
#include <gtest/gtest.h>
#include <httplib.h>

#include "server.h"
#include "temp_dir.h"
#include "update_routes.h"

using namespace velmora::server;

TEST(Updates, ManifestOrNoContent) {
  Options bare;
  bare.webPort = 0;
  bare.livePort = 0;
  VelmoraServer none(bare);
  ASSERT_EQ(none.start(), "");
  auto res = httplib::Client("127.0.0.1", none.webPort()).Get("/api/updates/latest.json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 204);
  EXPECT_EQ(res->body, "");

  test::TempDir dir;
  const std::string manifest =
      R"({"version":"0.9.14","notes":"Исправления","pub_date":"2026-12-01T10:00:00Z",)"
      R"("platforms":{"linux-x86_64-appimage":{"url":"https://velmora.example/p.AppImage","signature":"c2ln"}}})";
  Options with = bare;
  with.updateManifest = dir.write("latest.json", manifest);
  VelmoraServer served(with);
  ASSERT_EQ(served.start(), "");
  res = httplib::Client("127.0.0.1", served.webPort()).Get("/api/updates/latest.json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, manifest);
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=utf-8");

  for (const char* bad : {"{", R"({"version":"1"})", R"({"version":2,"url":"u","signature":"s"})",
                          R"({"version":"1","url":"u"})", R"({"version":"1","platforms":[]})"}) {
    EXPECT_NE(manifestDocumentProblem(bad), "") << bad;
    Options broken = bare;
    broken.updateManifest = dir.write("bad.json", bad);
    EXPECT_NE(VelmoraServer(broken).start(), "") << bad;
  }
  EXPECT_EQ(manifestDocumentProblem(R"({"version":"v1.0.0","url":"u","signature":"s"})"), "");
}
