#include "server.h"

#include <chrono>
#include <filesystem>

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>

#include "catalog_routes.h"
#include "catalog_store.h"
#include "cors.h"
#include "guarded_server.h"
#include "live/device_registry.h"
#include "live/favorites_store.h"
#include "live/live_routes.h"
#include "live/messages_routes.h"
#include "proxy_routes.h"
#include "sync_routes.h"
#include "sync_store.h"
#include "tls_context.h"
#include "update_routes.h"

namespace velmora::server {

namespace {

void configure(httplib::Server& server, const char* name, const CorsPolicy& cors) {
  installCors(server, cors);
  server.set_logger([name](const httplib::Request& req, const httplib::Response& res) {
    logLine(std::string(name) + " " + req.method + " " + req.target + " " + std::to_string(res.status));
  });
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
    try {
      std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      logLine(std::string("handler failed: ") + e.what());
    } catch (...) {
      logLine("handler failed");
    }
    res.status = 500;
    res.set_content(R"({"ok":false,"error":"internal error"})", "application/json");
  });
  // The library's default would also set SO_REUSEPORT, letting a second server share a busy port.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const void*>(&yes), sizeof yes);
    // Accepted sockets inherit it: an answer written in parts (headers, then body) otherwise
    // waits for the client's delayed acknowledgement, about 40 ms per request.
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const void*>(&yes), sizeof yes);
  });
}

}  // namespace

VelmoraServer::VelmoraServer(Options options, TileFetcher fetch)
    : options_(std::move(options)), fetch_(std::move(fetch)) {}

VelmoraServer::~VelmoraServer() {
  stop();
  wait();
}

std::string VelmoraServer::start() {
  if (!options_.dataDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options_.dataDir, ec);
    if (ec) return "cannot create the data directory " + options_.dataDir + ": " + ec.message();
  }
  auto warn = [](const std::string& w) { logLine("warning: " + w); };
  if (!options_.catalogFile.empty()) {
    catalog_ = std::make_unique<CatalogStore>(options_.catalogFile, warn);
    if (auto error = catalog_->load(); !error.empty()) return error;
  }
  if (!options_.updateManifest.empty()) {
    manifest_ = std::make_unique<CatalogStore>(options_.updateManifest, warn, manifestDocumentProblem);
    if (auto error = manifest_->load(); !error.empty()) return error;
  }
  if (!options_.dataDir.empty()) {
    try {
      sync_ = std::make_unique<SyncStore>(options_.dataDir);
    } catch (const std::exception& e) {
      return std::string("cannot open the sync database: ") + e.what();
    }
  }

  std::shared_ptr<TlsContext> tls;
  if (!options_.tlsCert.empty()) {
    std::string error;
    tls = TlsContext::load(options_.tlsCert, options_.tlsKey, error);
    if (!tls) return error;
  }

  CorsPolicy cors(options_.extraOrigins);
  web_ = std::make_unique<GuardedServer>(options_.limits);
  // The web API is the HTTPS base address of a deployment; the live API stays plain HTTP.
  if (tls) web_->useTls(tls);
  live_ = std::make_unique<GuardedServer>(options_.limits);
  configure(*web_, "web", cors);
  configure(*live_, "live", cors);
  registerCatalogRoutes(*web_, catalog_.get());
  registerUpdateRoutes(*web_, manifest_.get());
  if (sync_) registerSyncRoutes(*web_, *sync_, options_.maxSyncBody);
  registerProxyRoutes(*live_, options_.upstreams, fetch_);
  liveDevices_ = std::make_unique<live::DeviceRegistry>();
  try {
    // The groups share the sync storage's file (after its migration, so the file exists).
    std::string file = options_.dataDir.empty() ? "" : (std::filesystem::path(options_.dataDir) / kSyncDatabaseFile).string();
    liveFavorites_ = std::make_unique<live::FavoritesStore>(file);
    liveMessages_ = std::make_unique<live::MessageStore>(file);
    liveShares_ = std::make_unique<live::ShareStore>(file);
  } catch (const std::exception& e) {
    return std::string("cannot open the groups storage: ") + e.what();
  }
  // Live requests name the sync account; without a data folder there are no accounts to name.
  live::AccountCheck accounts;
  if (sync_) {
    accounts = [store = sync_.get()](const std::string& email, const std::string& key) -> std::optional<live::AccountId> {
      auto account = store->authenticate(email, key);
      return account ? std::optional<live::AccountId>(account->id) : std::nullopt;
    };
  }
  auto clock = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  live::registerLiveRoutes(*live_, {accounts, liveDevices_.get(), liveFavorites_.get(), clock});
  live::registerRelayRoutes(*live_, {accounts, liveDevices_.get(), liveFavorites_.get(), liveMessages_.get(),
                                     liveShares_.get(), clock});

  webPort_ = web_->bindTo(options_.bindAddress, options_.webPort);
  if (webPort_ < 0) return "cannot listen on " + options_.bindAddress + ":" + std::to_string(options_.webPort);
  livePort_ = live_->bindTo(options_.bindAddress, options_.livePort);
  if (livePort_ < 0) return "cannot listen on " + options_.bindAddress + ":" + std::to_string(options_.livePort);

  // Both sockets already listen, so clients that connect before the loops start are queued.
  webThread_ = std::thread([this] { web_->listen_after_bind(); });
  liveThread_ = std::thread([this] { live_->listen_after_bind(); });
  // stop() only reaches a loop that has started; wait for both so a quick stop cannot be lost.
  while (!web_->is_running() || !live_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return {};
}

void VelmoraServer::stop() {
  if (web_) web_->stop();
  if (live_) live_->stop();
}

void VelmoraServer::wait() {
  if (webThread_.joinable()) webThread_.join();
  if (liveThread_.joinable()) liveThread_.join();
}

}  // namespace velmora::server
