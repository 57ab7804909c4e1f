#include "guarded_server.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <openssl/ssl.h>

#include "body_check.h"
#include "connection_stream.h"
#include "log.h"
#include "tls_context.h"

namespace velmora::server {
namespace {

constexpr int kListenBacklog = 512;

// The exchange the current worker thread is serving. Route and library callbacks run on the
// thread that runs the connection loop, so they reach its state through this.
struct Exchange {
  ConnectionStream* stream = nullptr;
  bool lastRequest = false;
  bool closeAfter = false;
};
thread_local Exchange* currentExchange = nullptr;

void headersComplete() {
  if (currentExchange) currentExchange->stream->endHeaders();
}

// The request's body (or part of it) stays unread, so the connection ends after this answer.
void closeAfterAnswer(const httplib::Request& req, httplib::Response& res) {
  if (!currentExchange || currentExchange->closeAfter) return;
  currentExchange->closeAfter = true;
  // The library adds the header itself on the last request and when the client asked to close.
  if (!currentExchange->lastRequest && req.get_header_value("Connection") != "close") {
    res.set_header("Connection", "close");
  }
}

std::string errorJson(const std::string& error) { return nlohmann::json{{"ok", false}, {"error", error}}.dump(); }

std::string rawAnswer(int status, const char* reason, const std::string& error) {
  std::string body = errorJson(error);
  return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

std::vector<std::string> headerValues(const httplib::Request& req, const char* name) {
  std::vector<std::string> values;
  auto [from, to] = req.headers.equal_range(name);
  for (auto at = from; at != to; ++at) values.push_back(at->second);
  return values;
}

bool methodCarriesBody(const std::string& method) {
  return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE" || method == "PRI";
}

// Drops whatever the client has already sent, so that closing sends a clean end rather than a
// reset that could destroy the answer before the client reads it.
void discardPending(socket_t sock) {
  char scrap[4096];
  for (int i = 0; i < 16 && ::recv(sock, scrap, sizeof scrap, MSG_DONTWAIT) > 0; ++i) {
  }
}

// For a client that may still be sending a refused body: stop writing, read on for a moment.
void drainBeforeClose(socket_t sock) {
  ::shutdown(sock, SHUT_WR);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  std::size_t left = 1024 * 1024;
  char scrap[4096];
  while (left > 0) {
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (wait.count() <= 0) break;
    pollfd fd{sock, POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(wait.count())) <= 0) break;
    ssize_t got = ::recv(sock, scrap, sizeof scrap, 0);
    if (got <= 0) break;
    left -= std::min(left, static_cast<std::size_t>(got));
  }
}

}  // namespace

GuardedServer::GuardedServer(ServerLimits limits) : limits_(limits), slots_(limits.connectionsPerClient) {
  new_task_queue = [workers = limits_.workers] { return new httplib::ThreadPool(workers); };
  set_read_timeout(limits_.readTimeout);
  set_write_timeout(limits_.writeTimeout);
  // Only announced in the Keep-Alive header; the connection loop below keeps the real time.
  set_keep_alive_timeout(std::max<time_t>(1, std::chrono::ceil<std::chrono::seconds>(limits_.keepAliveTimeout).count()));
  set_keep_alive_max_count(limits_.keepAliveMaxCount);
  // A backstop for a declared length the checks below would not catch; raised by routes with a body.
  set_payload_max_length(0);
  set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    headersComplete();
    return refuseBody(req, res) ? HandlerResponse::Handled : HandlerResponse::Unhandled;
  });
  // A client that waits for "100 Continue" before sending hears the refusal instead.
  set_expect_100_continue_handler([this](const httplib::Request& req, httplib::Response& res) {
    headersComplete();
    return refuseBody(req, res) ? res.status : 100;
  });
}

