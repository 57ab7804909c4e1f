// One blocking HTTP GET over libcurl with what every caller here needs: fixed headers only, a
// connect time-out, a time-out on silence (no byte for N seconds, at any stage of the exchange), an
// optional deadline for the whole exchange (a server that trickles bytes never falls silent), a
// redirect limit, a body cap and an optional streaming sink. Each call has its own client and
// connection; nothing is kept between calls.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::net {

struct HttpRequest {
  std::string url;
  std::string userAgent;
  std::vector<std::string> headers;  // "Name: value"; nothing else is added besides Host
  long connectTimeoutSeconds = 8;
  long silenceTimeoutSeconds = 15;
  long deadlineSeconds = 0;  // the whole exchange, redirects included; 0: none
  long maxRedirects = 5;
  std::string caFile;         // empty: the system's certificate store
  std::size_t bodyLimit = 0;  // stop reading once this many bytes arrived (0: no limit)
  // Streams a 2xx body instead of collecting it; gets the bytes so far and the announced length.
  // Returning false stops the transfer (reported as `stopped`).
  std::function<bool(std::string_view chunk, std::uint64_t received, std::optional<std::uint64_t> total)> onChunk;
};

struct HttpResult {
  bool completed = false;  // a final response arrived and its body was read (or deliberately cut)
  std::string error;       // the client's description when !completed
  long status = 0;         // final status, 0 when none arrived
  std::string body;        // 2xx bodies when no onChunk is set, at most bodyLimit bytes
  bool limitHit = false;   // the body reached bodyLimit and was cut there
  bool stopped = false;    // onChunk asked to stop
  std::uint64_t received = 0;
};

HttpResult httpGet(const HttpRequest& request);

}  // namespace velmora::net
