// Open connections counted per client address, with a cap.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace velmora::server {

class ClientSlots {
 public:
  explicit ClientSlots(std::size_t perClient) : perClient_(perClient) {}
  /// Takes a slot for `client`; false when it already holds all of its slots.
  bool take(const std::string& client);
  void give(const std::string& client);

 private:
  std::size_t perClient_;
  std::mutex mutex_;
  std::map<std::string, std::size_t> open_;
};

/// Holds one slot for the lifetime of a connection.
class ClientSlot {
 public:
  ClientSlot(ClientSlots& slots, std::string client) : slots_(slots), client_(std::move(client)), held_(slots.take(client_)) {}
  ~ClientSlot() {
    if (held_) slots_.give(client_);
  }
  ClientSlot(const ClientSlot&) = delete;
  ClientSlot& operator=(const ClientSlot&) = delete;
  bool held() const { return held_; }

 private:
  ClientSlots& slots_;
  std::string client_;
  bool held_;
};

}  // namespace velmora::server
