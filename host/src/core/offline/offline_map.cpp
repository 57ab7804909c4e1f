/*
 * Opens an SQLite map file read-only, works out which of two table layouts it has, and serves
 * single tiles from it. Opening inspects the file, connects, and lets Reader study the tables and
 * fill info_; it then prepares two statements for that layout, one for images and one for
 * existence. Tile lookups go through bindPosition, which uses info_ to turn the requested position
 * into stored coordinates, and step their statement under the map's mutex. Reader keeps the first
 * error it meets, and open turns it into a failed result.
 */
#include "core/offline/offline_map.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "core/offline/sqlite_header.h"
#include "core/offline/tile_mime.h"

namespace velmora::offline {

namespace {

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// The URI form of a path: everything but unreserved characters and '/' percent-encoded, so '?', '#'
// and '%' in a file name stay part of the name.
std::string fileUri(const std::filesystem::path& path) {
  std::string uri = "file:";
  for (unsigned char c : path.string()) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      uri += char(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      uri += hex;
    }
  }
  // immutable=1 tells SQLite that the file cannot change, so it takes no locks and looks for no
  // changes; the file must not be altered while a map is open on it. The parameters count only
  // because open passes SQLITE_OPEN_URI.
  return uri + "?mode=ro&immutable=1";
}

// A statement finalised when it goes out of scope.
class Query {
 public:
  // A failed prepare leaves stmt_ null, which finalize accepts. step then reports SQLITE_ERROR, so
  // a caller that looks only at the result of step still sees the failure.
  Query(sqlite3* db, const std::string& sql) { ok_ = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) == SQLITE_OK; }
  ~Query() { sqlite3_finalize(stmt_); }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
  bool ok() const { return ok_; }
  sqlite3_stmt* get() const { return stmt_; }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step() { return ok_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  std::string text(int col) const {
    const unsigned char* t = sqlite3_column_text(stmt_, col);
    return t ? std::string(reinterpret_cast<const char*>(t), std::size_t(sqlite3_column_bytes(stmt_, col))) : "";
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  bool ok_ = false;
};

// A stored number as JavaScript's Number() would read it; NULL, blobs and non-numeric text are missing.
std::optional<std::int64_t> number(sqlite3_stmt* stmt, int col) {
  switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER: return sqlite3_column_int64(stmt, col);
    case SQLITE_FLOAT: return std::int64_t(sqlite3_column_double(stmt, col));
    case SQLITE_TEXT: {
      const char* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
      char* end = nullptr;
      double v = std::strtod(t, &end);
      while (end && (*end == ' ' || *end == '\t')) ++end;
      // Text counts only if strtod consumed something and nothing but blanks follows: "12 " gives
      // 12, "12a" is missing. Fractions are cut off, so "7.9" gives 7.
      if (end == t || (end && *end)) return std::nullopt;
      return std::int64_t(v);
    }
    default: return std::nullopt;
  }
}

struct Failure {
  OpenError error;
  std::string detail;
};

class Reader {
 public:
  explicit Reader(sqlite3* db) : db_(db) {}

  std::optional<Failure> failure;

  void fail(OpenError e) {
    // The first failure stays, since later ones may merely follow from it. The message is copied
    // at once because the next call on the connection can replace it.
    if (!failure) failure = Failure{e, sqlite3_errmsg(db_)};
  }

  bool hasTable(const char* name) {
    Query q(db_, "SELECT 1 FROM sqlite_master WHERE type IN ('table','view') AND lower(name) = lower(?1)");
    if (!q.ok()) return fail(OpenError::Damaged), false;
    sqlite3_bind_text(q.get(), 1, name, -1, SQLITE_STATIC);
    int rc = q.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail(OpenError::Damaged);
    return rc == SQLITE_ROW;
  }

  // A missing table yields no rows and so an empty set, not a failure; for "tiles", open then
  // reports an unknown layout. Names are lower-cased because SQLite ignores case in them. The
  // table name is pasted into the SQL text, so it must be a fixed one.
  std::set<std::string> columns(const char* table) {
    std::set<std::string> out;
    Query q(db_, std::string("PRAGMA table_info(\"") + table + "\")");
    if (!q.ok()) return fail(OpenError::Damaged), out;
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) out.insert(lower(q.text(1)));
    if (rc != SQLITE_DONE) fail(OpenError::Damaged);
    return out;
  }

