/*
 * Checks how the meaning of a stored z is decided, as the zoom itself or as 17 − zoom, from plain
 * facts and without a database. Tile positions come first, since a column or row too large for one
 * reading rules it out. When both readings fit, or neither does, the info row or the stored z
 * values decide, and the basis records which rule was used.
 */
#include "core/offline/zoom_storage.h"

#include <gtest/gtest.h>

using namespace velmora::offline;

namespace {

// One tile at this z, so x and y each serve as both ends of their range.
StoredZoom at(std::int64_t z, std::int64_t x, std::int64_t y) { return {z, x, x, y, y}; }

struct ZoomCase {
  const char* what;
  ZoomFacts facts;
  ZoomStorage storage;
  int minZoom, maxZoom;
  ZoomBasis basis;
};

TEST(ZoomStorage, DecidesByCoordinatesFirstThenByTheRulesOfTheFile) {
  const auto P = ZoomStorage::Plain, I = ZoomStorage::Inverted;
  InfoRow rmaps{4, 7, ""}, inverted{7, 2, ""}, bigPlanet{13, 14, "bigplanet"}, nulls{std::nullopt, std::nullopt, ""};
  // Column 4952 cannot lie in the 2^4 = 16 columns of plain zoom 4 but fits the 8192 of zoom 17 −
  // 4 = 13. Info 7, 2 has its bounds reversed, which marks inversion: 17 − 7 = 10 and 17 − 2 = 15.
  // Stored z 18 would invert to −1, so it can only be plain.
  const ZoomCase cases[] = {
      {"column too wide for plain z 7: inverted, info 4, 7 notwithstanding",
       {{at(4, 4952, 2563), at(7, 619, 320)}, true, rmaps}, I, 10, 13, ZoomBasis::Coordinates},
      {"row too tall for plain", {{at(3, 0, 9)}, false, {}}, I, 14, 14, ZoomBasis::Coordinates},
      {"only plain fits (x 600 at z 10 is past 2^7)", {{at(10, 600, 300)}, true, inverted}, P, 10, 10, ZoomBasis::Coordinates},
      {"z above 17 has no inverted reading", {{at(18, 1, 1)}, false, {}}, P, 18, 18, ZoomBasis::Coordinates},
      {"both fit: BigPlanet", {{at(13, 1, 1), at(14, 1, 1)}, true, bigPlanet}, I, 3, 4, ZoomBasis::TileNumbering},
      {"both fit: info 7, 2", {{at(2, 1, 1), at(7, 1, 1)}, true, inverted}, I, 10, 15, ZoomBasis::Info},
      {"both fit: info 4, 7 read plain", {{at(4, 1, 1), at(7, 1, 1)}, true, rmaps}, P, 4, 7, ZoomBasis::Info},
      {"info row of NULLs", {{at(5, 1, 1)}, true, nulls}, P, 1, 18, ZoomBasis::Info},
      {"empty info", {{at(5, 1, 1)}, true, std::nullopt}, P, 1, 18, ZoomBasis::EmptyInfo},
      {"no info, z 2–7", {{at(2, 1, 1), at(7, 1, 1)}, false, {}}, P, 2, 7, ZoomBasis::StoredZ},
      {"no info, z 11–13", {{at(11, 1, 1), at(13, 1, 1)}, false, {}}, I, 4, 6, ZoomBasis::StoredZ},
      {"no info, z 10 is not above 10", {{at(10, 1, 1)}, false, {}}, P, 10, 10, ZoomBasis::StoredZ},
      {"no tiles, no info", {{}, false, {}}, P, 1, 18, ZoomBasis::StoredZ},
      {"neither fits (negative column): the file's rules", {{at(5, -1, 1)}, false, {}}, P, 5, 5, ZoomBasis::StoredZ},
      {"stored z 0 reads as the missing lower bound", {{at(0, 0, 0), at(3, 1, 1)}, false, {}}, P, 1, 3, ZoomBasis::StoredZ},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ZoomDecision d = decideZoomStorage(c.facts);
    EXPECT_EQ(d.storage, c.storage);
    EXPECT_EQ(d.minZoom, c.minZoom);
    EXPECT_EQ(d.maxZoom, c.maxZoom);
    EXPECT_EQ(d.basis, c.basis);
  }
}

TEST(ZoomStorage, BoundsAreFilledClampedAndOrdered) {
  struct {
    // A missing bound and 0 are treated alike, low becoming 1 and high 18. Reversed bounds are
    // swapped, and the rest is clamped to 0 to 30, so −4 and 99 give 0 and 30.
    std::optional<std::int64_t> lo, hi;
    int minZoom, maxZoom;
  } cases[] = {{std::nullopt, std::nullopt, 1, 18}, {0, 0, 1, 18}, {12, 3, 3, 12}, {5, 0, 5, 18}, {-4, 99, 0, 30}};
  for (const auto& c : cases) {
    // −1 lies outside the possible results, so an output left unwritten would show.
    int a = -1, b = -1;
    normaliseZoomRange(c.lo, c.hi, a, b);
    EXPECT_EQ(a, c.minZoom);
    EXPECT_EQ(b, c.maxZoom);
  }
  // 17 − 13 = 4.
  EXPECT_EQ(storedZ(ZoomStorage::Inverted, 13), 4);
  EXPECT_EQ(storedZ(ZoomStorage::Plain, 13), 13);
}

}  // namespace
