// The live server's tile proxy: /tiles/NAME/Z/X/Y forwarded to the upstream template configured
// for NAME. Only configured names are served, so the proxy cannot be used to reach other hosts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace velmora::server {

struct TileRequest {
  std::string name;
  int z = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;
};

inline constexpr int kMaxProxyZoom = 24;

bool isValidUpstreamName(const std::string& name);
/// An http(s) address with {z}, {x} and {y}.
bool isValidUpstreamTemplate(const std::string& templ);

/// Reads the name and tile numbers of "/tiles/NAME/Z/X/Y" (an image extension after Y is allowed);
/// nothing for other paths or for numbers outside the tile grid of that zoom.
std::optional<TileRequest> parseTileRequest(const std::string& path);

/// The upstream address of one tile: {z}, {x}, {y} replaced, and {-y} by the TMS row.
std::string expandUpstream(const std::string& templ, const TileRequest& tile);

struct UrlParts {
  std::string origin;  // scheme://host[:port], a valid origin
  std::string target;  // /path?query, "/" at least
};
std::optional<UrlParts> splitUrl(const std::string& url);

struct FetchResult {
  int status = 0;
  std::string body;
  std::string contentType;
  std::string error;  // set when there is no usable answer (connection failed, too large, redirected away)
};
using TileFetcher = std::function<FetchResult(const std::string& url)>;

/// The largest tile the proxy passes on, the same cap as the host's own tile fetch.
inline constexpr std::size_t kMaxTileBytes = 2'097'152;

struct ProxyAnswer {
  int status = 0;
  std::string body;
  std::string contentType;
};

/// The whole proxy decision for one request path; `fetch` performs the upstream request.
ProxyAnswer answerTileRequest(const std::string& path, const std::map<std::string, std::string>& upstreams,
                              const TileFetcher& fetch);

}  // namespace velmora::server
