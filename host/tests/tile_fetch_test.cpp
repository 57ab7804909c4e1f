// The tile fetch against a loopback server whose status, redirects, body size and stalls the
// tests control.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <mutex>
#include <thread>

#include "core/net/tile_fetch.h"

using namespace velmora::net;

namespace {

// A local HTTP server on its own thread. The path selects the behaviour, often with a number in
// it, such as /status/404 or /bytes/3. Handlers run on the server's threads, so what they share
// with a test needs the mutex.
class TileServer {
 public:
  TileServer() {
    server_.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      if (res.status == 200) res.set_content("", "image/png");
    });
    server_.Get(R"(/bytes/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "image/png");
    });
    // /hops/N answers with a redirect to /hops/N-1 and, at 0, with a tile.
    server_.Get(R"(/hops/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      // /hops/2 redirects to /hops/1 and then to /hops/0, so N is the exact number of redirects
      // before the tile.
      int n = std::stoi(req.matches[1]);
      if (n == 0) return res.set_content("tile", "image/png");
      res.set_redirect("/hops/" + std::to_string(n - 1), 302);
    });
    server_.Get("/headers", [this](const httplib::Request& req, httplib::Response& res) {
      // The handler writes the headers on a server thread while the test reads them through seen()
      // on its own.
      std::lock_guard lock(mutex_);
      seen_ = req.headers;
      res.set_content("ok", "image/png");
    });
    server_.Get("/redirect-without-target", [](const httplib::Request&, httplib::Response& res) { res.status = 302; });
    // Headers at once, then silence longer than the read time-out.
    server_.Get("/stall", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("image/png", [](size_t, httplib::DataSink& sink) {
        // 20 s is longer than the 15 s of silence after which the client is expected to give up.
        std::this_thread::sleep_for(std::chrono::seconds(20));
        sink.done();
        return true;
      });
    });
    // Headers at once, then a byte every 200 ms for as long as the client stays: never silent.
    server_.Get("/trickle", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("image/png", [](size_t, httplib::DataSink& sink) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // write returns false once the client has gone, which ends the stream and frees the
        // handler.
        return sink.write("x", 1);
      });
    });
    // The port is bound here, before the thread starts, so url() is right as soon as the
    // constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~TileServer() {
    // stop() makes listen_after_bind return, and only then can the join finish. Destroying a
    // std::thread that is still joinable would end the process, and the handlers use members
    // declared after the thread.
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // Returns a copy made under the lock, so the caller can walk through it while the server goes
  // on.
  httplib::Headers seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  httplib::Headers seen_;
};

// Started by the first test that asks for it and shared by the later ones until the process ends.
TileServer& server() {
  static TileServer s;
  return s;
}

}  // namespace

TEST(TileFetch, RefusesAddressesBeforeAnyRequest) {
  // Two refusals are kept apart: an address that parses but has another scheme, and one that does
  // not parse or has no host.
  EXPECT_EQ(fetchTile("ftp://127.0.0.1/tile.png").error, "Разрешены только http/https тайлы");
  EXPECT_EQ(fetchTile("javascript:alert(1)").error, "Разрешены только http/https тайлы");
  EXPECT_EQ(fetchTile("not a tile address").error, "Некорректный URL тайла");
  EXPECT_EQ(fetchTile("http://").error, "Некорректный URL тайла");
  EXPECT_EQ(fetchTile("").error, "Некорректный URL тайла");
  // The scheme is compared after normalisation.
  EXPECT_TRUE(fetchTile(server().url("/bytes/3").replace(0, 4, "HTTP")).ok);
}

TEST(TileFetch, StatusFailures) {
  TileOutcome notFound = fetchTile(server().url("/status/404"));
  EXPECT_FALSE(notFound.ok);
  // For 404 only the status and the host are looked for, as the rest of the wording is the HTTP
  // client's. A 3xx answer that cannot be followed gets the exact short text "HTTP" and its
  // number.
  EXPECT_NE(notFound.error.find("404"), std::string::npos) << notFound.error;
  EXPECT_NE(notFound.error.find("127.0.0.1"), std::string::npos) << notFound.error;
  EXPECT_EQ(fetchTile(server().url("/status/304")).error, "HTTP 304");
  EXPECT_EQ(fetchTile(server().url("/redirect-without-target")).error, "HTTP 302");
  EXPECT_NE(fetchTile(server().url("/status/503")).error.find("503"), std::string::npos);
}

