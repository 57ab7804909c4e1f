// The HTTP server both listeners run on: the library's server with the limits it lacks. Each
// connection is served by this class's own loop (header deadline and size, keep-alive, a cap on
// connections per client address), and no request body is read unless its route takes one and
// it fits that route's limit: too large is refused with 413 from the headers alone, and a
// chunked or compressed body is cut off the moment it passes the limit. The class owns the
// library's pre-routing and 100-continue handlers for this; routes must not replace them.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <httplib.h>

#include "client_slots.h"
#include "server_limits.h"

namespace velmora::server {

class TlsContext;

class GuardedServer : public httplib::Server {
 public:
  explicit GuardedServer(ServerLimits limits);

  using BodyHandler = std::function<void(const httplib::Request&, httplib::Response&, const std::string& body)>;
  /// Registers a POST, PUT, PATCH or DELETE route whose body may be at most `limit` bytes (0: none).
  /// Requests with those methods reach only routes registered here. Register before listening.
  void acceptBody(const std::string& method, const std::string& pattern, std::size_t limit, BodyHandler handler);

  /// Every connection speaks TLS with this context (before listening).
  void useTls(std::shared_ptr<TlsContext> tls) { tls_ = std::move(tls); }

  /// Binds to `address` and `port` (0: a free one); the port bound, or -1.
  int bindTo(const std::string& address, int port);

  const ServerLimits& limits() const { return limits_; }

 private:
  struct BodyRoute {
    std::string method;
    std::regex pattern;
    std::size_t limit;
  };

  bool process_and_close_socket(socket_t sock) override;
  /// The body limit of a request's route: 0 for methods without a body, nothing when no route takes one.
  std::optional<std::size_t> bodyLimit(const httplib::Request& req) const;
  /// Answers a request whose body must not be read; false when it may go on.
  bool refuseBody(const httplib::Request& req, httplib::Response& res) const;

  ServerLimits limits_;
  std::shared_ptr<TlsContext> tls_;
  ClientSlots slots_;
  std::vector<BodyRoute> bodyRoutes_;
};

}  // namespace velmora::server
