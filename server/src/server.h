// The two listeners of velmora-server: the web API (the maker's web server: catalogue, sync,
// update manifest) and the live API (the live server with its tile proxy).
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "log.h"
#include "options.h"
#include "tile_proxy.h"
#include "upstream_fetch.h"

namespace velmora::server {

class CatalogStore;
class GuardedServer;
class SyncStore;
namespace live {
class DeviceRegistry;
class FavoritesStore;
class MessageStore;
class ShareStore;
}  // namespace live

class VelmoraServer {
 public:
  explicit VelmoraServer(Options options, TileFetcher fetch = fetchOverHttp);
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
  std::unique_ptr<CatalogStore> manifest_;
  std::unique_ptr<SyncStore> sync_;
  std::unique_ptr<live::DeviceRegistry> liveDevices_;
  std::unique_ptr<live::FavoritesStore> liveFavorites_;
  std::unique_ptr<live::MessageStore> liveMessages_;
  std::unique_ptr<live::ShareStore> liveShares_;
  std::unique_ptr<GuardedServer> web_;
  std::unique_ptr<GuardedServer> live_;
  std::thread webThread_;
  std::thread liveThread_;
  int webPort_ = 0;
  int livePort_ = 0;
};

}  // namespace velmora::server
