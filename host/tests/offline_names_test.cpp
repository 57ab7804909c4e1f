/*
 * Checks the naming rules for map files: turning an arbitrary name into a usable one, numbering it
 * when it is taken, and deciding whether a path points at a map inside the maps folder. Sanitising
 * comes first and leaves room for the number that may be added later. The folder tests use real
 * files and symbolic links, since the answers depend on what a path resolves to.
 */
#include "core/offline/map_names.h"

#include <set>

#include "fs_fixture.h"

namespace fs = std::filesystem;
using namespace velmora::offline;

namespace {

TEST(OfflineMapNames, SafeNames) {
  // Only the part after the last slash or backslash counts, and nothing left gives map.sqlitedb. A
  // known extension is lowercased, another is replaced (area.tar.gz becomes area.tar.sqlitedb),
  // and an ending with a space in it is kept as part of the name. Each invalid UTF-8 byte becomes
  // one underscore.
  const std::pair<std::string, std::string> cases[] = {
      {"Карта 1.sqlitedb", "Карта 1.sqlitedb"},
      {"a:b?.MBTILES", "a_b_.mbtiles"},
      {"...txt", "map.sqlitedb"},
      {"", "map.sqlitedb"},
      {"/home/u/Загрузки/", "map.sqlitedb"},
      {"C:\\maps\\region.rmap", "region.rmap"},
      {"../../etc/passwd", "passwd.sqlitedb"},
      {"<a>|\"b\"*.sqlitedb", "_a___b__.sqlitedb"},
      {std::string("tab\there\nnew\x01.mbtiles"), "tab_here_new_.mbtiles"},
      {std::string("nul\0byte.rmap", 13), "nul_byte.rmap"},
      {"  many \u00a0  spaces\u3000.sqlitedb", "many spaces.sqlitedb"},
      {"trailing.sqlitedb ", "trailing.sqlitedb.sqlitedb"},
      {"..hidden..sqlitedb", "hidden.sqlitedb"},
      {"area.tar.gz", "area.tar.sqlitedb"},
      {"archive.tar.b z", "archive.tar.b z.sqlitedb"},
      {"Topo.SQLiteDB", "Topo.sqlitedb"},
      {"bad\xff\xfe utf8.mbtiles", "bad__ utf8.mbtiles"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(sanitizeOfflineMapFileName(in), out) << in;
    // The two functions must agree: whatever sanitising produces has to be recognised as a map
    // name.
    EXPECT_TRUE(isOfflineMapFileName(out)) << out;
  }
  EXPECT_FALSE(isOfflineMapFileName("track.gpx"));
  EXPECT_FALSE(isOfflineMapFileName("mbtiles"));
  EXPECT_TRUE(isOfflineMapFileName("x.RMAP"));
}

TEST(OfflineMapNames, LongNamesStayWithinTheFileSystemLimitOnACharacterBoundary) {
  std::string longName;
  // The letter takes two bytes in UTF-8, so this stem is 600 bytes long.
  for (int i = 0; i < 300; ++i) longName += "ж";
  const std::string safe = sanitizeOfflineMapFileName(longName + ".mbtiles");
  // The limit counts bytes: 249 less 8 for the extension leaves 241, which fits at most 120 whole
  // letters.
  EXPECT_LE(safe.size(), 255u - 6);  // room for "_NNNNN"
  EXPECT_EQ(safe.substr(safe.size() - 8), ".mbtiles");
  EXPECT_EQ(safe.substr(0, 4), "жж");
  EXPECT_EQ((safe.size() - 8) % 2, 0u);  // whole two-byte letters only
}

class OfflineMapFolder : public TempDirTest {};

TEST_F(OfflineMapFolder, TheSameNameAddedThreeTimesGetsNumbered) {
  std::vector<std::string> got;
  for (int i = 0; i < 3; ++i) {
    got.push_back(uniqueOfflineMapName("/media/usb/Карта 1.sqlitedb", dir));
    // Creating the file is what makes the name taken; without it each round would get the same
    // answer.
    write(dir / got.back(), "x");
  }
  EXPECT_EQ(got, (std::vector<std::string>{"Карта 1.sqlitedb", "Карта 1_2.sqlitedb", "Карта 1_3.sqlitedb"}));
  // A dangling link occupies its name too.
  fs::create_symlink(dir / "gone", dir / "a.mbtiles");
  EXPECT_EQ(uniqueOfflineMapName("a.mbtiles", dir), "a_2.mbtiles");
  std::set<std::string> taken{"b.rmap", "b_2.rmap"};
  // This overload asks a predicate instead of a folder; with b and b_2 both taken, the number goes
  // on to 3.
  EXPECT_EQ(uniqueOfflineMapName("b.rmap", [&](const std::string& n) { return taken.count(n) > 0; }), "b_3.rmap");
}

TEST_F(OfflineMapFolder, PathsOutsideTheMapsFolderAreRefused) {
  const fs::path maps = dir / "Velmora" / "maps";
  write(maps / "a.sqlitedb", "x");
  // maps2 begins with the same characters as maps, so comparing paths as plain text prefixes would
  // let it in.
  write(dir / "Velmora" / "maps2" / "b.sqlitedb", "x");
  write(dir / "outside.sqlitedb", "x");
  fs::create_symlink(dir / "outside.sqlitedb", maps / "link.sqlitedb");
  fs::create_symlink(maps / "a.sqlitedb", dir / "Velmora" / "in.sqlitedb");

  // A bare file name is looked up in the maps folder, but a relative path with a separator is
  // refused. The explicit length 22 keeps the bytes after the NUL; without it the string would end
  // at a.sqlitedb and be accepted.
  const std::pair<std::string, bool> cases[] = {
      {(maps / "a.sqlitedb").string(), true},
      {"a.sqlitedb", true},
      {(maps / "not-yet.mbtiles").string(), true},
      {(maps / "sub" / ".." / "a.sqlitedb").string(), true},
      {(dir / "Velmora" / "in.sqlitedb").string(), true},  // a link from outside to a map inside
      {(maps / ".." / ".." / "outside.sqlitedb").string(), false},
      {(maps / "link.sqlitedb").string(), false},  // a link inside to a file outside
      {(dir / "Velmora" / "maps2" / "b.sqlitedb").string(), false},
      {maps.string(), false},
      {maps.string() + "/", false},
      {"../outside.sqlitedb", false},
      {"sub/a.sqlitedb", false},
      {"..", false},
      {"", false},
      {std::string("a.sqlitedb\0/etc/passwd", 22), false},
      {(maps / "notes.txt").string(), false},
  };
  for (const auto& [path, ok] : cases) {
    const MapPath r = checkMapPath(maps, path);
    // Exactly one of path and error is filled in.
    EXPECT_EQ(r.path.has_value(), ok) << path << ": " << r.error;
    EXPECT_EQ(r.error.empty(), ok) << path;
  }
  EXPECT_EQ(checkMapPath(maps, "a.sqlitedb").path, maps / "a.sqlitedb");
  // The result is the resolved target, not the link that was passed in.
  EXPECT_EQ(checkMapPath(maps, (dir / "Velmora" / "in.sqlitedb").string()).path, maps / "a.sqlitedb");
  EXPECT_EQ(checkMapPath(maps, (maps / "notes.txt").string()).error, "Формат карты не поддерживается: .txt");
}

}  // namespace
