// The area download's writer: tiles into a temporary file beside the target, renamed into place only
// at the end; the file it leaves is read back by the offline map store at the zooms that were written.
#include "core/offline/tile_writer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/offline/offline_map.h"
#include "offline_fixtures.h"

using namespace velmora::offline;
namespace fs = std::filesystem;

namespace {

// Gives each test its own folder, named after the process id and the test, so parallel runs do not
// share files.
class TileWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("velmora-writer-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same process id may have left.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Sorted because directory order is unspecified and the tests compare whole vectors. Hidden
  // files are included, so a leftover temporary file shows up.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

// Rows of a query as text, one string per row with columns joined by "|".
std::vector<std::string> rows(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  std::vector<std::string> out;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails, and it must still be closed;
    // closing null does nothing.
    sqlite3_close(db);
    // Errors come back as a row, so the caller's comparison fails with the reason in its output.
    return {"open failed"};
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    out.push_back(std::string("prepare failed: ") + sqlite3_errmsg(db));
  } else {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::string row;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        if (c) row += "|";
        // The pointer is valid only until the next step or conversion, so the text is copied into
        // the row at once. SQL NULL comes back as a null pointer.
        const unsigned char* t = sqlite3_column_text(stmt, c);
        row += t ? reinterpret_cast<const char*>(t) : "NULL";
      }
      out.push_back(row);
    }
  }
  // Finalising comes first because sqlite3_close refuses while a statement is live; after a failed
  // prepare the statement is null and this does nothing.
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return out;
}

// Uppercase to match SQLite's hex(). The unsigned loop variable matters: the PNG signature's first
// byte, 0x89, would be sign-extended as a signed char and not print as 89.
std::string hex(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    char h[3];
    std::snprintf(h, sizeof h, "%02X", c);
    out += h;
  }
  return out;
}

// An error page such as a server may send in place of a tile.
const std::string kHtml = "<!doctype html><html>quota exceeded</html>";

TEST_F(TileWriterTest, GrowsInATemporaryFileAndRenamesItIntoPlaceAtTheEnd) {
  const fs::path target = dir_ / "Карта_z10-12.sqlitedb";
  auto created = TileWriter::create(target, ZoomVariant::RMaps, 10, 12);
  ASSERT_TRUE(created.writer) << created.error;
  TileWriter& writer = *created.writer;

  EXPECT_EQ(writer.put(10, 619, 320, offline_fixtures::pngTile("a")).status, TileWriter::PutStatus::Stored);
  EXPECT_EQ(writer.put(12, 2477, 1281, offline_fixtures::pngTile("b")).status, TileWriter::PutStatus::Stored);
  EXPECT_EQ(writer.put(12, 2477, 1281, offline_fixtures::pngTile("c")).status, TileWriter::PutStatus::Duplicate);
  // Before the end only the temporary file exists, hidden and beside the target.
  ASSERT_FALSE(fs::exists(target));
  ASSERT_EQ(entries().size(), 1u);
  // The leading dot and the suffix together are what removeStaleDownloads goes by after a crash.
  EXPECT_EQ(entries()[0].front(), '.');
  EXPECT_TRUE(entries()[0].ends_with(kDownloadTempSuffix));
  // Being in the same folder keeps both names on one file system, which a plain rename needs.
  EXPECT_EQ(writer.tempPath().parent_path(), dir_);

  auto finished = writer.finish();
  ASSERT_TRUE(finished.ok) << finished.error;
  // Three puts but two tiles, as the duplicate is not counted.
  EXPECT_EQ(finished.tiles, 2);
  EXPECT_EQ(entries(), std::vector<std::string>{target.filename().string()});

  // The first bytes put are kept, as sent; RMaps stores 17 − zoom, s = 0, rows from the north.
  EXPECT_EQ(rows(target, "SELECT x, y, z, s, hex(image) FROM tiles WHERE z = 5"),
            std::vector<std::string>{"2477|1281|5|0|" + hex(offline_fixtures::pngTile("b"))});
  // Zoom 10 is stored as 17 − 10 = 7, and the zoom 12 tile above as 17 − 12 = 5.
  EXPECT_EQ(rows(target, "SELECT x, y, z, s FROM tiles WHERE z = 7"), std::vector<std::string>{"619|320|7|0"});
  // RMaps-layout tools: info holds the smallest and largest stored z (17 − highest, 17 − lowest).
  EXPECT_EQ(rows(target, "SELECT minzoom, maxzoom FROM info"), std::vector<std::string>{"5|7"});
  EXPECT_EQ(rows(target, "SELECT group_concat(name) FROM pragma_table_info('tiles') WHERE pk > 0 ORDER BY pk"),
            std::vector<std::string>{"x,y,z,s"});
  // Nothing may be put after the end.
  EXPECT_EQ(writer.put(10, 619, 321, offline_fixtures::pngTile("d")).status, TileWriter::PutStatus::Closed);
}