void GuardedServer::acceptBody(const std::string& method, const std::string& pattern, std::size_t limit,
                               BodyHandler handler) {
  if (method != "POST" && method != "PUT" && method != "PATCH" && method != "DELETE") {
    throw std::invalid_argument("no body route for " + method);
  }
  bodyRoutes_.push_back({method, std::regex(pattern), limit});
  if (limit > payload_max_length_) set_payload_max_length(limit);
  auto read = [limit, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res,
                                                    const httplib::ContentReader& reader) {
    std::string body;
    // Without either header an HTTP/1.1 request has no body; reading would wait for the close.
    if (req.has_header("Content-Length") || req.has_header("Transfer-Encoding")) {
      bool tooLarge = false;
      bool complete = reader([&](const char* data, size_t size) {
        if (size > limit - body.size()) {
          tooLarge = true;
          return false;
        }
        body.append(data, size);
        return true;
      });
      if (!complete) {
        if (tooLarge) {
          res.status = 413;
          res.set_content(errorJson("request body larger than " + std::to_string(limit) + " bytes"), "application/json");
        } else {
          if (res.status < 400) res.status = 400;
          res.set_content(errorJson("unreadable request body"), "application/json");
        }
        closeAfterAnswer(req, res);
        return;
      }
    }
    handler(req, res, body);
  };
  if (method == "POST") Post(pattern, read);
  if (method == "PUT") Put(pattern, read);
  if (method == "PATCH") Patch(pattern, read);
  if (method == "DELETE") Delete(pattern, read);
}

int GuardedServer::bindTo(const std::string& address, int port) {
  int bound = port == 0 ? bind_to_any_port(address) : (bind_to_port(address, port) ? port : -1);
  // The library listens with a backlog of 5: a burst of connections while the accepting thread
  // is not scheduled would be dropped and retried by the clients only after a second or more.
  if (bound > 0) ::listen(svr_sock_, kListenBacklog);
  return bound;
}

std::optional<std::size_t> GuardedServer::bodyLimit(const httplib::Request& req) const {
  if (!methodCarriesBody(req.method)) return 0;
  for (const auto& route : bodyRoutes_) {
    if (route.method == req.method && std::regex_match(req.path, route.pattern)) return route.limit;
  }
  return std::nullopt;
}

bool GuardedServer::refuseBody(const httplib::Request& req, httplib::Response& res) const {
  BodyDecision decision =
      judgeRequestBody(bodyLimit(req), headerValues(req, "Content-Length"), headerValues(req, "Transfer-Encoding"));
  if (decision.status == 0) return false;
  res.status = decision.status;
  res.set_content(errorJson(decision.error), "application/json");
  if (decision.close) closeAfterAnswer(req, res);
  return true;
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
  auto stopped = [this] { return svr_sock_ == INVALID_SOCKET; };
  ConnectionStream stream(sock, limits_, stopped);
  std::string client = socketAddress(sock, true);
  std::unique_ptr<SSL, decltype(&SSL_free)> ssl(nullptr, SSL_free);
  if (tls_) {
    ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) | O_NONBLOCK);
    ssl.reset(SSL_new(tls_->get()));
    if (!ssl || SSL_set_fd(ssl.get(), sock) != 1 || !stream.startTls(ssl.get())) {
      // Not TLS, too slow, or no certificate the client trusts: nothing to answer over.
      ::close(sock);
      return false;
    }
  }
  ClientSlot slot(slots_, client);
  bool ok = false;
  bool drain = false;
  if (!slot.held()) {
    logLine("refused a connection from " + client + ": " + std::to_string(limits_.connectionsPerClient) + " already open");
    discardPending(sock);
    stream.writeAll(rawAnswer(503, "Service Unavailable", "too many connections from this address"));
  } else {
    Exchange exchange{&stream};
    currentExchange = &exchange;
    for (std::size_t left = limits_.keepAliveMaxCount; left > 0 && !stopped() && stream.awaitRequest(); --left) {
      stream.beginRequest();
      exchange.lastRequest = left == 1;
      exchange.closeAfter = false;
      bool closed = false;
      ok = process_request(stream, exchange.lastRequest, closed, nullptr);
      if (stream.refusal() != ConnectionStream::Refusal::None) {
        bool late = stream.refusal() == ConnectionStream::Refusal::HeaderTimeout;
        logLine("refused a request from " + client + ": headers " + (late ? "too slow" : "too large"));
        stream.writeAll(late ? rawAnswer(408, "Request Timeout", "request headers not received in time")
                             : rawAnswer(431, "Request Header Fields Too Large", "request headers too large"));
        ok = false;
        drain = true;
        break;
      }
      if (exchange.closeAfter) {
        drain = true;
        break;
      }
      if (!ok || closed) break;
    }
    currentExchange = nullptr;
  }
  if (ssl) SSL_shutdown(ssl.get());  // close_notify, without waiting for the client's
  if (drain) {
    drainBeforeClose(sock);
  } else {
    ::shutdown(sock, SHUT_RDWR);
  }
  ::close(sock);
  return ok;
}

}  // namespace velmora::server
