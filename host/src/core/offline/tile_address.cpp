/*
 * Cuts a path into its slash-separated parts and accepts it when they are a non-empty id and three
 * numbers that fit the zoom.
 */
#include "core/offline/tile_address.h"

#include <cstdint>
#include <vector>

namespace velmora::offline {
namespace {

// Whole decimal numbers only, at most ten digits so the value never overflows before the range check.
std::optional<std::int64_t> number(std::string_view text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::optional<TileAddress> parseTilePath(std::string_view path) {
  if (!path.starts_with(kTilePathPrefix)) return std::nullopt;
  path.remove_prefix(kTilePathPrefix.size());
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t slash = path.find('/');
    parts.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  // Empty parts are kept, so a doubled or trailing slash makes a fifth part and is refused here.
  if (parts.size() != 4 || parts[0].empty()) return std::nullopt;
  const auto z = number(parts[1]), x = number(parts[2]), y = number(parts[3]);
  if (!z || !x || !y || *z > 30) return std::nullopt;
  // At zoom 3 n is 8, so x = 7 passes and 8 does not. The cap of 30 keeps accepted values within
  // int.
  const std::int64_t n = std::int64_t{1} << *z;
  if (*x >= n || *y >= n) return std::nullopt;
  return TileAddress{std::string(parts[0]), int(*z), int(*x), int(*y)};
}

}  // namespace velmora::offline
