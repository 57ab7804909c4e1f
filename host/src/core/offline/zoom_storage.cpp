/*
 * Turns facts about a tile database into a storage kind, a zoom range and the rule that settled
 * them. decideZoomStorage() tries its rules in order, and the first that applies builds the answer
 * through make(). Stored bounds of an inverted database are converted to web-map zooms before
 * make() passes them to normaliseZoomRange().
 */
#include "core/offline/zoom_storage.h"

#include <algorithm>

namespace velmora::offline {

namespace {

constexpr std::int64_t kMaxZoom = 30;

bool fitsZoom(const StoredZoom& s, std::int64_t zoom) {
  // Tested before the shift, which is undefined for a negative or too large count.
  if (zoom < 0 || zoom > kMaxZoom) return false;
  const std::int64_t n = std::int64_t{1} << zoom;
  return s.minX >= 0 && s.minY >= 0 && s.maxX < n && s.maxY < n;
}

bool allFit(const std::vector<StoredZoom>& stored, ZoomStorage storage) {
  return std::all_of(stored.begin(), stored.end(), [&](const StoredZoom& s) {
    return fitsZoom(s, storage == ZoomStorage::Inverted ? 17 - s.z : s.z);
  });
}

bool equalsIgnoringCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return i == a.size() && !b[i];
}

ZoomDecision make(ZoomStorage storage, std::optional<std::int64_t> lo, std::optional<std::int64_t> hi, ZoomBasis basis) {
  ZoomDecision d;
  d.storage = storage;
  d.basis = basis;
  normaliseZoomRange(lo, hi, d.minZoom, d.maxZoom);
  return d;
}

std::optional<std::int64_t> inverted(std::optional<std::int64_t> z) {
  return z ? std::optional<std::int64_t>(17 - *z) : std::nullopt;
}

}  // namespace

void normaliseZoomRange(std::optional<std::int64_t> lo, std::optional<std::int64_t> hi, int& minZoom, int& maxZoom) {
  std::int64_t a = lo && *lo != 0 ? *lo : 1;
  std::int64_t b = hi && *hi != 0 ? *hi : 18;
  a = std::clamp<std::int64_t>(a, 0, kMaxZoom);
  b = std::clamp<std::int64_t>(b, 0, kMaxZoom);
  minZoom = int(std::min(a, b));
  maxZoom = int(std::max(a, b));
}

ZoomDecision decideZoomStorage(const ZoomFacts& f) {
  std::optional<std::int64_t> zLo, zHi;
  for (const auto& s : f.stored) {
    zLo = zLo ? std::min(*zLo, s.z) : s.z;
    zHi = zHi ? std::max(*zHi, s.z) : s.z;
  }

  if (!f.stored.empty()) {
    // Stored z = 5 with a column 3000 cannot be zoom 5, which has 32 columns, but fits zoom 12
    // with 4096, so the database is inverted.
    const bool plain = allFit(f.stored, ZoomStorage::Plain);
    const bool inv = allFit(f.stored, ZoomStorage::Inverted);
    if (plain && !inv) return make(ZoomStorage::Plain, zLo, zHi, ZoomBasis::Coordinates);
    // Inversion swaps the ends: stored 5 to 9 mean zooms 12 down to 8, so the largest stored z
    // gives the lowest zoom.
    if (inv && !plain) return make(ZoomStorage::Inverted, inverted(zHi), inverted(zLo), ZoomBasis::Coordinates);
  }

  if (f.infoReadable && f.infoRow) {
    const auto& row = *f.infoRow;
    // OsmAnd's BigPlanet numbering is 17 − zoom; its minzoom/maxzoom hold stored values then.
    if (equalsIgnoringCase(row.tileNumbering, "bigplanet"))
      return make(ZoomStorage::Inverted, inverted(row.maxZoom), inverted(row.minZoom), ZoomBasis::TileNumbering);
    // Here minzoom is already the larger stored value, so the bounds keep their places: 14 and 3
    // become 3 and 14.
    if (row.minZoom && row.maxZoom && *row.minZoom > *row.maxZoom)
      return make(ZoomStorage::Inverted, inverted(row.minZoom), inverted(row.maxZoom), ZoomBasis::Info);
    return make(ZoomStorage::Plain, row.minZoom, row.maxZoom, ZoomBasis::Info);
  }
  if (f.infoReadable) return make(ZoomStorage::Plain, 1, 18, ZoomBasis::EmptyInfo);

  if (zLo && *zLo > 10) return make(ZoomStorage::Inverted, inverted(zHi), inverted(zLo), ZoomBasis::StoredZ);
  // Without tiles both bounds are empty and the range becomes 1–18.
  return make(ZoomStorage::Plain, zLo, zHi, ZoomBasis::StoredZ);
}

}  // namespace velmora::offline
