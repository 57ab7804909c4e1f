/*
 * Splits an origin text into a scheme, host and port that can be compared field by field.
 * parseOrigin() cuts at "://" and then at the port's colon, and the helpers test each piece. User
 * parts and paths need no check of their own, because '@' and '/' are allowed neither in a host
 * nor in a port.
 */
#include "origin.h"

#include <algorithm>
#include <cctype>

#include "numbers.h"

namespace velmora::server {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool isSchemeText(std::string_view s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
}

bool isHostName(std::string_view s) {
  return !s.empty() && s.front() != '.' && s.front() != '-' && std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_';
  });
}

// Checks the shape only: brackets, hex digits, dots and at least one colon. The shortest text that
// fits is "[::]".
bool isBracketedAddress(std::string_view s) {
  if (s.size() < 4 || s.front() != '[' || s.back() != ']') return false;
  auto inner = s.substr(1, s.size() - 2);
  return std::all_of(inner.begin(), inner.end(), [](unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; }) &&
         inner.find(':') != std::string_view::npos;
}

}  // namespace

std::optional<Origin> parseOrigin(std::string_view text) {
  auto sep = text.find("://");
  if (sep == std::string_view::npos || !isSchemeText(text.substr(0, sep))) return std::nullopt;
  Origin origin;
  origin.scheme = lower(text.substr(0, sep));
  std::string_view authority = text.substr(sep + 3);
  std::string_view host = authority;
  std::optional<std::string_view> port;
  auto colon = authority.rfind(':');
  auto bracket = authority.rfind(']');
  // A colon inside brackets belongs to the address. In "[::1]" the last colon comes before the
  // bracket, so there is no port; in "[::1]:8080" it comes after, and 8080 is the port.
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (!isHostName(host) && !isBracketedAddress(host)) return std::nullopt;
  origin.host = lower(host);
  if (port) {
    // parseDecimal() would read "080" as 80, so the leading zero is refused here.
    if (port->size() > 1 && port->front() == '0') return std::nullopt;
    auto number = parseDecimal<int>(*port, 1, 65535);
    if (!number) return std::nullopt;
    origin.port = *number;
    origin.explicitPort = true;
  } else if (origin.scheme == "http") {
    origin.port = 80;
  } else if (origin.scheme == "https") {
    origin.port = 443;
  }
  return origin;
}

}  // namespace velmora::server
