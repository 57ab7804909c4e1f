// How a "sqlitedb" tile database stores its zoom (plain or 17 − zoom) and which zoom range it covers,
// decided from facts read once at open. Pure: no SQLite here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::offline {

enum class ZoomStorage { Plain, Inverted };

// Extremes of the coordinates stored under one z value.
struct StoredZoom {
  std::int64_t z = 0;
  std::int64_t minX = 0, maxX = 0, minY = 0, maxY = 0;
};

// The first row of `info`, values as stored (nullopt for NULL or non-numbers).
struct InfoRow {
  std::optional<std::int64_t> minZoom, maxZoom;
  std::string tileNumbering;  // OsmAnd's column; empty when absent
};

struct ZoomFacts {
  std::vector<StoredZoom> stored;  // one entry per distinct z in `tiles`
  bool infoReadable = false;       // `info` exists with both `minzoom` and `maxzoom`
  std::optional<InfoRow> infoRow;  // its first row, when there is one
};

// Which rule settled the storage, for diagnostics and tests.
enum class ZoomBasis { Coordinates, TileNumbering, Info, EmptyInfo, StoredZ };

struct ZoomDecision {
  ZoomStorage storage = ZoomStorage::Plain;
  int minZoom = 1, maxZoom = 18;
  ZoomBasis basis = ZoomBasis::StoredZ;
};

// Coordinates first: a z whose columns or rows do not fit 2^z cannot be a plain zoom (and likewise for
// 17 − z), so when exactly one reading fits every stored z, that reading is taken. Otherwise (both fit,
// neither fits, no tiles) `tilenumbering` "BigPlanet", then the `info` row (minzoom > maxzoom means
// inverted), then an empty `info` (plain 1–18), then the stored z (smallest above 10 means inverted).
ZoomDecision decideZoomStorage(const ZoomFacts& facts);

// A missing or zero lower bound becomes 1, a missing or zero upper bound 18; both are kept within
// 0–30 and put in ascending order.
void normaliseZoomRange(std::optional<std::int64_t> lo, std::optional<std::int64_t> hi, int& minZoom, int& maxZoom);

// The stored z of a web-map zoom under `storage`.
inline std::int64_t storedZ(ZoomStorage storage, int zoom) { return storage == ZoomStorage::Inverted ? 17 - zoom : zoom; }

}  // namespace velmora::offline
