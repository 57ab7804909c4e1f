/*
 * Carries HTTP bytes over a plain or TLS socket with a deadline on each wait. Blocking steps go
 * through waitFor, which polls in short slices and gives up once stopped_ says so. read serves
 * bytes from buffer_ and calls receive only when offset_ has reached its end. beginRequest opens
 * the header phase, in which read enforces a byte cap and a deadline and records a breach in
 * refusal_.
 */
#include "connection_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <openssl/ssl.h>

namespace velmora::server {
namespace {

using Clock = std::chrono::steady_clock;

// Waits are cut into slices so that a stopping listener is noticed within one of them.
constexpr auto kWaitSlice = std::chrono::milliseconds(50);
constexpr size_t kReadChunk = 4096;

}  // namespace

// Returns an empty text when the lookup fails or the family is neither IPv4 nor IPv6; `port` is
// then left untouched.
std::string socketAddress(socket_t sock, bool peer, int* port) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  auto* raw = reinterpret_cast<sockaddr*>(&address);
  if ((peer ? getpeername(sock, raw, &length) : getsockname(sock, raw, &length)) != 0) return {};
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    auto* in = reinterpret_cast<sockaddr_in*>(&address);
    inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    if (port) *port = ntohs(in->sin_port);
  } else if (address.ss_family == AF_INET6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
    inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
    if (port) *port = ntohs(in6->sin6_port);
  }
  return text;
}

ConnectionStream::ConnectionStream(socket_t sock, const ServerLimits& limits, std::function<bool()> stopped)
    : sock_(sock), limits_(limits), stopped_(std::move(stopped)) {}

ConnectionStream::Wait ConnectionStream::waitFor(short events, Clock::time_point until) const {
  for (;;) {
    if (stopped_()) return Wait::Failed;
    auto now = Clock::now();
    // An expired deadline wins without a last poll, even if data has just arrived.
    if (now >= until) return Wait::TimedOut;
    auto slice = std::min<Clock::duration>(until - now, kWaitSlice);
    pollfd fd{sock_, events, 0};
    // Rounding up matters: a remainder below 1 ms would become a zero timeout and make the loop
    // spin.
    int ready = ::poll(&fd, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(slice).count()));
    // Hang-up and error count as ready, so that the following socket call reports them; an invalid
    // descriptor alone means failure.
    if (ready > 0) return (fd.revents & (events | POLLHUP | POLLERR)) ? Wait::Ready : Wait::Failed;
    if (ready < 0 && errno != EINTR) return Wait::Failed;
  }
}

// `result` must come from the TLS call just made on ssl_. Either direction can be wanted, since a
// TLS read may need to write and a write may need to read.
ConnectionStream::Wait ConnectionStream::waitForTls(int result, Clock::time_point until) const {
  switch (SSL_get_error(ssl_, result)) {
    case SSL_ERROR_WANT_READ: return waitFor(POLLIN, until);
    case SSL_ERROR_WANT_WRITE: return waitFor(POLLOUT, until);
    default: return Wait::Failed;
  }
}

bool ConnectionStream::startTls(SSL* ssl) {
  ssl_ = ssl;
  // Fixed before the loop, so all rounds of the handshake share one headerTimeout.
  auto until = Clock::now() + limits_.headerTimeout;
  for (;;) {
    int result = SSL_accept(ssl_);
    if (result == 1) return true;
    if (waitForTls(result, until) != Wait::Ready) return false;
  }
}

// Decrypted bytes may already wait inside the TLS session while the socket has nothing more.
bool ConnectionStream::is_readable() const {
  return offset_ < buffer_.size() || (ssl_ && SSL_pending(ssl_) > 0) ||
         waitFor(POLLIN, Clock::now() + limits_.readTimeout) == Wait::Ready;
}

bool ConnectionStream::is_writable() const {
  return waitFor(POLLOUT, Clock::now() + limits_.writeTimeout) == Wait::Ready;
}

bool ConnectionStream::awaitRequest() {
  // Bytes left over from the previous read may already hold the next request, in which case the
  // socket would show nothing to wait for.
  return offset_ < buffer_.size() || (ssl_ && SSL_pending(ssl_) > 0) ||
         waitFor(POLLIN, Clock::now() + limits_.keepAliveTimeout) == Wait::Ready;
}