  // The bytes of the first stored tile's image, to learn the map's format.
  std::optional<std::string_view> firstTileMime(const char* column) {
    Query q(db_, std::string("SELECT ") + column + " FROM tiles LIMIT 1");
    if (q.step() != SQLITE_ROW) return std::nullopt;
    const void* p = sqlite3_column_blob(q.get(), 0);
    if (!p) return std::nullopt;
    auto mime = imageMimeOf(std::string_view(static_cast<const char*>(p), std::size_t(sqlite3_column_bytes(q.get(), 0))));
    return mime;
  }

  void readMbtiles(MapInfo& info) {
    info.layout = Layout::MBTiles;
    std::string format;
    if (hasTable("metadata")) {
      auto cols = columns("metadata");
      if (cols.count("name") && cols.count("value")) {
        Query q(db_, "SELECT name, value FROM metadata");
        int rc;
        while ((rc = q.step()) == SQLITE_ROW) {
          const std::string name = lower(q.text(0));
          const std::string value = lower(q.text(1));
          // TMS counts rows from the south, so any scheme value but "xyz" makes bindPosition flip
          // the row.
          if (name == "scheme") info.tmsRows = value != "xyz";
          else if (name == "format") format = value;
          else if (name == "minzoom" || name == "maxzoom") {
            auto v = number(q.get(), 1);
            if (v && *v >= 0 && *v <= 30) (name == "minzoom" ? info.metadataMinZoom : info.metadataMaxZoom) = int(*v);
          } else if (name == "bounds") {
            Bounds b;
            char tail = 0;
            // Exactly four conversions must succeed. Fewer means an incomplete box, and a fifth,
            // into tail, means text after the last number: "1,2,3,4" is accepted, "1,2,3,4x" is
            // not.
            if (std::sscanf(value.c_str(), " %lf , %lf , %lf , %lf %c", &b.west, &b.south, &b.east, &b.north, &tail) == 4)
              info.bounds = b;
          }
        }
        if (rc != SQLITE_DONE) fail(OpenError::Damaged);
      }
    }
    if (format.find("jpg") != std::string::npos || format.find("jpeg") != std::string::npos) info.mime = "image/jpeg";
    else if (format.find("webp") != std::string::npos) info.mime = "image/webp";
    else info.mime = "image/png";

    // An aggregate without GROUP BY yields one row even for an empty table, with NULLs that
    // number() turns into missing values. Getting no row therefore means an error.
    Query range(db_, "SELECT MIN(zoom_level), MAX(zoom_level) FROM tiles");
    if (range.step() != SQLITE_ROW) return fail(OpenError::Damaged);
    normaliseZoomRange(number(range.get(), 0), number(range.get(), 1), info.minZoom, info.maxZoom);
    if (auto m = firstTileMime("tile_data")) info.mime = *m;
  }

  void readSqlitedb(MapInfo& info, bool hasS) {
    info.layout = Layout::SqliteDb;
    info.hasS = hasS;
    ZoomFacts facts;
    {
      // Walks the covering (x, y, z, s) key when the file has one, not the tile images.
      Query q(db_, "SELECT z, MIN(x), MAX(x), MIN(y), MAX(y) FROM tiles WHERE z IS NOT NULL GROUP BY z");
      int rc;
      while ((rc = q.step()) == SQLITE_ROW) {
        StoredZoom s;
        auto v = [&](int c) { return number(q.get(), c).value_or(-1); };
        s.z = v(0), s.minX = v(1), s.maxX = v(2), s.minY = v(3), s.maxY = v(4);
        facts.stored.push_back(s);
      }
      if (rc != SQLITE_DONE) return fail(OpenError::Damaged);
    }
    if (hasTable("info")) {
      auto cols = columns("info");
      // Both zoom columns are needed for the table to count as readable. A table without rows
      // leaves infoRow unset, while a failing query is reported as UnreadableInfo. tilenumbering
      // is optional and is named in the query only when present, since an unknown column would
      // make the prepare fail.
      facts.infoReadable = cols.count("minzoom") && cols.count("maxzoom");
      if (facts.infoReadable) {
        const bool numbering = cols.count("tilenumbering");
        Query q(db_, std::string("SELECT minzoom, maxzoom") + (numbering ? ", tilenumbering" : "") + " FROM info LIMIT 1");
        int rc = q.step();
        if (rc == SQLITE_ROW) {
          InfoRow row;
          row.minZoom = number(q.get(), 0);
          row.maxZoom = number(q.get(), 1);
          if (numbering) row.tileNumbering = q.text(2);
          facts.infoRow = row;
        } else if (rc != SQLITE_DONE) {
          return fail(OpenError::UnreadableInfo);
        }
      }
    }
    // hasTable and columns record a failure without stopping this method, so it is checked here: a
    // decision from incomplete facts could pick the wrong zoom storage.
    if (failure) return;
    const ZoomDecision d = decideZoomStorage(facts);
    info.zoomStorage = d.storage;
    info.zoomBasis = d.basis;
    info.minZoom = d.minZoom;
    info.maxZoom = d.maxZoom;
    info.mime = firstTileMime("image").value_or("image/png");
  }

