// Clients that hold connections without finishing their requests, over loopback. A 127.x address
// other than 127.0.0.1 stands for another client machine.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "raw_http.h"
#include "server.h"
#include "temp_dir.h"

using namespace velmora::server;
using test::RawConnection;

namespace {

Options catalogueServer(const test::TempDir& dir) {
  Options options;
  options.webPort = 0;
  options.livePort = 0;
  options.catalogFile = dir.write("catalog.json", R"({"base": []})");
  return options;
}

}  // namespace

TEST(SlowClients, TricklingConnectionsDoNotKeepOtherClientsOut) {
  test::TempDir dir;
  Options options = catalogueServer(dir);
  VelmoraServer server(options);
  ASSERT_EQ(server.start(), "");

  // 64 connections from one client, each sending one more header line every half second.
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 64; ++i) {
    slow.push_back(std::make_unique<RawConnection>(server.webPort(), "127.0.0.2"));
    ASSERT_TRUE(slow.back()->connected());
    slow.back()->send("GET /api/tiles-catalog.json HTTP/1.1\r\nHost: t\r\n");
  }
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    for (int line = 0; !done; ++line) {
      for (auto& connection : slow) connection->send("X-Slow-" + std::to_string(line) + ": 1\r\n");
      for (int wait = 0; wait < 10 && !done; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });

  httplib::Client client("127.0.0.1", server.webPort());
  client.set_connection_timeout(std::chrono::seconds(10));
  client.set_read_timeout(std::chrono::seconds(10));
  auto res = client.Get("/api/tiles-catalog.json");
  done = true;
  trickle.join();
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->status, 200);

  // Past its share of connections the slow client was turned away at once.
  size_t turnedAway = 0;
  for (auto& connection : slow) {
    const std::string& got = connection->poll();
    if (RawConnection::statusOf(got) == 503 || connection->closed()) ++turnedAway;
  }
  EXPECT_GE(turnedAway, slow.size() - options.limits.connectionsPerClient);
  EXPECT_LT(turnedAway, slow.size());
}

TEST(SlowClients, HeadersMustArriveInTimeAndWithinTheirSize) {
  test::TempDir dir;
  Options options = catalogueServer(dir);
  options.limits.headerTimeout = std::chrono::seconds(1);
  options.limits.keepAliveTimeout = std::chrono::milliseconds(500);
  VelmoraServer server(options);
  ASSERT_EQ(server.start(), "");

  // A header line every 100 ms never ends the headers; the deadline does.
  RawConnection slow(server.webPort());
  slow.send("GET /api/tiles-catalog.json HTTP/1.1\r\n");
  for (int i = 0; i < 100 && slow.status() == 0 && !slow.closed(); ++i) {
    slow.send("X-Line: 1\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    slow.poll();
  }
  EXPECT_EQ(slow.status(), 408) << slow.received();

  // Headers sent at full speed but without end are cut off by size.
  RawConnection flood(server.webPort());
  flood.send("GET /api/tiles-catalog.json HTTP/1.1\r\n");
  for (int i = 0; i < 100 && flood.send("X-Filler-" + std::to_string(i) + ": " + std::string(1000, 'f') + "\r\n"); ++i) {
  }
  flood.readAnswer();
  EXPECT_EQ(flood.status(), 431) << flood.received().substr(0, 200);

  // A connection that never sends anything is closed after the keep-alive time-out.
  RawConnection idle(server.webPort());
  EXPECT_TRUE(idle.closedWithin(std::chrono::seconds(10)));
  EXPECT_EQ(idle.received(), "");

  // Requests that arrive in time are still served, also several on one connection.
  httplib::Client client("127.0.0.1", server.webPort());
  client.set_keep_alive(true);
  EXPECT_EQ(client.Get("/api/tiles-catalog.json")->status, 200);
  EXPECT_EQ(client.Get("/api/tiles-catalog.json")->status, 200);
}
