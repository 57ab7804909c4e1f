// A raw TCP client for what an HTTP client library will not do: send a request a piece at a time,
// leave a body unsent, connect from another loopback address, read whatever the server answers.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>

namespace velmora::server::test {

class RawConnection {
 public:
  /// Connects to 127.0.0.1:port from `from` (another 127.x address stands for another client).
  explicit RawConnection(int port, const char* from = "127.0.0.1") {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    connected_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                 ::connect(fd_, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0;
  }
  ~RawConnection() { ::close(fd_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }

  /// False once the server has closed or reset the connection.
  bool send(std::string_view data) {
    while (!data.empty()) {
      ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  /// Reads until the server closes the connection, a whole answer (headers and Content-Length
  /// bytes) has arrived, or `wait` passes. Everything read so far is kept in `received()`.
  const std::string& readAnswer(std::chrono::milliseconds wait = std::chrono::seconds(10)) {
    auto until = std::chrono::steady_clock::now() + wait;
    while (!answerComplete()) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !readSome(left)) break;
    }
    return received_;
  }

  /// True when the server closed (or reset) the connection within `wait`; drops what arrives.
  bool closedWithin(std::chrono::milliseconds wait) {
    auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      if (!readSome(left)) return closed_;
    }
  }

  /// The first whole answer, removed from what was received (later answers stay for the next call).
  std::string takeAnswer(std::chrono::milliseconds wait = std::chrono::seconds(10)) {
    readAnswer(wait);
    size_t size = answerComplete() ? answerSize() : received_.size();
    std::string answer = received_.substr(0, size);
    received_.erase(0, size);
    return answer;
  }

  /// Whatever has arrived so far, without waiting.
  const std::string& poll() {
    while (readSome(std::chrono::milliseconds(0))) {
    }
    return received_;
  }

  const std::string& received() const { return received_; }
  /// The status of the answer read, 0 when none.
  int status() const { return statusOf(received_); }
  static int statusOf(const std::string& answer) {
    if (answer.rfind("HTTP/1.", 0) != 0 || answer.size() < 12) return 0;
    return std::stoi(answer.substr(9, 3));
  }
  bool closed() const { return closed_; }

 private:
  bool answerComplete() const {
    return received_.find("\r\n\r\n") != std::string::npos && received_.size() >= answerSize();
  }
  // Headers plus Content-Length bytes of the first answer (which must have its headers).
  size_t answerSize() const {
    auto end = received_.find("\r\n\r\n") + 4;
    auto at = received_.find("Content-Length: ");
    if (at == std::string::npos || at > end) return end;
    return end + std::stoul(received_.substr(at + 16));
  }

  bool readSome(std::chrono::milliseconds wait) {
    pollfd fd{fd_, POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(wait.count())) <= 0) return false;
    char buffer[8192];
    ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    received_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
  std::string received_;
};

}  // namespace velmora::server::test
