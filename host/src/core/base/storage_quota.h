// How much of its volume the web view's storage may use per origin. WebKit grants an origin
// 1000 MiB unless told a share of the volume; the tile cache alone may be set to 10 GiB.
#pragma once

#include <cstdint>

namespace velmora::base {

// The tile cache's largest limit (10 GiB) plus room for its records and the page's other storage.
inline constexpr std::uint64_t kOriginStorageBytes = 12ull << 30;

// The share of a volume of `capacity` bytes that gives an origin `wanted` bytes: at most the whole
// volume; -1 (WebKit's own default) when the capacity is unknown.
inline double originStorageRatio(std::uint64_t capacity, std::uint64_t wanted = kOriginStorageBytes) {
  if (capacity == 0) return -1.0;
  if (wanted >= capacity) return 1.0;
  return static_cast<double>(wanted) / static_cast<double>(capacity);
}

}  // namespace velmora::base
