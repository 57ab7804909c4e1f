/*
 * Checks the table of embedded assets against the files it was made from: the set of paths, each
 * entry's decompressed bytes, exact path lookup, refusal of damaged entries, and the media type an
 * extension gives. The comparison reads the sources under VELMORA_INTERFACE_DIR, so a table that
 * lags behind those files fails here.
 */
#include "core/assets/asset_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

using namespace velmora::assets;

namespace {

// Binary mode keeps the bytes comparable. An unreadable file marks the test failed but still
// returns a text, as ASSERT cannot be used in a function with a return value.
std::string readSource(const std::string& path) {
  std::ifstream in(std::string(VELMORA_INTERFACE_DIR) + path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(AssetTable, HoldsExactlyTheServedFiles) {
  std::set<std::string> paths;
  for (const auto& a : all()) paths.insert(a.path);
  EXPECT_EQ(paths, (std::set<std::string>{"/index.html", "/leaflet.js", "/leaflet.css", "/sql-wasm.js",
                                          "/sql-wasm.wasm", "/chart.umd.js", "/chartjs-plugin-annotation.min.js"}));
}

TEST(AssetTable, EveryAssetDecompressesToItsSourceFile) {
  for (const auto& a : all()) {
    auto body = decompress(a);
    ASSERT_TRUE(body.has_value()) << a.path;
    EXPECT_EQ(body->size(), a.size) << a.path;
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole files.
    EXPECT_TRUE(*body == readSource(a.path)) << a.path << " differs from its source";
    EXPECT_LT(a.compressedSize, a.size) << a.path << " is stored uncompressed";
  }
}

TEST(AssetTable, LooksUpPathsExactly) {
  EXPECT_EQ(find("/"), find("/index.html"));
  EXPECT_EQ(find(""), find("/index.html"));
  // A known path must be found first; otherwise an empty table would pass the misses below.
  ASSERT_NE(find("/leaflet.js"), nullptr);
  for (const char* unknown : {"/missing.js", "/index.htm", "/INDEX.HTML", "index.html", "/../index.html",
                              "/leaflet.js/", "//leaflet.js"})
    EXPECT_EQ(find(unknown), nullptr) << unknown;
}

TEST(AssetTable, CorruptBytesAreReportedNotServed) {
  const EmbeddedAsset* real = find("/leaflet.css");
  ASSERT_NE(real, nullptr);
  std::vector<unsigned char> broken(real->compressed, real->compressed + real->compressedSize);
  broken.resize(broken.size() / 2);  // truncated stream
  EmbeddedAsset truncated{real->path, broken.data(), broken.size(), real->size};
  EXPECT_FALSE(decompress(truncated).has_value());
  // The stream itself is intact and only the declared size is one too high, so decompress has to
  // compare its output with that size.
  EmbeddedAsset wrongSize{real->path, real->compressed, real->compressedSize, real->size + 1};
  EXPECT_FALSE(decompress(wrongSize).has_value());
}

TEST(AssetTable, MediaTypesByExtension) {
  struct Case {
    const char* path;
    const char* type;
    const char* header;
  } cases[] = {
      {"/index.html", "text/html", "text/html; charset=utf-8"},
      {"/leaflet.js", "text/javascript", "text/javascript; charset=utf-8"},
      {"/leaflet.css", "text/css", "text/css; charset=utf-8"},
      {"/sql-wasm.wasm", "application/wasm", "application/wasm"},
      {"/icons/128x128.png", "image/png", "image/png"},
      {"/layers.json", "application/json", "application/json; charset=utf-8"},
      {"/chartjs-plugin-annotation.min.js", "text/javascript", "text/javascript; charset=utf-8"},
      {"/PAGE.HTML", "text/html", "text/html; charset=utf-8"},
      {"/archive.tar.unknown", "application/octet-stream", "application/octet-stream"},
      {"/noextension", "application/octet-stream", "application/octet-stream"},
      {"/.hidden", "application/octet-stream", "application/octet-stream"},
      {"/dir.js/file", "application/octet-stream", "application/octet-stream"},
  };
  // Text and JSON types get a charset in the header, wasm and images do not. Only a dot inside the
  // last path segment, and not at its start, begins an extension: "/dir.js/file" and "/.hidden"
  // have none.
  for (const auto& c : cases) {
    EXPECT_EQ(mediaType(c.path), c.type) << c.path;
    EXPECT_EQ(contentTypeHeader(c.path), c.header) << c.path;
  }
}

}  // namespace
