/*
 * Opens map files written by other tools through OfflineMap::open and checks the layout, zoom
 * range and tiles reported for them, addressed by web-map position. The files are built once, on
 * the first call of fixtures(), and shared by the tests until the suite's teardown deletes their
 * folder. A test first gets a path from file(), then a map from openOk(), and asserts the pointer
 * before using it. Several tests compare folder listings taken before and after, so a reader that
 * leaves a side file behind fails them.
 */
#include "core/offline/offline_map.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <set>
#include <thread>

#include "offline_fixtures.h"

namespace fs = std::filesystem;
using namespace velmora::offline;
using offline_fixtures::pngTile;

namespace {

// The peer files, made once for the whole program.
struct Fixtures {
  // Stays empty when the temporary folder could not be made; the teardown relies on that.
  fs::path dir;
  // Empty means that everything was built; otherwise SetUp fails every test with this text.
  std::string problem;
  std::string gdalTile, gdalJpegTile;
};

// The function-local static runs the lambda on the first call and keeps its result, so the slow
// external tools run once however many tests ask. Each step runs only while `problem` is empty,
// which keeps the first failure from being overwritten by a later one.
const Fixtures& fixtures() {
  static const Fixtures f = [] {
    Fixtures f;
    std::string pattern = (fs::temp_directory_path() / "velmora-offline-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `pattern` must be writable and holds the real folder
    // name afterwards. The comma expression sets the problem and then returns f.
    if (!::mkdtemp(pattern.data())) return f.problem = "cannot make a temporary folder", f;
    f.dir = pattern;
    f.problem = offline_fixtures::makeAll(f.dir);
    if (f.problem.empty()) f.gdalTile = offline_fixtures::storedGdalTile(f.dir / "gdal.mbtiles", f.problem);
    if (f.problem.empty()) f.gdalJpegTile = offline_fixtures::storedGdalTile(f.dir / "gdal-jpeg.mbtiles", f.problem);
    return f;
  }();
  return f;
}

class OfflineMapTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on half-built
  // fixtures.
  void SetUp() override { ASSERT_TRUE(fixtures().problem.empty()) << fixtures().problem; }
  // Runs once after the suite's last test. The error_code overload keeps a failed removal from
  // throwing, and the check avoids passing an empty path.
  static void TearDownTestSuite() {
    std::error_code ec;
    if (!fixtures().dir.empty()) fs::remove_all(fixtures().dir, ec);
  }
  // An empty name yields the folder itself, which the refusal test uses as one of its cases.
  static fs::path file(const char* name) { return fixtures().dir / name; }
  // ASSERT macros need a void function, so a failed open is only recorded here and a null map may
  // come back; callers must assert the pointer before using it.
  static std::unique_ptr<OfflineMap> openOk(const fs::path& path) {
    auto o = OfflineMap::open(path);
    EXPECT_EQ(o.error, OpenError::None) << path << ": " << openErrorText(o.error) << " " << o.detail;
    return std::move(o.map);
  }
};

// A set makes two listings comparable whatever order the directory is read in. Subfolders appear
// by name but are not entered.
std::set<std::string> listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

struct MapCase {
  const char* file;
  Layout layout;
  // Web zooms expected after any conversion, not the z values stored in the file.
  int minZoom, maxZoom;
  ZoomStorage storage;  // sqlitedb only
  ZoomBasis basis;      // sqlitedb only
  int z, x, y;          // a stored tile
  std::string bytes;    // its bytes; empty: the GDAL tile read back by sqlite3
  const char* mime;
};

TEST_F(OfflineMapTest, RecognisesEachPeerFileAndAnswersItsStoredTile) {
  const auto P = ZoomStorage::Plain, I = ZoomStorage::Inverted;
  const auto C = ZoomBasis::Coordinates;
  // Inverted files store 17 − zoom. In noinfo-high the tile asked for at web zoom 6 is stored at z
  // 11, hence its label s11; in info-7-2 web zoom 15 is stored at z 2, hence s2.
  const MapCase cases[] = {
      {"gdal.mbtiles", Layout::MBTiles, 5, 5, P, C, 5, 19, 9, fixtures().gdalTile, "image/png"},
      {"gdal-jpeg.mbtiles", Layout::MBTiles, 5, 5, P, C, 5, 19, 9, fixtures().gdalJpegTile, "image/jpeg"},
      {"mb-nometa.mbtiles", Layout::MBTiles, 3, 3, P, C, 3, 2, 1, pngTile("tms"), "image/png"},
      {"mb-xyz.mbtiles", Layout::MBTiles, 3, 3, P, C, 3, 2, 1, pngTile("xyz"), "image/png"},
      {"mb-view.mbtiles", Layout::MBTiles, 4, 4, P, C, 4, 9, 5, pngTile("shared"), "image/png"},
      // info 4, 7 as the tools write it; x 619 at stored z 7 rules out a plain zoom.
      {"rmaps.sqlitedb", Layout::SqliteDb, 10, 13, I, C, 13, 4952, 2563, pngTile("z13"), "image/png"},
      {"wal.sqlitedb", Layout::SqliteDb, 10, 13, I, C, 10, 619, 320, pngTile("z10"), "image/png"},
      {"osmand.sqlitedb", Layout::SqliteDb, 10, 13, P, C, 12, 2476, 1281, pngTile("z12"), "image/png"},
      {"bigplanet.sqlitedb", Layout::SqliteDb, 3, 4, I, ZoomBasis::TileNumbering, 4, 10, 5, pngTile("b4"), "image/png"},
      {"noinfo-low.sqlitedb", Layout::SqliteDb, 2, 7, P, ZoomBasis::StoredZ, 5, 1, 2, pngTile("s5"), "image/png"},
      {"noinfo-high.sqlitedb", Layout::SqliteDb, 4, 6, I, ZoomBasis::StoredZ, 6, 3, 5, pngTile("s11"), "image/png"},
      {"info-7-2.sqlitedb", Layout::SqliteDb, 10, 15, I, ZoomBasis::Info, 15, 1, 2, pngTile("s2"), "image/png"},
      {"info-empty.sqlitedb", Layout::SqliteDb, 1, 18, P, ZoomBasis::EmptyInfo, 7, 1, 2, pngTile("s7"), "image/png"},
      {"with-s.sqlitedb", Layout::SqliteDb, 5, 5, P, ZoomBasis::StoredZ, 5, 3, 4, pngTile("s1"), "image/png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto map = openOk(file(c.file));
    ASSERT_TRUE(map);
    const MapInfo& info = map->info();
    EXPECT_EQ(info.layout, c.layout);
    EXPECT_EQ(info.minZoom, c.minZoom);
    EXPECT_EQ(info.maxZoom, c.maxZoom);
    if (c.layout == Layout::SqliteDb) {
      EXPECT_EQ(info.zoomStorage, c.storage);
      EXPECT_EQ(info.zoomBasis, c.basis);
    }
    EXPECT_EQ(info.mime, c.mime);
    // An empty expected value would let an empty answer pass the comparison below.
    ASSERT_FALSE(c.bytes.empty());
    const Tile t = map->tile(c.z, c.x, c.y);
    ASSERT_EQ(t.status, Tile::Status::Found) << t.error;
    EXPECT_EQ(t.bytes, c.bytes);
    EXPECT_EQ(t.mime, c.mime);
    EXPECT_TRUE(map->hasTile(c.z, c.x, c.y));
    // A neighbour that is not stored, and positions outside the zoom's grid.
    EXPECT_EQ(map->tile(c.z, c.x + 1, c.y).status, Tile::Status::Missing);
    // The neighbour lies inside the grid, for example column 20 of 32 at zoom 5, so its absence
    // comes from the lookup and not from a range check.
    EXPECT_FALSE(map->hasTile(c.z, c.x + 1, c.y));
    EXPECT_EQ(map->tile(c.z, -1, c.y).status, Tile::Status::Missing);
    // 1 << z is the first column past the grid: at zoom 5 the columns are 0 to 31 and this asks
    // for 32.
    EXPECT_EQ(map->tile(c.z, 1 << c.z, c.y).status, Tile::Status::Missing);
    // Zoom 31 is past 30, the highest bound that normaliseZoomRange gives.
    EXPECT_EQ(map->tile(31, 0, 0).status, Tile::Status::Missing);
  }
}

// TMS counts rows from the south, so web row = 2^z − 1 − stored row: at zoom 3, 7 − 6 = 1. Each
// scheme is also asked for the mirrored row, which would be found if the flip were wrongly left
// out or wrongly applied.
TEST_F(OfflineMapTest, MbtilesRowsFollowTheScheme) {
  // TMS: the stored row 6 of zoom 3 is web row 1, and web row 6 is empty.
  auto tms = openOk(file("mb-nometa.mbtiles"));
  ASSERT_TRUE(tms);
  EXPECT_TRUE(tms->info().tmsRows);
  EXPECT_FALSE(tms->hasTile(3, 2, 6));
  auto gdal = openOk(file("gdal.mbtiles"));
  ASSERT_TRUE(gdal);
  // Web row 9 is stored as 31 − 9 = 22, so a reader that forgot the flip would find the tile here.
  EXPECT_FALSE(gdal->hasTile(5, 19, 22));
  ASSERT_TRUE(gdal->info().bounds);
  // A column at zoom 5 spans 360 / 32 = 11.25 degrees, so column 19 starts at 19 × 11.25 − 180 =
  // 33.75 and ends at 45.
  EXPECT_NEAR(gdal->info().bounds->west, 33.75, 1e-6);
  EXPECT_NEAR(gdal->info().bounds->east, 45.0, 1e-6);
  EXPECT_EQ(gdal->info().metadataMinZoom, 5);
  EXPECT_EQ(gdal->info().metadataMaxZoom, 5);

  // scheme "XYZ" (any case): rows as stored; the bytes, not metadata `format` "webp", decide the type.
  auto xyz = openOk(file("mb-xyz.mbtiles"));
  ASSERT_TRUE(xyz);
  EXPECT_FALSE(xyz->info().tmsRows);
  // The tile is at web row 1; flipping this file's rows by mistake would move it to 7 − 1 = 6.
  EXPECT_FALSE(xyz->hasTile(3, 2, 6));
  // The view layout: stored rows 10 and 11 share one image.
  auto view = openOk(file("mb-view.mbtiles"));
  ASSERT_TRUE(view);
  // At zoom 4 the stored rows 10 and 11 become web rows 5 and 4. The case table reads row 5, and
  // this reads the other one.
  EXPECT_EQ(view->tile(4, 9, 4).bytes, pngTile("shared"));
}

TEST_F(OfflineMapTest, RefusesBadFilesWithTheirReason) {
  const std::pair<const char*, OpenError> cases[] = {
      {"not-sqlite.sqlitedb", OpenError::NotSqlite},
      {"empty.sqlitedb", OpenError::Empty},
      {"header-only.sqlitedb", OpenError::Truncated},
      {"truncated.sqlitedb", OpenError::Truncated},
      {"other-layout.sqlitedb", OpenError::UnknownLayout},
      {"no-tiles.mbtiles", OpenError::UnknownLayout},
      {"bad-info.sqlitedb", OpenError::UnreadableInfo},
      {"absent.sqlitedb", OpenError::Missing},
      {"pipe.sqlitedb", OpenError::NotSqlite},  // and does not wait for a writer
      {"", OpenError::NotSqlite},  // the folder itself
  };
  for (const auto& [name, error] : cases) {
    SCOPED_TRACE(name);
    // Listed afresh for each case, so a side file left by a refused open is reported under the
    // name that caused it.
    const auto before = listing(fixtures().dir);
    auto o = OfflineMap::open(file(name));
    EXPECT_EQ(o.error, error) << o.detail;
    EXPECT_FALSE(o.map);
    EXPECT_NE(std::string(openErrorText(error)), "");
    EXPECT_EQ(listing(fixtures().dir), before);
  }
  EXPECT_STREQ(openErrorText(OpenError::UnknownLayout), "Неизвестная структура SQLite/MBTiles");
}

// NotImage differs from Missing: the row exists, so its bytes are still handed back, but with an
// empty type.
TEST_F(OfflineMapTest, ATileThatIsNotAnImageIsToldApart) {
  auto map = openOk(file("not-image.sqlitedb"));
  ASSERT_TRUE(map);
  EXPECT_EQ(map->info().mime, "image/png");  // the layout's rule when the bytes say nothing
  const Tile t = map->tile(3, 1, 1);
  EXPECT_EQ(t.status, Tile::Status::NotImage);
  EXPECT_EQ(t.bytes, "<html>not found</html>");
  EXPECT_TRUE(t.mime.empty());
}

TEST_F(OfflineMapTest, ReadingCreatesNothingBesideTheFile) {
  // A WAL-mode file would get -wal and -shm files from an ordinary read-only open.
  std::ifstream in(file("wal.sqlitedb"), std::ios::binary);
  char header[20];
  in.read(header, sizeof header);
  // Byte 18 of an SQLite header is the write version, where 2 means WAL. Without this check the
  // test could pass on a file that never needed side files.
  ASSERT_EQ(header[18], 2) << "the fixture is not in WAL mode";
  const auto before = listing(fixtures().dir);
  {
    auto wal = openOk(file("wal.sqlitedb"));
    auto rmaps = openOk(file("rmaps.sqlitedb"));
    ASSERT_TRUE(wal && rmaps);
    EXPECT_EQ(wal->tile(11, 1238, 641).status, Tile::Status::Found);
    EXPECT_EQ(rmaps->tile(11, 1238, 641).status, Tile::Status::Found);
    // Checked while both maps are open, because SQLite can delete its side files on the last close
    // and the later check alone would miss them.
    EXPECT_EQ(listing(fixtures().dir), before);
  }
  EXPECT_EQ(listing(fixtures().dir), before);
}

// In an SQLite URI, ? starts the parameters, # starts a fragment and %20 is decoded to a space, so
// a path pasted in unescaped would name a different file.
TEST_F(OfflineMapTest, NamesThatMeanSomethingInAnAddressStillOpen) {
  const fs::path odd = fixtures().dir / "odd" / "Карта #1 ?x=%20&.sqlitedb";
  fs::create_directories(odd.parent_path());
  fs::copy_file(file("rmaps.sqlitedb"), odd);
  auto map = openOk(odd);
  ASSERT_TRUE(map);
  EXPECT_EQ(map->tile(13, 4952, 2563).bytes, pngTile("z13"));
  fs::remove_all(odd.parent_path());
}

TEST_F(OfflineMapTest, AMapDeletedWhileOpenGoesOnAnsweringFromItsOpenFile) {
  const fs::path copy = fixtures().dir / "deleted.sqlitedb";
  fs::copy_file(file("rmaps.sqlitedb"), copy);
  auto map = openOk(copy);
  ASSERT_TRUE(map);
  fs::remove(copy);
  // Linux keeps the inode while the descriptor is open: every stored tile still reads.
  EXPECT_EQ(map->tile(13, 4952, 2563).bytes, pngTile("z13"));
  EXPECT_EQ(map->tile(10, 619, 320).bytes, pngTile("z10"));
  // The name is gone even though the older map still reads, so a new open reports Missing.
  EXPECT_EQ(OfflineMap::open(copy).error, OpenError::Missing);
}

TEST_F(OfflineMapTest, OneMapServesManyThreadsAtOnce) {
  auto map = openOk(file("rmaps.sqlitedb"));
  ASSERT_TRUE(map);
  const int xs[] = {619, 1238, 2476, 4952}, ys[] = {320, 641, 1281, 2563};
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 400; ++i) {
        // Adding t starts the threads at different zooms, so neighbouring calls tend to ask for
        // different tiles.
        const int k = (i + t) % 4;
        const Tile tile = map->tile(10 + k, xs[k], ys[k]);
        // The label names the zoom, so an answer mixed up between threads shows as wrong bytes;
        // column + 1 is not stored and must stay absent.
        if (tile.bytes != pngTile("z" + std::to_string(10 + k)) || map->hasTile(10 + k, xs[k] + 1, ys[k])) ++wrong;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