TEST(TileFetch, BodySizes) {
  TileOutcome empty = fetchTile(server().url("/status/200"));
  EXPECT_TRUE(empty.ok) << empty.error;
  EXPECT_TRUE(empty.bytes.empty());
  // The limit is 2 MiB, 2 * 1024 * 1024 = 2097152 bytes, and is inclusive: one byte more is
  // refused.
  TileOutcome largest = fetchTile(server().url("/bytes/2097152"));
  EXPECT_TRUE(largest.ok) << largest.error;
  EXPECT_EQ(largest.bytes.size(), 2097152u);
  EXPECT_EQ(fetchTile(server().url("/bytes/2097153")).error, "Тайл слишком большой");
  EXPECT_EQ(fetchTile(server().url("/bytes/5000000")).error, "Тайл слишком большой");
}

TEST(TileFetch, FollowsFiveRedirectsAndNoMore) {
  TileOutcome five = fetchTile(server().url("/hops/5"));
  EXPECT_TRUE(five.ok) << five.error;
  EXPECT_EQ(five.bytes, "tile");
  TileOutcome six = fetchTile(server().url("/hops/6"));
  EXPECT_FALSE(six.ok);
  EXPECT_NE(six.error.find("redirect"), std::string::npos) << six.error;
}

TEST(TileFetch, SendsTheTwoFixedHeadersAndNoCredentials) {
  std::string url = server().url("/headers");
  url.replace(url.find("127.0.0.1"), 0, "user:secret@");
  ASSERT_TRUE(fetchTile(url).ok);
  std::multimap<std::string, std::string> got;
  // The server library adds these four entries to the request itself; the client never sent them.
  // A multimap is used so that a header sent twice would show up as a difference.
  for (const auto& [name, value] : server().seen())
    if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT")
      got.emplace(name, value);
  std::multimap<std::string, std::string> want = {
      {"Host", "127.0.0.1:" + url.substr(url.rfind(':') + 1, url.find("/headers") - url.rfind(':') - 1)},
      {"User-Agent", "Velmora/0.9 tile-cache"},
      {"Accept", "image/avif,image/webp,image/apng,image/svg+xml,image/*,*/*;q=0.8"}};
  EXPECT_EQ(got, want);
}

TEST(TileFetch, ConnectionRefusedIsTheClientsDescription) {
  // A port nothing listens on: bind, read the number, close.
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed address leaves the port at 0, which lets the system choose a free one. getsockname
  // reads it back after the bind.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  TileOutcome refused = fetchTile("http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/t.png");
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.error.find("127.0.0.1"), std::string::npos) << refused.error;
}

TEST(TileFetch, SilentServersFailAfterTheReadTimeOut) {
  // One server accepts and never answers; the other sends its headers and then nothing.
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // accept is never called. The system completes the connection from the listen queue, so the
  // client connects and sends its request but gets no answer.
  ASSERT_EQ(::listen(s, 4), 0);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  std::string mute = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/t.png";

  // Both calls wait for the whole time-out, so they run side by side and the test takes about 15 s
  // instead of 30.
  auto muteCall = std::async(std::launch::async, [&] { return fetchTile(mute); });
  auto stallCall = std::async(std::launch::async, [] { return fetchTile(server().url("/stall")); });
  TileOutcome fromMute = muteCall.get();
  TileOutcome fromStall = stallCall.get();
  ::close(s);
  EXPECT_FALSE(fromMute.ok);
  EXPECT_NE(fromMute.error.find("no data for 15 s"), std::string::npos) << fromMute.error;
  EXPECT_FALSE(fromStall.ok);
  EXPECT_NE(fromStall.error.find("no data for 15 s"), std::string::npos) << fromStall.error;
}

TEST(TileFetch, AServerThatTricklesBytesFailsAtTheDeadline) {
  std::string url = server().url("/trickle");
  // These are fetchTile's stages called one by one, which lets the test shorten the deadline
  // between building the request and sending it.
  HttpRequest request = tileRequest(url);
  EXPECT_EQ(request.deadlineSeconds, kTileDeadlineSeconds);
  request.deadlineSeconds = 2;  // the deadline the command uses is too long to wait for here
  // A byte every 200 ms keeps the read time-out from firing, so only the limit on the whole
  // exchange can end this. The message takes its 2 s from the request.
  TileOutcome trickled = judgeTileResponse(httpGet(request), url);
  EXPECT_FALSE(trickled.ok);
  EXPECT_EQ(trickled.error, "Request to " + url + " timed out: no complete answer within 2 s");
}
