// The decision about a request body, taken from its headers before any of it is read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace velmora::server {

struct BodyDecision {
  int status = 0;       // 0: go on (a chunked body is then capped while it is read); else refuse with it
  bool close = false;   // the unread body stays in the connection, so it must not carry another request
  std::string error;
};

/// `limit` is the route's body limit (0 for routes without a body), or nothing when a method that
/// carries a body reached no route that takes one. `contentLengths` and `transferEncodings` are the
/// values of those headers, in order.
BodyDecision judgeRequestBody(std::optional<std::size_t> limit, const std::vector<std::string>& contentLengths,
                              const std::vector<std::string>& transferEncodings);

}  // namespace velmora::server
