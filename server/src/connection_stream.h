// One accepted connection as the HTTP library's stream, with what the library's own stream lacks:
// the request line and headers must arrive whole within a deadline and a byte budget, however
// slowly they trickle in; every wait ends early when the listener stops. With TLS the same waits
// and limits apply to the decrypted bytes, over a non-blocking socket.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include <httplib.h>

#include "server_limits.h"

typedef struct ssl_st SSL;

namespace velmora::server {

class ConnectionStream final : public httplib::Stream {
 public:
  enum class Refusal { None, HeaderTimeout, HeaderTooLarge };

  /// `stopped` tells whether the listener has stopped.
  ConnectionStream(socket_t sock, const ServerLimits& limits, std::function<bool()> stopped);

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return sock_; }

  /// Speaks TLS over `ssl` (bound to the socket, which must be non-blocking) from here on: runs the
  /// handshake within the header time-out; false when it fails.
  bool startTls(SSL* ssl);

  /// Waits up to the keep-alive time-out for the first byte of the next request.
  bool awaitRequest();
  /// Starts the header phase of the next request: its deadline runs from now.
  void beginRequest();
  /// The headers are complete; from here on only the per-read time-out applies.
  void endHeaders() { inHeaders_ = false; }

  /// Why the current request's headers were cut off. Once set, the library's own answer is
  /// suppressed, so that the connection can answer with the precise status itself.
  Refusal refusal() const { return refusal_; }
  /// Writes regardless of a refusal; false when the client did not take it.
  bool writeAll(std::string_view data);

 private:
  enum class Wait { Ready, TimedOut, Failed };
  Wait waitFor(short events, std::chrono::steady_clock::time_point until) const;
  /// Reads the next bytes into the buffer, waiting until `until`; `got` as recv returns it.
  Wait receive(std::chrono::steady_clock::time_point until, ssize_t& got);
  /// Waits for what a TLS call that returned `result` asks for; Failed when it asked for nothing.
  Wait waitForTls(int result, std::chrono::steady_clock::time_point until) const;

  socket_t sock_;
  SSL* ssl_ = nullptr;
  const ServerLimits& limits_;
  std::function<bool()> stopped_;
  std::string buffer_;
  size_t offset_ = 0;
  bool inHeaders_ = false;
  std::chrono::steady_clock::time_point headerDeadline_;
  size_t headerBytes_ = 0;
  Refusal refusal_ = Refusal::None;
};

/// The numeric address of a socket's peer (or its own end), empty when unknown.
std::string socketAddress(socket_t sock, bool peer, int* port = nullptr);

}  // namespace velmora::server
