// The app-scheme path of an offline tile: /offline/<map id>/<z>/<x>/<y>. Pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::offline {

inline constexpr std::string_view kTilePathPrefix = "/offline/";

struct TileAddress {
  std::string id;  // as written, still percent-encoded
  int z = 0, x = 0, y = 0;
};

// `path` as it arrived, not percent-decoded. The three numbers must be plain decimal digits (no sign,
// no space, no fraction) within the range of the zoom; anything else is nullopt.
std::optional<TileAddress> parseTilePath(std::string_view path);

}  // namespace velmora::offline
