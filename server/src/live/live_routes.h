// The /api/live2 endpoints of the live listener: the device list, own devices, own status, the
// groups document, and the report endpoint the crews' devices (and the simulator) post to.
#pragma once

#include <cstdint>
#include <functional>

#include "live/device_registry.h"
#include "live/favorites_store.h"
#include "live/live_identity.h"

namespace velmora::server {
class GuardedServer;
}

namespace velmora::server::live {

struct LiveContext {
  AccountCheck accounts;
  DeviceRegistry* devices = nullptr;
  FavoritesStore* favorites = nullptr;
  /// Milliseconds since 1970; tests set their own clock.
  std::function<std::int64_t()> now;
};

void registerLiveRoutes(GuardedServer& server, LiveContext context);

/// Reads the body of a device report; an error text, or empty with `out` filled.
std::string readDeviceReport(const nlohmann::json& body, std::int64_t nowMs, DeviceReport& out);

}  // namespace velmora::server::live
