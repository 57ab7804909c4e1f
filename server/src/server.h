// The two listeners of velmora-server: the web API (the maker's web server) and the live API
// (the live server with its tile proxy). Later endpoint groups register on the same two servers.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "live/live_identity.h"
#include "log.h"
#include "options.h"
#include "tile_proxy.h"
#include "upstream_fetch.h"

namespace velmora::server {

class CatalogStore;
class GuardedServer;
namespace live {
class DeviceRegistry;
class FavoritesStore;
}  // namespace live

class VelmoraServer {
 public:
  explicit VelmoraServer(Options options, TileFetcher fetch = fetchOverHttp);
  /// Live requests with identity headers are checked by `accounts` (none: every such request is refused).
  void setLiveAccounts(live::AccountCheck accounts) { liveAccounts_ = std::move(accounts); }
  ~VelmoraServer();
  VelmoraServer(const VelmoraServer&) = delete;
  VelmoraServer& operator=(const VelmoraServer&) = delete;

  /// Loads the data, binds both ports and starts serving in background threads; error text or empty.
  std::string start();
  void stop();
  /// Blocks until both listeners have stopped.
  void wait();

  int webPort() const { return webPort_; }
  int livePort() const { return livePort_; }

 private:
  Options options_;
  TileFetcher fetch_;
  std::unique_ptr<CatalogStore> catalog_;
  live::AccountCheck liveAccounts_;
  std::unique_ptr<live::DeviceRegistry> liveDevices_;
  std::unique_ptr<live::FavoritesStore> liveFavorites_;
  std::unique_ptr<GuardedServer> web_;
  std::unique_ptr<GuardedServer> live_;
  std::thread webThread_;
  std::thread liveThread_;
  int webPort_ = 0;
  int livePort_ = 0;
};

}  // namespace velmora::server