// Ready means that `got` is set: positive for bytes, 0 when the peer closed, -1 on an error. The
// old buffer content is overwritten, so it must have been consumed.
ConnectionStream::Wait ConnectionStream::receive(Clock::time_point until, ssize_t& got) {
  buffer_.resize(kReadChunk);
  if (!ssl_) {
    Wait wait = waitFor(POLLIN, until);
    if (wait != Wait::Ready) return wait;
    do {
      got = ::recv(sock_, buffer_.data(), buffer_.size(), 0);
    } while (got < 0 && errno == EINTR);
    return Wait::Ready;
  }
  for (;;) {
    // TLS reads first and waits afterwards, because the session may hold decrypted bytes that poll
    // cannot see.
    int result = SSL_read(ssl_, buffer_.data(), static_cast<int>(buffer_.size()));
    if (result > 0) {
      got = result;
      return Wait::Ready;
    }
    int error = SSL_get_error(ssl_, result);
    if (error == SSL_ERROR_ZERO_RETURN) {
      got = 0;
      return Wait::Ready;
    }
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
      got = -1;
      return Wait::Ready;
    }
    if (Wait wait = waitForTls(result, until); wait != Wait::Ready) return wait;
  }
}

// Leaves buffer_ and offset_ alone, since they may already contain the start of this request.
void ConnectionStream::beginRequest() {
  inHeaders_ = true;
  headerDeadline_ = Clock::now() + limits_.headerTimeout;
  headerBytes_ = 0;
  refusal_ = Refusal::None;
}

ssize_t ConnectionStream::read(char* ptr, size_t size) {
  // A refusal is final for the request: reads keep failing until beginRequest clears it.
  if (refusal_ != Refusal::None) return -1;
  if (inHeaders_) {
    if (headerBytes_ >= limits_.maxHeaderBytes) {
      refusal_ = Refusal::HeaderTooLarge;
      return -1;
    }
    // With a cap of 8192 and 8000 bytes handed out, a read of 500 is cut to 192 and the next one
    // is refused.
    size = std::min(size, limits_.maxHeaderBytes - headerBytes_);
  }
  if (offset_ >= buffer_.size()) {
    auto until = Clock::now() + limits_.readTimeout;
    // With a readTimeout of 5 s but 2 s left for the headers, the wait lasts 2 s, so slow
    // trickling cannot extend the header phase.
    if (inHeaders_) until = std::min(until, headerDeadline_);
    ssize_t got = -1;
    Wait wait = receive(until, got);
    if (wait != Wait::Ready) {
      // receive has grown the buffer to a full chunk; left so, those bytes would pass for received
      // data.
      buffer_.clear();
      offset_ = 0;
      // A readTimeout that ends before the header deadline fails the read without recording a
      // refusal.
      if (wait == Wait::TimedOut && inHeaders_ && Clock::now() >= headerDeadline_) refusal_ = Refusal::HeaderTimeout;
      return -1;
    }
    buffer_.resize(got > 0 ? static_cast<size_t>(got) : 0);
    offset_ = 0;
    if (got <= 0) return got;
  }
  size_t n = std::min(size, buffer_.size() - offset_);
  std::memcpy(ptr, buffer_.data() + offset_, n);
  offset_ += n;
  // Counts bytes handed out, not received, so body bytes buffered along with the headers are not
  // charged.
  if (inHeaders_) headerBytes_ += n;
  return static_cast<ssize_t>(n);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
  // After a refusal ordinary output fails, while writeAll ignores refusal_ and can still send.
  if (refusal_ != Refusal::None) return -1;
  return writeAll({ptr, size}) ? static_cast<ssize_t>(size) : -1;
}

bool ConnectionStream::writeAll(std::string_view data) {
  while (ssl_ && !data.empty()) {
    // SSL_write takes an int, so data goes out in pieces of at most 1 MiB.
    int size = static_cast<int>(std::min<size_t>(data.size(), 1 << 20));
    int sent = SSL_write(ssl_, data.data(), size);
    if (sent > 0) {
      // `data` moves only after success, so a retry repeats the same pointer and size, as
      // SSL_write expects by default.
      data.remove_prefix(static_cast<size_t>(sent));
    } else if (waitForTls(sent, Clock::now() + limits_.writeTimeout) != Wait::Ready) {
      return false;
    }
  }
  // TLS data is used up by now, so this loop sends only for plain sockets. Each round gets a fresh
  // writeTimeout.
  while (!data.empty()) {
    if (waitFor(POLLOUT, Clock::now() + limits_.writeTimeout) != Wait::Ready) return false;
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // could end the process.
    ssize_t sent = ::send(sock_, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  ip = socketAddress(sock_, true, &port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
  ip = socketAddress(sock_, false, &port);
}

}  // namespace velmora::server
