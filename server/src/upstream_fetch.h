// The proxy's upstream request: connect and read time-outs like the host's tile fetch, the body cut
// off past the tile cap, and redirects followed only within the upstream's own origin, so a
// configured upstream cannot send the proxy anywhere else (not even to this server's own routes).
#pragma once

#include <optional>
#include <string>

#include "tile_proxy.h"

namespace velmora::server {

inline constexpr int kMaxUpstreamRedirects = 5;

/// The address a redirect from `from` to `location` leads to, when it has the same scheme, host and
/// port as `from`; nothing otherwise.
std::optional<std::string> sameOriginRedirect(const std::string& from, const std::string& location);

FetchResult fetchOverHttp(const std::string& url);

}  // namespace velmora::server
