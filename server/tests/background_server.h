// Runs an HTTP server on a free loopback port in a thread of its own until destroyed. Start it
// only after every route is registered.
#pragma once

#include <httplib.h>

#include <chrono>
#include <thread>

namespace velmora::server::test {

class BackgroundServer {
 public:
  explicit BackgroundServer(httplib::Server& server) : server_(server) {
    port = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~BackgroundServer() {
    server_.stop();
    thread_.join();
  }
  BackgroundServer(const BackgroundServer&) = delete;
  BackgroundServer& operator=(const BackgroundServer&) = delete;

  int port = 0;

 private:
  httplib::Server& server_;
  std::thread thread_;
};

}  // namespace velmora::server::test
