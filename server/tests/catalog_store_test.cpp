/*
 * Tests the catalog's shape check and the store's reloading against real files in a temporary
 * folder. The store is loaded once, then the file is rewritten, broken and removed while current()
 * is asked again after each step. Warnings are collected through the callback given to the
 * constructor, so their number can be checked too.
 */
#include "catalog_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "temp_dir.h"

using namespace velmora::server;

// "base" must be present and an array; "overlays" must be an array when given. The reload test
// below shows that it may be absent.
TEST(CatalogStore, ChecksTheDocumentShape) {
  EXPECT_EQ(catalogDocumentProblem(R"({"base": [], "overlays": []})"), "");
  EXPECT_NE(catalogDocumentProblem("{"), "");
  EXPECT_NE(catalogDocumentProblem("[]"), "");
  EXPECT_NE(catalogDocumentProblem(R"({"overlays": []})"), "");
  EXPECT_NE(catalogDocumentProblem(R"({"base": {}})"), "");
  EXPECT_NE(catalogDocumentProblem(R"({"base": [], "overlays": 3})"), "");
}

TEST(CatalogStore, ReloadsAChangedFileAndKeepsTheLastGoodOne) {
  test::TempDir dir;
  auto path = dir.write("catalog.json", R"({"base": [1]})");
  std::vector<std::string> warnings;
  CatalogStore store(path, [&](const std::string& w) { warnings.push_back(w); });
  ASSERT_EQ(store.load(), "");
  auto first = store.current();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->body, R"({"base": [1]})");
  // This compares the pointers, so an equal but rebuilt snapshot would fail.
  EXPECT_EQ(store.current(), first);  // unchanged file: same snapshot

  auto bump = [&] {  // a rewrite within the same clock tick must still be seen
    auto t = std::filesystem::last_write_time(path);
    std::filesystem::last_write_time(path, t + std::chrono::seconds(1));
  };
  dir.write("catalog.json", R"({"base": [1, 2]})");
  bump();
  auto second = store.current();
  EXPECT_EQ(second->body, R"({"base": [1, 2]})");
  // first is still held here, so the old snapshot has to stay readable after the reload.
  EXPECT_NE(second->etag, first->etag);

  dir.write("catalog.json", "garbage");
  bump();
  EXPECT_EQ(store.current()->body, second->body);
  EXPECT_EQ(warnings.size(), 1u);
  EXPECT_EQ(store.current()->body, second->body);
  EXPECT_EQ(warnings.size(), 1u);  // warned once per change, not per request

  // A vanished file must not take the catalog away; the last good body is still served.
  std::filesystem::remove(path);
  EXPECT_EQ(store.current()->body, second->body);
}

TEST(CatalogStore, RefusesABadFileAtStart) {
  test::TempDir dir;
  // After a failed first load there is no earlier snapshot to fall back on, so current() stays
  // empty.
  CatalogStore missing((dir.path() / "none.json").string(), [](const std::string&) {});
  EXPECT_NE(missing.load(), "");
  EXPECT_FALSE(missing.current());
  CatalogStore bad(dir.write("bad.json", R"({"base": "no"})"), [](const std::string&) {});
  EXPECT_NE(bad.load(), "");
  EXPECT_FALSE(bad.current());
}
