// A velmora-server with a sync database in a temporary folder, on free loopback ports, and a client
// that speaks the sync protocol to it.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "server.h"
#include "temp_dir.h"

namespace velmora::server::test {

struct Answer {
  int status = 0;
  nlohmann::json body;  // null when the body is not JSON
  std::string text;
};

inline Answer answerOf(const httplib::Result& res) {
  if (!res) return {};
  return {res->status, nlohmann::json::parse(res->body, nullptr, false).is_discarded()
                           ? nlohmann::json()
                           : nlohmann::json::parse(res->body),
          res->body};
}

class SyncServer {
 public:
  /// `dataDir` empty: a folder of its own. `adjust` may change the options before start.
  explicit SyncServer(std::string dataDir = {}, std::function<void(Options&)> adjust = {}) {
    options.webPort = 0;
    options.livePort = 0;
    options.dataDir = dataDir.empty() ? (dir.path() / "data").string() : dataDir;
    if (adjust) adjust(options);
    server = std::make_unique<VelmoraServer>(options);
    startError = server->start();
  }

  httplib::Client client() const { return httplib::Client("127.0.0.1", server->webPort()); }

  Answer registerDevice(const std::string& email, const std::string& device) const {
    nlohmann::json body{{"email", email}, {"deviceId", device}, {"deviceType", "desktop"}};
    return answerOf(client().Post("/api/email/register", body.dump(), "application/json"));
  }
  Answer pull(const std::string& email, const std::string& key) const {
    return answerOf(client().Get("/api/sync/pull", {{"X-Sync-Email", email}, {"X-Sync-Key", key}}));
  }
  Answer push(const std::string& email, const std::string& key, const std::string& body) const {
    return answerOf(client().Post("/api/sync/push", {{"X-Sync-Email", email}, {"X-Sync-Key", key}}, body,
                                  "application/json"));
  }
  /// A new account's key (the first device of the e-mail).
  std::string keyFor(const std::string& email, const std::string& device = "desk-1") const {
    Answer a = registerDevice(email, device);
    EXPECT_EQ(a.status, 200) << a.text;
    return a.body.value("syncKey", "");
  }

  TempDir dir;
  Options options;
  std::unique_ptr<VelmoraServer> server;
  std::string startError;
};

}  // namespace velmora::server::test