// A refused put leaves the writer usable: the one good tile after five refusals is stored, and
// neither the count nor the info row shows a trace of the others.
TEST_F(TileWriterTest, RefusesBytesThatAreNoImageAndPositionsOutsideTheDownload) {
  auto created = TileWriter::create(dir_ / "a.sqlitedb", ZoomVariant::OsmAnd, 10, 12);
  ASSERT_TRUE(created.writer) << created.error;
  TileWriter& writer = *created.writer;
  EXPECT_EQ(writer.put(10, 1, 1, kHtml).status, TileWriter::PutStatus::NotImage);
  EXPECT_EQ(writer.put(10, 1, 1, "").status, TileWriter::PutStatus::NotImage);
  EXPECT_EQ(writer.put(9, 1, 1, offline_fixtures::pngTile("x")).status, TileWriter::PutStatus::OutOfRange);
  // Zoom 10 has columns 0 to 1023, so 1024 is the first one outside.
  EXPECT_EQ(writer.put(10, 1024, 1, offline_fixtures::pngTile("x")).status, TileWriter::PutStatus::OutOfRange);
  EXPECT_EQ(writer.put(10, 1, -1, offline_fixtures::pngTile("x")).status, TileWriter::PutStatus::OutOfRange);
  EXPECT_EQ(writer.put(11, 5, 6, offline_fixtures::pngTile("x")).status, TileWriter::PutStatus::Stored);
  auto finished = writer.finish();
  ASSERT_TRUE(finished.ok) << finished.error;
  EXPECT_EQ(finished.tiles, 1);
  EXPECT_EQ(rows(dir_ / "a.sqlitedb", "SELECT x, y, z, s FROM tiles"), std::vector<std::string>{"5|6|11|0"});
  // The info row covers the zooms that were stored, not the 10 to 12 asked for. OsmAnd keeps z as
  // it is, so zoom 11 gives 11 for both bounds.
  EXPECT_EQ(rows(dir_ / "a.sqlitedb", "SELECT minzoom, maxzoom FROM info"), std::vector<std::string>{"11|11"});
}

TEST_F(TileWriterTest, AnAbortOrADroppedWriterLeavesNothingAndTheTargetUntouched) {
  const fs::path target = dir_ / "keep.sqlitedb";
  // The temporary stream closes at the end of the statement, so the old content is on disk before
  // the writer starts.
  std::ofstream(target) << "old";
  {
    auto created = TileWriter::create(target, ZoomVariant::OsmAnd, 1, 2);
    ASSERT_TRUE(created.writer) << created.error;
    // Gives the writer something to discard; the result does not matter here.
    created.writer->put(1, 0, 0, offline_fixtures::pngTile("x"));
    created.writer->abort();
  }
  EXPECT_EQ(entries(), std::vector<std::string>{"keep.sqlitedb"});
  {
    auto created = TileWriter::create(target, ZoomVariant::OsmAnd, 1, 2);
    ASSERT_TRUE(created.writer) << created.error;
  }  // dropped unfinished, as at exit
  EXPECT_EQ(entries(), std::vector<std::string>{"keep.sqlitedb"});
  std::ifstream in(target);
  // Still the old text, so neither creating a writer nor giving it up truncates an existing
  // target.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
}

// A file is removed only if it is hidden, has the download suffix and is not a directory. Of the
// four entries one meets all three; each of the others fails at least one.
TEST_F(TileWriterTest, TheStartRemovesOnlyTheTemporaryFilesACrashLeft) {
  std::ofstream(dir_ / ".a.sqlitedb.0123abcd.vmd-download") << "x";
  std::ofstream(dir_ / "b.sqlitedb") << "x";
  std::ofstream(dir_ / "c.vmd-download") << "x";  // not hidden: not one of ours
  fs::create_directory(dir_ / ".d.vmd-download");
  EXPECT_EQ(removeStaleDownloads(dir_), 1);
  // A dot sorts before letters, so the hidden folder comes first.
  EXPECT_EQ(entries(), (std::vector<std::string>{".d.vmd-download", "b.sqlitedb", "c.vmd-download"}));
  // A missing folder counts as nothing to remove, not as an error.
  EXPECT_EQ(removeStaleDownloads(dir_ / "missing"), 0);
}

