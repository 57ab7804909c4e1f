// The maps switched on in a run, their tile addresses, and the two commands over them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>

#include "core/commands/offline_maps.h"
#include "core/offline/active_maps.h"
#include "core/offline/tile_address.h"
#include "fs_fixture.h"
#include "offline_fixtures.h"

namespace fs = std::filesystem;
using namespace velmora;
using offline::ActiveMaps;

namespace {

// Builds an SQL blob literal, two digits per byte: byte 0x89 gives index 8, then 9, so the result
// is X'89'. An empty string gives X'', an empty blob.
std::string hex(const std::string& bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "X'";
  // The loop variable is unsigned because a signed char of 0x80 or more would shift to a negative
  // index into kHex.
  for (unsigned char c : bytes) (out += kHex[c >> 4]) += kHex[c & 15];
  return out + "'";
}

// A small RMaps file: one tile at zoom 3, x 2, y 1, whose bytes end in `label`.
std::string makeRmaps(const fs::path& file, const std::string& label) {
  const fs::path sql = file.string() + ".sql";
  // The stream is a temporary, closed at the end of this statement; the shell command below
  // therefore reads a complete script.
  std::ofstream(sql) << "CREATE TABLE tiles (x int, y int, z int, s int, image blob, PRIMARY KEY (x,y,z,s));\n"
                        "CREATE TABLE info (maxzoom Int, minzoom Int);\nINSERT INTO info VALUES (3, 3);\n"
                        "INSERT INTO tiles VALUES (2, 1, 3, 0, "
                     << hex(offline_fixtures::pngTile(label)) << ");\n";
  // `run` answers an empty string on success, and that is what callers compare with. Both paths go
  // between plain single quotes, so they must not contain one themselves.
  std::string problem = offline_fixtures::run("sqlite3 '" + file.string() + "' < '" + sql.string() + "'");
  fs::remove(sql);
  return problem;
}

// How many descriptors of this process are open on `file`.
int openDescriptors(const fs::path& file) {
  int count = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    // Each entry links to the resolved path of what is open, so `file` must be resolved too; the
    // fixture's canonical `dir` sees to that. An entry that cannot be read yields an empty path
    // and is not counted.
    if (fs::read_symlink(e.path(), ec) == file) ++count;
  }
  return count;
}

class ActiveMapsTest : public TempDirTest {
 protected:
  // The base SetUp has to run first because `maps` is built from the `dir` it creates. Every test
  // then starts with one valid map in the folder.
  void SetUp() override {
    TempDirTest::SetUp();
    maps = dir / "Velmora" / "maps";
    fs::create_directories(maps);
    ASSERT_EQ(makeRmaps(maps / "Карта 1.sqlitedb", "one"), "");
  }
  fs::path maps;
};

// Follows the owners of one connection: the active list, `first.map` and `reader`. They are
// dropped one at a time, and the descriptor count shows when the file really closes.
TEST_F(ActiveMapsTest, ActivatesOnceFindsByIdAndClosesTheConnectionWhenTheLastReaderLetsGo) {
  ActiveMaps active(maps);
  const fs::path file = maps / "Карта 1.sqlitedb";
  auto first = active.activate("Карта 1.sqlitedb");
  ASSERT_TRUE(first.map) << first.error;
  // The id is the UTF-8 name with percent escapes: the first letter is the bytes D0 9A, the space
  // becomes %20, while digits and the dot stay as they are.
  EXPECT_EQ(first.map->id, "%D0%9A%D0%B0%D1%80%D1%82%D0%B0%201.sqlitedb");
  EXPECT_EQ(active.activate("Карта 1.sqlitedb").map, first.map);  // already on: the same connection
  EXPECT_EQ(openDescriptors(file), 1);

  std::shared_ptr<offline::ActiveMap> reader = active.find(first.map->id);
  ASSERT_EQ(reader, first.map);
  // `tile` takes zoom, x, y, whereas makeRmaps inserts x, y, zoom; (3, 2, 1) is therefore the row
  // stored as (2, 1, 3).
  EXPECT_EQ(reader->map->tile(3, 2, 1).bytes, offline_fixtures::pngTile("one"));
  // Without this reset the test itself would still hold the map, and the descriptor could not
  // close when `reader` lets go.
  first.map.reset();

  EXPECT_TRUE(active.deactivate("Карта 1.sqlitedb"));
  EXPECT_FALSE(active.deactivate("Карта 1.sqlitedb"));
  EXPECT_EQ(active.find(reader->id), nullptr);
  // A read under way keeps its map; the file closes when it ends.
  EXPECT_EQ(reader->map->tile(3, 2, 1).status, offline::Tile::Status::Found);
  EXPECT_EQ(openDescriptors(file), 1);
  reader.reset();
  EXPECT_EQ(openDescriptors(file), 0);
}

