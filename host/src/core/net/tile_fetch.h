// Fetching one map tile for the page: address rules, the fixed request, and how a response
// becomes bytes or an error text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/net/http.h"

namespace velmora::net {

inline constexpr std::size_t kTileMaxBytes = 2'097'152;  // one byte more is refused
// The whole fetch, however the server paces its bytes: a tile that takes longer is not worth a
// thread of the tile pool that later tiles wait for.
inline constexpr long kTileDeadlineSeconds = 30;
inline constexpr const char* kTileUserAgent = "Velmora/0.9 tile-cache";
inline constexpr const char* kTileAccept = "image/avif,image/webp,image/apng,image/svg+xml,image/*,*/*;q=0.8";

inline constexpr const char* kTileBadUrlText = "Некорректный URL тайла";
inline constexpr const char* kTileSchemeText = "Разрешены только http/https тайлы";
inline constexpr const char* kTileTooLargeText = "Тайл слишком большой";

struct TileOutcome {
  bool ok = false;
  std::string bytes;  // when ok
  std::string error;  // otherwise
  // The service answered, but with no tile (an error status): asking it again gives the same answer.
  bool answered = false;
};

// The address to request (parsed and serialised), or the refusal as `error`.
struct TileTarget {
  std::optional<std::string> url;
  std::string error;
};
TileTarget checkTileUrl(std::string_view url);

// The request that goes out for `url`: the two fixed headers and nothing else, the time-outs and
// the deadline, the redirect limit, and a body cap one byte past the largest accepted tile.
HttpRequest tileRequest(const std::string& url);

// Turns the exchange into the command's answer.
TileOutcome judgeTileResponse(const HttpResult& result, const std::string& url);

// The whole command: check, request, judge. Blocks; run it on a worker thread.
TileOutcome fetchTile(std::string_view url);

}  // namespace velmora::net