// What the writer leaves, zooms 10–12 in both variants, is read back by the map store at 10–12
// with the tiles where they were put.
TEST_F(TileWriterTest, TheFileIsReadBackAtTheDownloadedZoomsInBothVariants) {
  for (ZoomVariant variant : {ZoomVariant::RMaps, ZoomVariant::OsmAnd}) {
    const fs::path target = dir_ / (variant == ZoomVariant::RMaps ? "r.sqlitedb" : "o.sqlitedb");
    auto created = TileWriter::create(target, variant, 10, 12);
    ASSERT_TRUE(created.writer) << created.error;
    for (int z = 10; z <= 12; ++z) {
      // Each zoom doubles the position: 619, 1238, 2476 and 320, 640, 1280. Column 2476 fits zoom
      // 12 but not the 32 columns of zoom 5, so the coordinates alone settle how z is stored in
      // both variants.
      const int x = 619 << (z - 10), y = 320 << (z - 10);
      ASSERT_EQ(created.writer->put(z, x, y, offline_fixtures::pngTile("z" + std::to_string(z))).status,
                TileWriter::PutStatus::Stored);
    }
    // The target does not exist before finish(), so the map can be opened only after it.
    ASSERT_TRUE(created.writer->finish().ok);
    auto opened = OfflineMap::open(target);
    ASSERT_TRUE(opened.map) << opened.detail;
    EXPECT_EQ(opened.map->info().minZoom, 10);
    EXPECT_EQ(opened.map->info().maxZoom, 12);
    EXPECT_EQ(opened.map->info().zoomStorage, variant == ZoomVariant::RMaps ? ZoomStorage::Inverted : ZoomStorage::Plain);
    for (int z = 10; z <= 12; ++z) {
      Tile tile = opened.map->tile(z, 619 << (z - 10), 320 << (z - 10));
      ASSERT_EQ(tile.status, Tile::Status::Found) << z;
      // The label carries the zoom, so a tile answered from the wrong level is noticed.
      EXPECT_EQ(tile.bytes, offline_fixtures::pngTile("z" + std::to_string(z)));
    }
  }
}

// Refused are a folder that does not exist, a lowest zoom above the highest, and a target given
// without a folder. The final check shows that no refusal creates the folder or leaves a temporary
// file.
TEST_F(TileWriterTest, RefusesAMissingFolderAndABadZoomRange) {
  EXPECT_FALSE(TileWriter::create(dir_ / "no" / "a.sqlitedb", ZoomVariant::OsmAnd, 1, 2).writer);
  EXPECT_FALSE(TileWriter::create(dir_ / "a.sqlitedb", ZoomVariant::OsmAnd, 5, 4).writer);
  EXPECT_FALSE(TileWriter::create("a.sqlitedb", ZoomVariant::OsmAnd, 1, 2).writer);
  EXPECT_TRUE(entries().empty());
}

}  // namespace

#include "core/commands/area_download.h"

namespace {

// Only a path the scope allows (the working directory tree or the save dialog's answer) may be written.
TEST_F(TileWriterTest, ADownloadStartsOnlyAtAnAllowedSqlitedbPath) {
  velmora::PathScope scope(dir_ / "work");
  fs::create_directories(dir_ / "work" / "maps");
  fs::create_directories(dir_ / "elsewhere");
  velmora::commands::AreaDownloads downloads(scope);
  // The path with two .. steps begins with the allowed folder but resolves outside it, so text
  // alone must not decide. A relative path is refused even though work/maps exists, and the
  // extension is accepted in any case.
  struct Case {
    std::string path;
    const char* error;  // a part of the refusal, or null when it starts
  } cases[] = {
      {(dir_ / "work/maps/a.sqlitedb").string(), nullptr},
      {(dir_ / "work/maps/A.SQLITEDB").string(), nullptr},
      {(dir_ / "elsewhere/a.sqlitedb").string(), "outside the allowed folders"},
      {(dir_ / "work/maps/../../elsewhere/a.sqlitedb").string(), "outside the allowed folders"},
      {"maps/a.sqlitedb", "Access denied"},
      {(dir_ / "work/maps/a.txt").string(), ".sqlitedb"},
      {(dir_ / "work/maps/no/a.sqlitedb").string(), "Папка не найдена"},
  };
  for (const Case& c : cases) {
    // Id 0 means refused, with the reason in `error`; another value is the handle that take()
    // accepts.
    auto begun = downloads.begin(c.path, "rmaps", 10, 12);
    if (!c.error) {
      EXPECT_NE(begun.id, 0u) << c.path << ": " << begun.error;
      // take() hands the writer to the caller, and aborting it discards the temporary file.
      auto writer = downloads.take(begun.id);
      ASSERT_TRUE(writer);
      writer->abort();
    } else {
      EXPECT_EQ(begun.id, 0u) << c.path;
      EXPECT_NE(begun.error.find(c.error), std::string::npos) << c.path << ": " << begun.error;
    }
  }
  // The same path was refused in the table above, so it is the grant that lets it start now.
  scope.grant(dir_ / "elsewhere/a.sqlitedb", false);
  EXPECT_NE(downloads.begin((dir_ / "elsewhere/a.sqlitedb").string(), "osmand", 10, 12).id, 0u);
  // An allowed path is not enough: an unknown variant name and a reversed zoom range are refused
  // too.
  EXPECT_EQ(downloads.begin((dir_ / "work/maps/b.sqlitedb").string(), "other", 10, 12).id, 0u);
  EXPECT_EQ(downloads.begin((dir_ / "work/maps/b.sqlitedb").string(), "osmand", 12, 10).id, 0u);
}

}  // namespace
