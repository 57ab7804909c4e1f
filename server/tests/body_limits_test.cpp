// Request bodies over loopback: refused from the headers when they cannot fit, cut off while read
// when their size is not announced, and never read for a route that takes none.
#include "guarded_server.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <zlib.h>

#include <optional>

#include "background_server.h"
#include "raw_http.h"
#include "server.h"
#include "temp_dir.h"

using namespace velmora::server;
using test::RawConnection;

namespace {

// A guarded server with one body route, POST /echo (at most 1024 bytes), answering the body's size.
class EchoServer {
 public:
  EchoServer() : server_(ServerLimits{}) {
    server_.acceptBody("POST", "/echo", 1024, [](const httplib::Request&, httplib::Response& res, const std::string& body) {
      res.set_content(std::to_string(body.size()), "text/plain");
    });
    server_.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("home", "text/plain"); });
    running_.emplace(server_);
    port = running_->port;
  }
  int port = 0;

 private:
  GuardedServer server_;
  std::optional<test::BackgroundServer> running_;
};

std::string chunked(const std::vector<size_t>& sizes) {
  std::string out;
  for (size_t size : sizes) {
    char head[32];
    std::snprintf(head, sizeof head, "%zx\r\n", size);
    out += head + std::string(size, 'b') + "\r\n";
  }
  return out + "0\r\n\r\n";
}

std::string gzipped(const std::string& text) {
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  std::string out(compressBound(text.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string bodyOf(const std::string& answer) { return answer.substr(answer.find("\r\n\r\n") + 4); }

}  // namespace

TEST(BodyLimits, ARouteTakesBodiesUpToItsLimit) {
  EchoServer server;
  const std::string post = "POST /echo HTTP/1.1\r\nHost: t\r\n";
  struct Case {
    const char* what;
    std::string request;
    int status;
    std::string body;  // expected answer body, when it matters
  } cases[] = {
      {"at the limit", post + "Content-Length: 1024\r\n\r\n" + std::string(1024, 'a'), 200, "1024"},
      {"no body at all", post + "\r\n", 200, "0"},
      {"announced one byte over, nothing sent", post + "Content-Length: 1025\r\n\r\n", 413, ""},
      {"announced 500 MB, nothing sent", post + "Content-Length: 524288000\r\n\r\n", 413, ""},
      {"chunked within the limit", post + "Transfer-Encoding: chunked\r\n\r\n" + chunked({1000, 24}), 200, "1024"},
      {"chunked past the limit", post + "Transfer-Encoding: chunked\r\n\r\n" + chunked({1000, 25}), 413, ""},
      {"gzip, counted after inflating",
       [&] {
         std::string packed = gzipped(std::string(1000, 'z'));
         return post + "Content-Encoding: gzip\r\nContent-Length: " + std::to_string(packed.size()) + "\r\n\r\n" + packed;
       }(),
       200, "1000"},
      {"gzip that inflates past the limit",
       [&] {
         std::string packed = gzipped(std::string(64 * 1024, 'z'));
         return post + "Content-Encoding: gzip\r\nContent-Length: " + std::to_string(packed.size()) + "\r\n\r\n" + packed;
       }(),
       413, ""},
      {"waits for 100 Continue, too large", post + "Expect: 100-continue\r\nContent-Length: 5000\r\n\r\n", 413, ""},
      {"length with junk", post + "Content-Length: 5abc\r\n\r\nhello", 400, ""},
      {"negative length", post + "Content-Length: -1\r\n\r\n", 400, ""},
      {"two different lengths", post + "Content-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", 400, ""},
      {"length and chunked at once", post + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked({3}), 400, ""},
      {"unknown transfer coding", post + "Transfer-Encoding: gzip\r\n\r\n", 501, ""},
  };
  for (const auto& c : cases) {
    RawConnection connection(server.port);
    ASSERT_TRUE(connection.send(c.request)) << c.what;
    const std::string& answer = connection.readAnswer();
    EXPECT_EQ(connection.status(), c.status) << c.what << "\n" << answer;
    if (!c.body.empty()) {
      EXPECT_EQ(bodyOf(answer), c.body) << c.what;
    }
    // A refused body is left unread, so nothing more may travel on that connection.
    if (c.status != 200) {
      EXPECT_NE(answer.find("Connection: close"), std::string::npos) << c.what;
      EXPECT_TRUE(connection.closedWithin(std::chrono::seconds(5))) << c.what;
    }
  }
}

TEST(BodyLimits, AcceptedBodiesKeepTheConnectionForTheNextRequest) {
  EchoServer server;
  RawConnection connection(server.port);
  // Three requests in one go: each must be read exactly to its end, no further.
  ASSERT_TRUE(connection.send("POST /echo HTTP/1.1\r\nHost: t\r\nContent-Length: 3\r\n\r\nabc"
                              "POST /echo HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n" +
                              chunked({5, 7}) + "GET / HTTP/1.1\r\nHost: t\r\n\r\n"));
  EXPECT_EQ(bodyOf(connection.takeAnswer()), "3");
  EXPECT_EQ(bodyOf(connection.takeAnswer()), "12");
  EXPECT_EQ(bodyOf(connection.takeAnswer()), "home");
  EXPECT_FALSE(connection.closed());
}

TEST(BodyLimits, RoutesWithoutABodyRefuseOneBeforeReadingIt) {
  test::TempDir dir;
  Options options;
  options.webPort = 0;
  options.livePort = 0;
  options.catalogFile = dir.write("catalog.json", R"({"base": []})");
  VelmoraServer server(options);
  ASSERT_EQ(server.start(), "");

  // A GET that announces a body: the library would leave it unread and answer as if it were not there.
  RawConnection get(server.webPort());
  ASSERT_TRUE(get.send("GET /api/tiles-catalog.json HTTP/1.1\r\nHost: t\r\nOrigin: velmora://localhost\r\n"
                       "Content-Length: 524288000\r\n\r\n"));
  get.readAnswer();
  EXPECT_EQ(get.status(), 413) << get.received();
  EXPECT_NE(get.received().find("Access-Control-Allow-Origin: velmora://localhost"), std::string::npos);
  EXPECT_TRUE(get.closedWithin(std::chrono::seconds(5)));

  // A POST no route takes, with an endless chunked body: answered at once, nothing of it stored.
  RawConnection post(server.webPort());
  ASSERT_TRUE(post.send("POST /api/sync/push HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n" +
                        std::string("1000\r\n") + std::string(4096, 'x') + "\r\n"));
  post.readAnswer();
  EXPECT_EQ(post.status(), 404) << post.received();
  EXPECT_TRUE(post.closedWithin(std::chrono::seconds(5)));

  // A body-less POST elsewhere is an ordinary miss and the connection stays usable.
  httplib::Client client("127.0.0.1", server.webPort());
  client.set_keep_alive(true);
  EXPECT_EQ(client.Post("/api/nothing")->status, 404);
  EXPECT_EQ(client.Get("/api/tiles-catalog.json")->status, 200);
}
