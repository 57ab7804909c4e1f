/*
 * Turns one request path into one upstream fetch and maps the outcome to an HTTP answer.
 * answerTileRequest drives it: parseTileRequest checks the path, the name picks a template from
 * the map, expandUpstream fills in the numbers and the caller's fetcher does the network part.
 * splitUrl cuts an address into origin and target and also backs the template check. No state is
 * kept between calls beyond the two compiled patterns.
 */
#include "tile_proxy.h"

#include <algorithm>
#include <cctype>
#include <regex>

#include "numbers.h"
#include "origin.h"

namespace velmora::server {

bool isValidUpstreamName(const std::string& name) {
  return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '-';
  });
}

bool isValidUpstreamTemplate(const std::string& templ) {
  bool scheme = templ.rfind("http://", 0) == 0 || templ.rfind("https://", 0) == 0;
  bool hasY = templ.find("{y}") != std::string::npos || templ.find("{-y}") != std::string::npos;
  return scheme && templ.find("{z}") != std::string::npos && templ.find("{x}") != std::string::npos && hasY &&
         splitUrl(templ).has_value();
}

std::optional<TileRequest> parseTileRequest(const std::string& path) {
  static const std::regex pattern(R"(^/tiles/([A-Za-z0-9_-]{1,64})/(\d{1,2})/(\d{1,10})/(\d{1,10})(\.(png|jpg|jpeg|webp))?$)");
  std::smatch m;
  if (!std::regex_match(path, m, pattern)) return std::nullopt;
  auto z = parseDecimal<int>(m.str(2), 0, kMaxProxyZoom);
  // This upper bound lets 2^24 itself through and only keeps the numbers small; the exact limit
  // depends on the zoom and is checked below.
  auto x = parseDecimal<std::int64_t>(m.str(3), 0, std::int64_t{1} << kMaxProxyZoom);
  auto y = parseDecimal<std::int64_t>(m.str(4), 0, std::int64_t{1} << kMaxProxyZoom);
  if (!z || !x || !y) return std::nullopt;
  TileRequest tile{m[1], *z, *x, *y};
  // A zoom has 2^z tiles per side: at z = 3 the size is 8, so x and y run from 0 to 7.
  std::int64_t size = std::int64_t{1} << tile.z;
  if (tile.x >= size || tile.y >= size) return std::nullopt;
  return tile;
}

std::string expandUpstream(const std::string& templ, const TileRequest& tile) {
  // TMS counts rows from the bottom: z = 3, y = 2 gives 8 - 1 - 2 = 5. It stays non-negative
  // because parseTileRequest has bounded y.
  std::int64_t tmsRow = (std::int64_t{1} << tile.z) - 1 - tile.y;
  const std::pair<std::string, std::string> swaps[] = {
      {"{z}", std::to_string(tile.z)}, {"{x}", std::to_string(tile.x)}, {"{-y}", std::to_string(tmsRow)},
      {"{y}", std::to_string(tile.y)}};
  std::string out = templ;
  for (const auto& [from, to] : swaps) {
    // The search goes on after the inserted text, so a placeholder may occur several times and
    // each one is replaced.
    for (size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size())) {
      out.replace(at, from.size(), to);
    }
  }
  return out;
}

std::optional<UrlParts> splitUrl(const std::string& url) {
  static const std::regex pattern(R"(^(https?://[^/?#\s]+)([^#\s]*)$)");
  std::smatch m;
  if (!std::regex_match(url, m, pattern) || !parseOrigin(m.str(1))) return std::nullopt;
  UrlParts parts{m[1], m[2]};
  if (parts.target.empty()) parts.target = "/";
  if (parts.target[0] == '?') parts.target = "/" + parts.target;
  return parts;
}

ProxyAnswer answerTileRequest(const std::string& path, const std::map<std::string, std::string>& upstreams,
                              const TileFetcher& fetch) {
  auto tile = parseTileRequest(path);
  if (!tile) return {400, "not a tile address", "text/plain"};
  auto upstream = upstreams.find(tile->name);
  if (upstream == upstreams.end()) return {404, "no such tile layer", "text/plain"};
  FetchResult got = fetch(expandUpstream(upstream->second, *tile));
  if (!got.error.empty()) return {502, "upstream failed: " + got.error, "text/plain"};
  if (got.body.size() > kMaxTileBytes) return {502, "upstream tile too large", "text/plain"};
  // A 200 with an empty body is not passed on as a tile; it falls through to the 502 at the end.
  if (got.status == 200 && !got.body.empty()) {
    return {200, std::move(got.body), got.contentType.empty() ? "image/png" : got.contentType};
  }
  if (got.status == 404 || got.status == 204) return {404, "tile not found upstream", "text/plain"};
  return {502, "upstream answered " + std::to_string(got.status), "text/plain"};
}

}  // namespace velmora::server
