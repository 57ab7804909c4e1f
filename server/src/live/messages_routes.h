// The relay endpoints of the live listener: messages (inbox with a cursor, group and direct send)
// and GPX shares (group and own-device, with inbox, data and acknowledgement).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "live/device_registry.h"
#include "live/favorites_store.h"
#include "live/json_answer.h"
#include "live/live_identity.h"
#include "live/messages_store.h"
#include "live/object_route.h"
#include "live/shares_store.h"

namespace velmora::server::live {

struct RelayContext {
  AccountCheck accounts;
  DeviceRegistry* devices = nullptr;
  FavoritesStore* favorites = nullptr;
  MessageStore* messages = nullptr;
  ShareStore* shares = nullptr;
  std::function<std::int64_t()> now;
};

void registerMessageRoutes(GuardedServer& server, std::shared_ptr<RelayContext> context);
void registerShareRoutes(GuardedServer& server, std::shared_ptr<RelayContext> context);

/// Routes of both kinds over one context.
inline void registerRelayRoutes(GuardedServer& server, RelayContext context) {
  auto shared = std::make_shared<RelayContext>(std::move(context));
  registerMessageRoutes(server, shared);
  registerShareRoutes(server, shared);
}

namespace relay {
/// Who sends: the account and its sending device (checked not to be another account's).
struct Sender {
  AccountId account = 0;
  std::string device;
  std::string name;
};
using SendHandler = std::function<void(const Sender& sender, const nlohmann::json& body, httplib::Response& res)>;
/// A POST of a message or share: the account and object-body prologue, then the sender named by
/// "senderDeviceId" (400 when malformed, 403 when another account's device); `handler` runs after.
void acceptSend(GuardedServer& server, const std::string& path, std::size_t limit, std::shared_ptr<RelayContext> ctx,
                SendHandler handler);
/// A short text field: the trimmed text, the fallback when missing or empty, nothing when too long or no text.
std::optional<std::string> shortField(const nlohmann::json& body, const char* name, std::size_t max,
                                      const std::string& fallback);
}  // namespace relay

}  // namespace velmora::server::live