TEST_F(ActiveMapsTest, RefusesNamesOutsideTheFolderAndFilesThatAreNoMap) {
  ASSERT_EQ(makeRmaps(dir / "Velmora" / "outside.sqlitedb", "outside"), "");
  // Two ways out of the folder that the name alone does not show: a linked directory on the way,
  // and a linked file that sits directly in `maps`.
  fs::create_directory_symlink(dir / "Velmora", maps / "up");
  fs::create_symlink(dir / "Velmora" / "outside.sqlitedb", maps / "link.sqlitedb");
  std::ofstream(maps / "text.sqlitedb") << "no database here";
  std::ofstream(maps / "notes.txt") << "text";
  fs::create_directories(maps / "sub");
  // A valid map below the folder is refused with the same message as one outside it, so being
  // somewhere under `maps` is not enough.
  ASSERT_EQ(makeRmaps(maps / "sub" / "nested.sqlitedb", "nested"), "");

  // The outside, linked and nested targets are all real RMaps files, so those refusals come from
  // the location and not from the content. `text.sqlitedb` is the opposite case: right place and
  // extension, wrong content.
  const struct {
    const char* name;
    const char* error;
  } cases[] = {
      {"../outside.sqlitedb", "Карта вне папки карт: ../outside.sqlitedb"},
      {"up/outside.sqlitedb", "Карта вне папки карт: up/outside.sqlitedb"},
      {"sub/nested.sqlitedb", "Карта вне папки карт: sub/nested.sqlitedb"},
      {"link.sqlitedb", "Карта вне папки карт: link.sqlitedb"},
      {"notes.txt", "Формат карты не поддерживается: .txt"},
      {"missing.sqlitedb", "Файл карты не найден"},
      {"text.sqlitedb", "Файл не является базой SQLite"},
      {"", "Недопустимый путь карты"},
  };
  ActiveMaps active(maps);
  for (const auto& c : cases) {
    auto result = active.activate(c.name);
    EXPECT_EQ(result.map, nullptr) << c.name;
    EXPECT_EQ(result.error, c.error) << c.name;
    // Looking up the id the name would have had shows that a refused activation leaves no entry
    // behind.
    EXPECT_EQ(active.find(ActiveMaps::idOf(c.name)), nullptr) << c.name;
  }
  // The refusals leave an active map alone.
  ASSERT_TRUE(active.activate("Карта 1.sqlitedb").map);
  EXPECT_FALSE(active.activate("../outside.sqlitedb").map);
  EXPECT_TRUE(active.find(ActiveMaps::idOf("Карта 1.sqlitedb")));
}

TEST(OfflineMapId, RoundTripsAndRefusesMalformedEscapes) {
  // A percent sign in a name must itself be escaped, or nameOf would take the `%b` of the second
  // name for the start of an escape.
  for (const char* name : {"Карта 1.sqlitedb", "a%b c.mbtiles", "x?#&y.rmap", "plain-map_1.sqlitedb"}) {
    const std::string id = ActiveMaps::idOf(name);
    // The id is one segment of a tile address: a slash would split it, and ? or # would end the
    // path of the URL.
    EXPECT_EQ(id.find_first_of("/?# "), std::string::npos) << id;
    EXPECT_EQ(ActiveMaps::nameOf(id), name) << id;
  }
  EXPECT_EQ(ActiveMaps::nameOf("a%2fb.sqlitedb"), std::nullopt);  // an escaped separator
  // In turn: an empty id, a percent sign with no digits, one with a single digit, one with letters
  // that are not hex, and an escaped zero byte.
  for (const char* bad : {"", "%", "%4", "%zz.sqlitedb", "a%00.sqlitedb"}) EXPECT_EQ(ActiveMaps::nameOf(bad), std::nullopt) << bad;
}

// Column and row must lie in 0 to 2^z − 1. At zoom 3 that is 0 to 7, so row 7 passes here and row
// 8 is among the refusals.
TEST(OfflineTilePath, TakesWholeNumbersWithinTheZoomOnly) {
  auto ok = offline::parseTilePath("/offline/%D0%9A.sqlitedb/3/2/7");
  ASSERT_TRUE(ok);
  // The id comes back still escaped, in the form that `find` takes.
  EXPECT_EQ(ok->id, "%D0%9A.sqlitedb");
  EXPECT_EQ(std::tie(ok->z, ok->x, ok->y), std::make_tuple(3, 2, 7));
  // The upper edge: 1073741823 is 2^30 − 1, the last column at zoom 30. Zoom 31 is refused below
  // even with column and row 0.
  EXPECT_TRUE(offline::parseTilePath("/offline/m/30/1073741823/0"));
  // Beside missing, empty and extra segments, this covers number forms a lenient parser would
  // accept: a sign, a leading space, a fraction, an exponent, a value too large for 32 bits, and
  // %31, which would be the digit 1 if numbers were unescaped.
  for (const char* bad : {"/offline/m/3/2", "/offline/m/3/2/7/", "/offline/m/3/2/7/1", "/offline//3/2/7", "/offline/m/3/2/8",
                          "/offline/m/31/0/0", "/offline/m/-1/0/0", "/offline/m/+3/2/1", "/offline/m/3/2/1.0",
                          "/offline/m/3/2/1e0", "/offline/m/3/2/%31", "/offline/m/3/ 2/1", "/offline/m/3/2/",
                          "/offline/m/99999999999/0/0", "/offlinex/m/3/2/1", "/other/m/3/2/1"})
    EXPECT_FALSE(offline::parseTilePath(bad)) << bad;
}

