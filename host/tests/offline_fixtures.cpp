/*
 * Builds the sample map databases, and some deliberately broken files, that tests open. makeAll
 * drives it: after checking the tools it has GDAL write real MBTiles files, then sends
 * hand-written SQL through the sqlite3 command, and last adds files that are no database. Errors
 * travel as strings, empty for success, and the first one keeps the later steps from running.
 * Tiles made by pngTile carry a label, so a reader's result shows which row it came from.
 */
#include "offline_fixtures.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

namespace offline_fixtures {

namespace fs = std::filesystem;

namespace {

std::string hex(const std::string& bytes) {
  // Digits without the X'' wrapper, which `blob` adds; the not-image fixture writes that wrapper
  // itself.
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Makes a path one shell word. Inside single quotes nothing can be escaped, so a quote closes the
// string, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
std::string quote(const fs::path& p) {
  std::string out = "'";
  for (char c : p.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string blob(const std::string& bytes) { return "X'" + hex(bytes) + "'"; }

// Runs `sql` through the sqlite3 command into a new database `file`.
std::string sqlite(const fs::path& file, const std::string& sql) {
  // Feeding the SQL from a file keeps it off the command line, where the half megabyte of hex for
  // truncated.sqlitedb would exceed Linux's limit for a single argument.
  const fs::path script = file.string() + ".sql";
  std::ofstream(script, std::ios::binary) << sql;
  // With -bail, sqlite3 stops at the first failing statement and exits with an error, which `run`
  // then reports.
  std::string problem = run("sqlite3 -bail " + quote(file) + " < " + quote(script));
  fs::remove(script);
  return problem;
}

// "INSERT INTO tiles (x, y, z, image) VALUES …" for stored z and a label per tile.
std::string tile(int x, int y, int z, const std::string& label, const char* extraCols = "", const char* extraVals = "") {
  // `extraCols` and `extraVals` are pasted in as they are, so each starts with a comma and both
  // name equally many items: ", s" with ", 0" gives the columns x, y, z, s, image.
  std::ostringstream s;
  s << "INSERT INTO tiles (x, y, z" << extraCols << ", image) VALUES (" << x << ", " << y << ", " << z << extraVals
    << ", " << blob(pngTile(label)) << ");\n";
  return s.str();
}

const char* kRmapsSchema =
    "CREATE TABLE tiles (x int, y int, z int, s int, image blob, PRIMARY KEY (x,y,z,s));\n"
    "CREATE TABLE android_metadata (locale TEXT);\n"
    "INSERT INTO android_metadata VALUES ('ru_RU');\n";

// Zoom 10–13 around one place, stored as `z(zoom)`, with s = 0 as RMaps writes it.
template <typename StoredZ>
std::string tenToThirteen(StoredZ z) {
  // Columns and rows roughly double with each zoom, as they do for a fixed place: 619, 1238, 2476,
  // 4952.
  const int xs[] = {619, 1238, 2476, 4952}, ys[] = {320, 641, 1281, 2563};
  std::string sql;
  // The label names the real zoom whatever is stored: with 17 − zoom, the tile labelled z10 is
  // stored under z = 7, so a test can tell whether the numbering was undone.
  for (int i = 0; i < 4; ++i)
    sql += tile(xs[i], ys[i], z(10 + i), "z" + std::to_string(10 + i), ", s", ", 0");
  return sql;
}

std::string makeGdal(const fs::path& dir) {
  // A 256 × 256 raster covering exactly one tile at zoom 5, so GDAL writes that one tile there.
  std::ostringstream ppm;
  // Binary PPM: a text header with width, height and largest value, then three raw bytes per
  // pixel.
  ppm << "P6\n256 256\n255\n";
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) ppm << char(x) << char(y) << char((x ^ y) & 255);
  std::ofstream(dir / "raster.ppm", std::ios::binary) << ppm.str();
  // `e` is half the width of the Web Mercator square in metres, and `size` the edge of one tile:
  // at zoom 5 the whole width 2e divided by 32.
  const double e = 20037508.342789244, size = 2 * e / (1 << kGdalZ);
  char ullr[200];
  // gdal_translate expects upper left x, y, then lower right x, y. Rows count down from the top
  // edge, so y is subtracted from `e` while x is added to −e.
  std::snprintf(ullr, sizeof ullr, "%.9f %.9f %.9f %.9f", -e + kGdalX * size, e - kGdalY * size,
                -e + (kGdalX + 1) * size, e - (kGdalY + 1) * size);
  const std::string base = std::string("gdal_translate -q -of MBTiles -a_srs EPSG:3857 -a_ullr ") + ullr + " " +
                           quote(dir / "raster.ppm") + " ";
  std::string problem = run(base + quote(dir / "gdal.mbtiles"));
  if (problem.empty()) problem = run(base + "-co TILE_FORMAT=JPEG " + quote(dir / "gdal-jpeg.mbtiles"));
  return problem;
}

}  // namespace

// Only the PNG signature is real; the rest is the label, so this passes a check of the first bytes
// but cannot be decoded as an image.
std::string pngTile(const std::string& label) { return std::string("\x89PNG\r\n\x1a\n", 8) + label; }

// Runs a shell command and returns an empty string on success, dropping its output. On failure the
// result holds the command and what it printed, with stderr folded in so the reason is not lost.
std::string run(const std::string& command) {
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return "cannot run: " + command;
  std::string out;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  const int status = ::pclose(p);
  // A command ended by a signal has not exited normally and counts as failed too.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  return "`" + command + "` failed: " + out;
}

// Asks the shell for each tool; `command -v` fails for an unknown one, which makes `run` return
// text. The first tool not found is reported.
std::string missingTools() {
  for (const char* tool : {"sqlite3", "gdal_translate"})
    if (!run(std::string("command -v ") + tool).empty())
      return std::string(tool) + " is missing: install it with scripts/setup.sh test (Debian sqlite3, gdal-bin)";
  return {};
}

// Reads GDAL's tile straight from the table, giving tests the expected bytes without going through
// the map reader.
std::string storedGdalTile(const fs::path& file, std::string& problem) {
  // MBTiles counts rows from the bottom, web addresses from the top: at zoom 5 the stored row is
  // 31 − kGdalY.
  const int tmsRow = (1 << kGdalZ) - 1 - kGdalY;
  const fs::path out = file.string() + ".tile";
  problem = run("sqlite3 " + quote(file) + " \"SELECT writefile(" + quote(out) +
                ", tile_data) FROM tiles WHERE zoom_level = " + std::to_string(kGdalZ) +
                " AND tile_column = " + std::to_string(kGdalX) + " AND tile_row = " + std::to_string(tmsRow) + "\"");
  std::ifstream in(out, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A query that matches no row still succeeds, and writefile is then not called, so the missing
  // tile shows only as empty bytes.
  if (problem.empty() && bytes.empty()) problem = "GDAL wrote no tile at the expected position";
  return bytes;
}

std::string makeAll(const fs::path& dir) {
  if (auto missing = missingTools(); !missing.empty()) return missing;
  std::string problem = makeGdal(dir);
  // Does nothing once `problem` is set, so the calls below can follow one another unchecked and
  // the first failure is the one returned.
  auto add = [&](const char* name, const std::string& sql) {
    if (problem.empty()) problem = sqlite(dir / name, sql);
  };

  // RMaps / Locus / desktop downloaders: 17 − zoom, info holding the smallest and largest stored z.
  add("rmaps.sqlitedb", std::string(kRmapsSchema) + "CREATE TABLE info (maxzoom Int, minzoom Int);\n" +
                            "INSERT INTO info VALUES (7, 4);\n" + tenToThirteen([](int zoom) { return 17 - zoom; }));
  // WAL mode is recorded in the database file, so whoever opens it later is in that mode too.
  add("wal.sqlitedb", std::string("PRAGMA journal_mode=WAL;\n") + kRmapsSchema +
                          "CREATE TABLE info (maxzoom Int, minzoom Int);\nINSERT INTO info VALUES (7, 4);\n" +
                          tenToThirteen([](int zoom) { return 17 - zoom; }));
  // OsmAnd: plain zoom, its own info columns.
  const char* osmandSchema =
      "CREATE TABLE tiles (x int, y int, z int, s int, image blob, time long, PRIMARY KEY (x,y,z,s));\n"
      "CREATE TABLE info (tilenumbering, minzoom, maxzoom, url, ellipsoid, inverted_y, timecolumn, expireminutes);\n";
  add("osmand.sqlitedb", std::string(osmandSchema) +
                             "INSERT INTO info VALUES ('simple', 10, 13, 'http://t/{0}/{1}/{2}', 0, 0, 'no', 0);\n" +
                             tenToThirteen([](int zoom) { return zoom; }));
  // OsmAnd's BigPlanet numbering where the coordinates fit both readings: only the column tells.
  add("bigplanet.sqlitedb", std::string(osmandSchema) +
                                "INSERT INTO info VALUES ('BigPlanet', 13, 14, '', 0, 0, 'no', 0);\n" +
                                tile(5, 2, 14, "b3", ", s", ", 0") + tile(10, 5, 13, "b4", ", s", ", 0"));
  const char* plainSchema = "CREATE TABLE tiles (x int, y int, z int, image blob);\n";
  // Column and row are small enough to be valid both for the stored z and for 17 − z: (1, 2) fits
  // zoom 2, and (3, 5) fits zoom 4, which is 17 − 13. Labels here carry the stored z.
  std::string lowZ, highZ;
  for (int z = 2; z <= 7; ++z) lowZ += tile(1, 2, z, "s" + std::to_string(z));
  for (int z = 11; z <= 13; ++z) highZ += tile(3, 5, z, "s" + std::to_string(z));
  add("noinfo-low.sqlitedb", plainSchema + lowZ);
  add("noinfo-high.sqlitedb", plainSchema + highZ);
  // The same tiles as noinfo-low, but with the larger number, 7, in minzoom and the smaller, 2, in
  // maxzoom.
  add("info-7-2.sqlitedb", std::string(plainSchema) + "CREATE TABLE info (minzoom, maxzoom);\nINSERT INTO info VALUES (7, 2);\n" + lowZ);
  // Here the info table exists but has no row.
  add("info-empty.sqlitedb", std::string(plainSchema) + "CREATE TABLE info (minzoom, maxzoom);\n" + lowZ);
  // Three rows for one position that differ only in s. They go in as 5, 1, 3, so the smallest s is
  // neither the first nor the last row inserted.
  add("with-s.sqlitedb", "CREATE TABLE tiles (x int, y int, z int, s int, image blob);\n" +
                             tile(3, 4, 5, "s5", ", s", ", 5") + tile(3, 4, 5, "s1", ", s", ", 1") +
                             tile(3, 4, 5, "s3", ", s", ", 3"));
  add("not-image.sqlitedb", std::string(plainSchema) + "INSERT INTO tiles VALUES (1, 1, 3, X'" +
                                hex("<html>not found</html>") + "');\n");
  // An info that exists but fails when read.
  add("bad-info.sqlitedb", std::string(plainSchema) + lowZ +
                               "CREATE VIEW info AS SELECT json('{broken') AS minzoom, 5 AS maxzoom;\n");

  const char* mbSchema = "CREATE TABLE tiles (zoom_level integer, tile_column integer, tile_row integer, tile_data blob);\n"
                         "CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row);\n";
  // Zoom 3, column 2, web row 1: TMS row 6.
  add("mb-nometa.mbtiles", std::string(mbSchema) + "INSERT INTO tiles VALUES (3, 2, 6, " + blob(pngTile("tms")) + ");\n");
  // The same place as in mb-nometa, stored with the web row: 1 here, 6 there, and 7 − 6 = 1. The
  // metadata says webp while the tile starts with a PNG signature, so the two sources disagree.
  add("mb-xyz.mbtiles", std::string(mbSchema) + "CREATE TABLE metadata (name text, value text);\n"
                        "INSERT INTO metadata VALUES ('scheme', 'XYZ'), ('format', 'webp'), ('bounds', '30,50,40,60');\n"
                        "INSERT INTO tiles VALUES (3, 2, 1, " + blob(pngTile("xyz")) + ");\n");
  // The deduplicating MBTiles layout: `tiles` is a view over `map` and `images`.
  add("mb-view.mbtiles",
      "CREATE TABLE map (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_id TEXT);\n"
      "CREATE TABLE images (tile_data blob, tile_id text);\n"
      "CREATE VIEW tiles AS SELECT map.zoom_level AS zoom_level, map.tile_column AS tile_column, map.tile_row AS "
      "tile_row, images.tile_data AS tile_data FROM map JOIN images ON images.tile_id = map.tile_id;\n"
      "INSERT INTO map VALUES (4, 9, 10, 'a'), (4, 9, 11, 'a');\n"
      "INSERT INTO images VALUES (" + blob(pngTile("shared")) + ", 'a');\n");

  // A table called `tiles` without coordinate or image columns, so the table name alone does not
  // identify a layout.
  add("other-layout.sqlitedb", "CREATE TABLE tiles (a, b);\nCREATE TABLE points (lat, lon);\nINSERT INTO tiles VALUES (1, 2);\n");
  add("no-tiles.mbtiles", "CREATE TABLE metadata (name text, value text);\nINSERT INTO metadata VALUES ('name', 'x');\n");
  // Large enough to have many pages, then cut in half.
  {
    // The fixed seed gives the same bytes in every run.
    std::mt19937 rng(7);
    std::string sql = std::string(kRmapsSchema);
    for (int i = 0; i < 64; ++i) {
      std::string noise(4096, '\0');
      for (char& c : noise) c = char(rng());
      // Each i is a different column, valid at zoom 10 (0 to 1023), so the primary key never
      // repeats.
      sql += tile(i, 0, 10, noise, ", s", ", 0");
    }
    add("truncated.sqlitedb", sql);
    // The first half keeps the SQLite header and the early pages, so the damage lies further in.
    // The check matters because a failed build may have left no file to measure.
    if (problem.empty()) fs::resize_file(dir / "truncated.sqlitedb", fs::file_size(dir / "truncated.sqlitedb") / 2);
  }
  if (problem.empty()) {
    std::ofstream(dir / "not-sqlite.sqlitedb", std::ios::binary) << "<?xml version=\"1.0\"?><gpx></gpx>\n";
    std::ofstream(dir / "empty.sqlitedb", std::ios::binary);
    // Opening a named pipe for reading normally blocks until a writer appears, so a reader that
    // does not check the file type first would hang on this one.
    if (::mkfifo((dir / "pipe.sqlitedb").c_str(), 0600) != 0) problem = "cannot make a named pipe";
    // The explicit length 16 keeps the closing zero byte of the signature. With one more byte the
    // file has 17, far short of SQLite's 100-byte header.
    std::ofstream(dir / "header-only.sqlitedb", std::ios::binary) << std::string("SQLite format 3\0", 16) << "x";
  }
  return problem;
}

}  // namespace offline_fixtures
