// Web origins ("scheme://host[:port]"), read strictly: they decide where the tile proxy may go and
// which pages may read the answers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::server {

struct Origin {
  std::string scheme;  // lower case
  std::string host;    // lower case; an IPv6 address keeps its brackets
  int port = 0;        // explicit, or the scheme's default (http 80, https 443), else 0
  bool explicitPort = false;

  bool operator==(const Origin& other) const {
    return scheme == other.scheme && host == other.host && port == other.port;
  }
};

/// Reads exactly "scheme://host[:port]": a registered name or an address in brackets as host, no
/// user part, no path; the port 1-65535 in its plain form (digits, no leading zero).
std::optional<Origin> parseOrigin(std::string_view text);

}  // namespace velmora::server
