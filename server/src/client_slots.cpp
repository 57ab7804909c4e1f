/*
 * Counts open connections per client under a mutex, refusing a slot once the client's count has
 * reached the cap.
 */
#include "client_slots.h"

namespace velmora::server {

bool ClientSlots::take(const std::string& client) {
  std::lock_guard lock(mutex_);
  auto& open = open_[client];
  if (open >= perClient_) return false;
  ++open;
  return true;
}

void ClientSlots::give(const std::string& client) {
  std::lock_guard lock(mutex_);
  auto at = open_.find(client);
  if (at == open_.end()) return;
  // Erasing at zero stops departed clients from piling up in the map.
  if (--at->second == 0) open_.erase(at);
}

}  // namespace velmora::server
