// How much of the machine one client may hold: workers, connections, time and bytes per request.
#pragma once

#include <chrono>
#include <cstddef>

namespace velmora::server {

struct ServerLimits {
  /// Worker threads per listener; each open connection holds one while it is served or kept alive.
  std::size_t workers = 64;
  /// Open connections one client address may hold on one listener; more are answered 503. Well
  /// below `workers`, so one client cannot take every worker.
  std::size_t connectionsPerClient = 32;
  /// The request line and headers must arrive whole within this time, however they trickle in.
  std::chrono::milliseconds headerTimeout{10'000};
  /// ...and within this many bytes.
  std::size_t maxHeaderBytes = 64 * 1024;
  /// Longest wait for the next bytes of a request body, and for the client to take the answer.
  std::chrono::milliseconds readTimeout{15'000};
  std::chrono::milliseconds writeTimeout{15'000};
  /// How long an idle connection waits for its next request, and how many requests it may carry.
  std::chrono::milliseconds keepAliveTimeout{5'000};
  std::size_t keepAliveMaxCount = 100;
};

// Request body limits. A route takes a body only when it is registered with one of these; every
// other request must come without a body.
inline constexpr std::size_t kJsonBodyLimit = 1024 * 1024;  // e-mail binding, live status, messages, groups
inline constexpr std::size_t kShareBodyLimit = 128 * 1024 * 1024;     // GPX packages of group and own-device shares
// Sync push, the whole working state: the default of --max-body-mib.
inline constexpr std::size_t kDefaultSyncPushBodyLimit = 64 * 1024 * 1024;

}  // namespace velmora::server