// Collects the one answer of a command.
struct Answer {
  // Guards `outcome`, which the callback may set from another thread while `wait` looks at it.
  std::mutex mutex;
  std::condition_variable cv;
  std::optional<bridge::Outcome> outcome;
  bridge::Reply reply(const std::string& name) {
    return bridge::Reply(name, [this](bridge::Outcome o) {
      // Notifying with the lock held keeps the waiting thread from returning, and destroying `cv`,
      // before notify_all is done.
      std::lock_guard lock(mutex);
      outcome = std::move(o);
      cv.notify_all();
    });
  }
  bridge::Outcome wait() {
    std::unique_lock lock(mutex);
    // The predicate covers a reply that came before the wait began as well as spurious wakeups.
    // After 20 seconds without one, the caller gets a failed outcome instead of a hanging test.
    cv.wait_for(lock, std::chrono::seconds(20), [this] { return outcome.has_value(); });
    return outcome.value_or(bridge::Outcome{false, nullptr, "<no reply>"});
  }
};

// Turns an asynchronous command into a plain call by blocking until its reply arrives. `name` must
// be registered, as the lookup result is dereferenced directly.
bridge::Outcome call(const bridge::Registry& registry, const std::string& name, const nlohmann::json& args) {
  const bridge::CallContext context{"main", "velmora://localhost"};
  Answer answer;
  (*registry.find(name))(bridge::Call{context, name, args}, answer.reply(name));
  return answer.wait();
}

TEST_F(ActiveMapsTest, CommandsSwitchAMapOnAndOffOnTheFilePool) {
  ActiveMaps active(maps);
  WorkerPool files(2);
  bridge::Registry registry;
  commands::registerOfflineMaps(registry, active, files, "velmora://localhost");

  bridge::Outcome on = call(registry, "activate_offline_map", {{"name", "Карта 1.sqlitedb"}});
  ASSERT_TRUE(on.ok) << on.error;
  const std::string id = ActiveMaps::idOf("Карта 1.sqlitedb");
  // Both zooms are 3 because the only tile is stored there. The braces in `url` are literal
  // placeholders; filled in, they give the z/x/y order that parseTilePath reads.
  EXPECT_EQ(on.value, (nlohmann::json{{"name", "Карта 1.sqlitedb"},
                                      {"id", id},
                                      {"layout", "sqlitedb"},
                                      {"minZoom", 3},
                                      {"maxZoom", 3},
                                      {"format", "image/png"},
                                      {"url", "velmora://localhost/offline/" + id + "/{z}/{x}/{y}"}}));
  EXPECT_TRUE(active.find(id));

  // An MBTiles file answers its own layout and the media type of its stored tiles.
  const fs::path sql = dir / "jpeg.sql";
  // There is no metadata table, so zooms and media type can come only from the rows. The explicit
  // lengths count bytes: four of signature plus four of text in the first tile, the signature
  // alone in the second.
  std::ofstream(sql) << "CREATE TABLE tiles (zoom_level integer, tile_column integer, tile_row integer, tile_data blob);\n"
                        "INSERT INTO tiles VALUES (4, 1, 2, "
                     << hex(std::string("\xFF\xD8\xFF\xE0jpeg", 8)) << "), (6, 1, 2, " << hex(std::string("\xFF\xD8\xFF\xE0", 4))
                     << ");\n";
  ASSERT_EQ(offline_fixtures::run("sqlite3 '" + (maps / "j.mbtiles").string() + "' < '" + sql.string() + "'"), "");
  bridge::Outcome mbtiles = call(registry, "activate_offline_map", {{"name", "j.mbtiles"}});
  ASSERT_TRUE(mbtiles.ok) << mbtiles.error;
  EXPECT_EQ(mbtiles.value["layout"], "mbtiles");
  EXPECT_EQ(mbtiles.value["format"], "image/jpeg");
  // The range spans the lowest and highest stored zoom, 4 and 6, although zoom 5 has no tile.
  EXPECT_EQ(std::make_pair(mbtiles.value["minZoom"], mbtiles.value["maxZoom"]), std::make_pair(nlohmann::json(4), nlohmann::json(6)));

  // The command passes on the error text of `activate` unchanged, here and for the name outside
  // the folder.
  bridge::Outcome broken = call(registry, "activate_offline_map", {{"name", "missing.mbtiles"}});
  EXPECT_EQ(broken.error, "Файл карты не найден");

  bridge::Outcome refused = call(registry, "activate_offline_map", {{"name", "../x.sqlitedb"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "Карта вне папки карт: ../x.sqlitedb");

  // The answer's value tells whether the map was on: true the first time, false once it is gone.
  EXPECT_EQ(call(registry, "deactivate_offline_map", {{"name", "Карта 1.sqlitedb"}}).value, true);
  EXPECT_EQ(active.find(id), nullptr);
  EXPECT_EQ(call(registry, "deactivate_offline_map", {{"name", "Карта 1.sqlitedb"}}).value, false);
}

}  // namespace