 private:
  sqlite3* db_;
};

OfflineMap::Opened failed(OpenError e, std::string detail = {}) {
  OfflineMap::Opened o;
  o.error = e;
  o.detail = std::move(detail);
  return o;
}

}  // namespace

const char* openErrorText(OpenError error) {
  switch (error) {
    case OpenError::None: return "";
    case OpenError::Missing: return "Файл карты не найден";
    case OpenError::Unreadable: return "Файл карты не читается";
    case OpenError::Empty: return "Файл карты пустой";
    case OpenError::NotSqlite: return "Файл не является базой SQLite";
    case OpenError::Truncated: return "Файл карты обрезан: база SQLite неполная";
    case OpenError::UnknownLayout: return "Неизвестная структура SQLite/MBTiles";
    case OpenError::UnreadableInfo: return "Таблица info карты не читается";
    case OpenError::Damaged: return "База SQLite карты повреждена";
  }
  return "";
}

OfflineMap::Opened OfflineMap::open(const std::filesystem::path& path) {
  switch (inspectSqliteFile(path)) {
    case FileVerdict::Sqlite: break;
    case FileVerdict::Missing: return failed(OpenError::Missing);
    case FileVerdict::Empty: return failed(OpenError::Empty);
    case FileVerdict::NotSqlite: return failed(OpenError::NotSqlite);
    case FileVerdict::Truncated: return failed(OpenError::Truncated);
    case FileVerdict::Unreadable: return failed(OpenError::Unreadable);
  }

  // Owned from here on, so each early return below destroys the map, and its destructor releases
  // whatever was set. sqlite3_open_v2 can leave a handle even when it fails, and that one needs
  // closing too.
  std::unique_ptr<OfflineMap> map(new OfflineMap());
  map->path_ = path;
  const std::string uri = fileUri(path);
  // NOMUTEX drops SQLite's own locking of the connection, so later use of db_ and its statements
  // must hold mutex_, as tile and hasTile do. No lock is needed here, because the map is not
  // shared yet.
  if (sqlite3_open_v2(uri.c_str(), &map->db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr) !=
      SQLITE_OK) {
    std::string detail = map->db_ ? sqlite3_errmsg(map->db_) : "out of memory";
    return failed(OpenError::Unreadable, detail);
  }
  sqlite3_extended_result_codes(map->db_, 1);

  Reader r(map->db_);
  const auto cols = r.columns("tiles");
  auto has = [&](std::initializer_list<const char*> names) {
    return std::all_of(names.begin(), names.end(), [&](const char* n) { return cols.count(n) > 0; });
  };
  // Checked before the layouts are compared, because a failed read can also leave cols empty and
  // would otherwise be reported as UnknownLayout.
  if (r.failure) return failed(r.failure->error, r.failure->detail);
  std::string tileSql, existsSql;
  if (has({"zoom_level", "tile_column", "tile_row", "tile_data"})) {
    r.readMbtiles(map->info_);
    existsSql = "SELECT 1 FROM tiles WHERE zoom_level = ?1 AND tile_column = ?2 AND tile_row = ?3 LIMIT 1";
    tileSql = "SELECT tile_data FROM tiles WHERE zoom_level = ?1 AND tile_column = ?2 AND tile_row = ?3 LIMIT 1";
  } else if (has({"x", "y", "z", "image"})) {
    const bool hasS = cols.count("s") > 0;
    r.readSqlitedb(map->info_, hasS);
    existsSql = "SELECT 1 FROM tiles WHERE z = ?1 AND x = ?2 AND y = ?3 LIMIT 1";
    // Rows may share x, y and z and differ in s; the ordering makes the choice definite, taking
    // the lowest s.
    tileSql = std::string("SELECT image FROM tiles WHERE z = ?1 AND x = ?2 AND y = ?3") + (hasS ? " ORDER BY s" : "") +
              " LIMIT 1";
  } else {
    return failed(OpenError::UnknownLayout);
  }
  if (r.failure) return failed(r.failure->error, r.failure->detail);

  if (sqlite3_prepare_v3(map->db_, tileSql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &map->tileStmt_, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v3(map->db_, existsSql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &map->existsStmt_, nullptr) != SQLITE_OK)
    return failed(OpenError::Damaged, sqlite3_errmsg(map->db_));

  Opened o;
  o.map = std::move(map);
  return o;
}

OfflineMap::~OfflineMap() {
  // Statements go before their connection. All three calls accept null, so a map that was only
  // partly opened is destroyed the same way.
  sqlite3_finalize(tileStmt_);
  sqlite3_finalize(existsStmt_);
  sqlite3_close_v2(db_);
}

bool OfflineMap::bindPosition(sqlite3_stmt* stmt, int z, int x, int y) const {
  if (z < 0 || z > 30) return false;
  // Zoom z has 2^z columns and rows, numbered from 0. With z = 3, n is 8, and y = 2 in a file with
  // TMS rows reads row 8 - 1 - 2 = 5.
  const std::int64_t n = std::int64_t{1} << z;
  if (x < 0 || y < 0 || x >= n || y >= n) return false;
  std::int64_t row = y, storedZoom = z;
  if (info_.layout == Layout::MBTiles) {
    if (info_.tmsRows) row = n - 1 - y;
  } else {
    storedZoom = storedZ(info_.zoomStorage, z);
  }
  // SQLite refuses to bind to a statement that has been stepped and not reset. A reset keeps the
  // old bindings, so all three values are set again for each lookup.
  sqlite3_reset(stmt);
  sqlite3_bind_int64(stmt, 1, storedZoom);
  sqlite3_bind_int64(stmt, 2, x);
  sqlite3_bind_int64(stmt, 3, row);
  return true;
}

Tile OfflineMap::tile(int z, int x, int y) {
  std::lock_guard lock(mutex_);
  Tile t;
  if (!bindPosition(tileStmt_, z, x, y)) return t;
  const int rc = sqlite3_step(tileStmt_);
  if (rc == SQLITE_ROW) {
    // The blob belongs to the statement and is lost at the reset below, so it is copied first. The
    // bytes stay in the result even when they are not a known image.
    const void* p = sqlite3_column_blob(tileStmt_, 0);
    const int n = sqlite3_column_bytes(tileStmt_, 0);
    if (p && n > 0) {
      t.bytes.assign(static_cast<const char*>(p), std::size_t(n));
      if (auto mime = imageMimeOf(t.bytes)) {
        t.status = Tile::Status::Found;
        t.mime = *mime;
      } else {
        t.status = Tile::Status::NotImage;
      }
    }
  } else if (rc != SQLITE_DONE) {
    t.status = Tile::Status::Error;
    t.error = sqlite3_errmsg(db_);
  }
  sqlite3_reset(tileStmt_);
  return t;
}

bool OfflineMap::hasTile(int z, int x, int y) {
  std::lock_guard lock(mutex_);
  if (!bindPosition(existsStmt_, z, x, y)) return false;
  // Only a row counts as found; SQLITE_DONE and errors both give false.
  const bool found = sqlite3_step(existsStmt_) == SQLITE_ROW;
  sqlite3_reset(existsStmt_);
  return found;
}

}  // namespace velmora::offline
