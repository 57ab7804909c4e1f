/*
 * Tests gzip negotiation, the compressor itself and their use in the pull route. The first two
 * tests call the functions directly; the last runs a sync server, pushes a large document and
 * compares the compressed answer with the plain one. gunzip unpacks with zlib on its own, so the
 * compressor is checked against an independent reader.
 */
#include "content_coding.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "sync_server.h"

using namespace velmora::server;

namespace {

std::string gunzip(const std::string& packed) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib expect a gzip header and trailer, so a raw or zlib
  // stream fails.
  inflateInit2(&z, 15 + 16);
  std::string out;
  char buffer[1 << 16];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  int rc = Z_OK;
  // All input is supplied up front and each round empties one 64 KiB buffer. Truncated data ends
  // in a code other than Z_STREAM_END, so the marker text is returned instead of a partial result.
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
  }
  inflateEnd(&z);
  return rc == Z_STREAM_END ? out : "<broken gzip>";
}

}  // namespace

// The cases cover letter case, spaces, the x-gzip alias and weights. In "*, gzip;q=0" the explicit
// refusal wins over the wildcard, and an unreadable weight counts as a refusal.
TEST(ContentCoding, ReadsAcceptEncoding) {
  struct Case {
    const char* header;
    bool gzip;
  } cases[] = {
      {"", false},          {"gzip", true},           {"gzip, deflate, br", true}, {"deflate, GZIP;q=0.5", true},
      {"x-gzip", true},     {"br", false},            {"*", true},                 {"gzip;q=0", false},
      {"gzip;q=0.0", false}, {"*, gzip;q=0", false},  {"identity;q=1, *;q=0", false}, {"gzip ; q=1", true},
      {"gzip;q=abc", false}, {"gzipx", false},
  };
  for (const auto& c : cases) EXPECT_EQ(acceptsGzip(c.header), c.gzip) << "'" << c.header << "'";
}

TEST(ContentCoding, GzipRoundTrips) {
  // The fixed seed makes the noise repeatable. Random bytes hardly compress, while the two million
  // equal ones make gunzip go round its buffer many times; the empty text is the lower edge.
  std::mt19937 random(7);
  std::string noise(300'000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  for (const std::string& text : {std::string(), std::string("{}"), std::string(2'000'000, 'a'), noise}) {
    EXPECT_EQ(gunzip(gzipBytes(text)), text) << text.size();
  }
}

TEST(ContentCoding, PullIsSentCompressedWhenTheClientTakesGzip) {
  test::SyncServer s;
  ASSERT_EQ(s.startError, "");
  std::string key = s.keyFor("crew@example.org");
  std::string items = "[";
  for (int i = 0; i < 2000; ++i) items += (i ? "," : "") + std::string(R"({"id":"wp)") + std::to_string(i) + R"(","lat":55.1})";
  items += "]";
  ASSERT_EQ(s.push("crew@example.org", key, R"({"data":{"waypoints":{"items":)" + items + "}}}").status, 200);

  auto client = s.client();
  // Without this the client would inflate the answer itself and the test could not see the packed
  // bytes.
  client.set_decompress(false);
  httplib::Headers auth{{"X-Sync-Email", "crew@example.org"}, {"X-Sync-Key", key}};
  auto plain = client.Get("/api/sync/pull", [&] { auto h = auth; h.emplace("Accept-Encoding", "identity"); return h; }());
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->has_header("Content-Encoding"));
  // The items must appear in the answer exactly as pushed, character for character.
  ASSERT_NE(plain->body.find(items), std::string::npos);
  for (int round = 0; round < 2; ++round) {  // made once, then shared
    auto packed = client.Get("/api/sync/pull", [&] { auto h = auth; h.emplace("Accept-Encoding", "gzip, deflate"); return h; }());
    ASSERT_TRUE(packed);
    EXPECT_EQ(packed->get_header_value("Content-Encoding"), "gzip");
    EXPECT_LT(packed->body.size(), plain->body.size() / 4);
    EXPECT_EQ(gunzip(packed->body), plain->body);
  }
  // A new push is compressed anew.
  ASSERT_EQ(s.push("crew@example.org", key, R"({"data":{"waypoints":{"items":[]}}})").status, 200);
  auto fresh = client.Get("/api/sync/pull", [&] { auto h = auth; h.emplace("Accept-Encoding", "gzip"); return h; }());
  ASSERT_TRUE(fresh);
  // A compressed copy left over from the earlier revision would still hold 2000 items here.
  EXPECT_EQ(nlohmann::json::parse(gunzip(fresh->body))["data"]["waypoints"]["items"].size(), 0u);
}
