/*
 * Decides from the framing headers and the route's limit whether a request body may be read. The
 * checks run from malformed framing through a missing route to size, so bad framing is answered
 * with 400 or 501 even where no route exists.
 */
#include "body_check.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>

#include "numbers.h"

namespace velmora::server {
namespace {

bool isChunked(std::string value) {
  std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
  return value == "chunked";
}

}  // namespace

BodyDecision judgeRequestBody(std::optional<std::size_t> limit, const std::vector<std::string>& contentLengths,
                              const std::vector<std::string>& transferEncodings) {
  bool chunked = false;
  if (!transferEncodings.empty()) {
    // Both framings at once is how requests are smuggled past a proxy; one of them would be ignored.
    if (!contentLengths.empty()) return {400, true, "both Content-Length and Transfer-Encoding"};
    // A list such as "gzip, chunked" fails this exact comparison and gets 501.
    if (transferEncodings.size() != 1 || !isChunked(transferEncodings[0])) {
      return {501, true, "only the chunked transfer coding is understood"};
    }
    chunked = true;
  }
  std::uint64_t length = 0;
  for (std::size_t i = 0; i < contentLengths.size(); ++i) {
    auto value = parseDecimal<std::uint64_t>(contentLengths[i], 0, std::numeric_limits<std::uint64_t>::max());
    // Repeated headers must agree: "5" and "5" pass as 5, "5" and "6" are refused.
    if (!value || (i > 0 && *value != length)) return {400, true, "bad Content-Length"};
    length = *value;
  }
  // A Content-Length of 0 leaves nothing unread, so a 404 can then keep the connection open.
  bool announced = chunked || length > 0;
  if (!limit) return {404, announced, "no such route"};
  if ((chunked && *limit == 0) || length > *limit) {
    return {413, true, *limit == 0 ? "this request takes no body"
                                   : "request body larger than " + std::to_string(*limit) + " bytes"};
  }
  return {};
}

}  // namespace velmora::server
